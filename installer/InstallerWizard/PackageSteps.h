// Choosing a package or an installed version, installing the package,
// changing the current version and removing versions.
#pragma once

#include "InstallerLib/InstallPackage.h"
#include "InstallerLib/PackageVersion.h"
#include "InstallerWizard/DiskSteps.h"
#include "InstallerWizard/Wizard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

using PackagePtr = std::shared_ptr<InstallerLib::InstallPackage>;

class PackageStep : public WizardStep {
public:
    PackageStep();
    bool Run() override;
    bool SelectPackage();

    bool escapeAllowed = true;
    bool showRevisions = false;
    // The prepared disk the package goes on, whose installed versions the
    // list marks; null: none marked (a format erases them).
    DiskPtr disk;
    // Packages are looked for on the installation key only (a format erases
    // the disk's own): without a mounted key the step refuses.
    bool keyOnly = false;
    PackagePtr package;

private:
    // Says why nothing can be installed and that the disk was not touched.
    bool Refuse(const std::string& reason, const std::string& advice);
};

class AvailableVersionsStep : public WizardStep {
public:
    AvailableVersionsStep();
    bool Run() override;
    bool SelectVersion();

    bool showRevisions = false;
    DiskPtr disk;
    InstallerLib::PackageVersion version;

private:
    bool Fail(const char* text);
};

class InstallStep : public WizardStep {
public:
    InstallStep();
    bool Run() override;
    bool InstallPackage();

    PackagePtr package;
    DiskPtr disk;
    // Whether the disk was formatted for this installation: a refusal then
    // does not say that it was not touched, and a failure says that it holds
    // no installation.
    bool formatted = false;
};

class ChangeVersionStep : public WizardStep {
public:
    ChangeVersionStep();
    // Makes the version current, shows the network settings the server
    // takes from it and offers the network form (`networkForm`, when set)
    // before the restart.
    bool Run() override;
    bool ChangeVersion();

    DiskPtr disk;
    InstallerLib::PackageVersion version;
    bool showRevisions = false;
    // The network form of the version now active.
    std::function<bool()> networkForm;

private:
    bool editNetwork_ = false;
};

// What the version just made active brings: the lines naming it and its
// PC Lan 1 and host name settings, read from the installed system.
std::vector<std::string> ActiveNetworkSettings(const InstallerLib::PackageVersion& version, bool withRevision);

class RemoveVersionStep : public WizardStep {
public:
    RemoveVersionStep();
    bool Run() override;
    bool RemoveAllVersion();
    bool RemoveVersion();
    // Shows the lines of a delete question; true when answered yes.
    bool Confirm(const std::vector<std::string>& lines);

    DiskPtr disk;
    InstallerLib::PackageVersion version;
    bool showRevisions = false;
};

// "Tavrolix 15.02.01 (Linux)": a version as the delete questions name it.
std::string VersionLabel(const InstallerLib::PackageVersion& version, bool withRevision);
// The lines of the question asked before versions are deleted: the ones
// that go, the current one that stays (when given), then "Continue ? (y/n)".
std::vector<std::string> DeletionQuestion(const std::vector<InstallerLib::PackageVersion>& doomed,
                                          const InstallerLib::PackageVersion* current, bool withRevision);

// Changes the boot menu's default entry on partition 1 of the disk to the
// label of the version's kind; on failure the reason is logged, shown in
// the window and the operator confirms with Enter. Whether it succeeded.
bool ChangeDefaultBootEntry(WizardStep& step, const std::string& diskPath, bool dos);

} // namespace Qrv::Tavrolix::InstallerWizard
