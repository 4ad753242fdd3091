// The installer's controller: the paths by boot source, the installer log,
// the command line, and the main loop over the start menu's actions.
#pragma once

#include "InstallerLib/BoardIdentity.h"
#include "InstallerWizard/DiskSteps.h"
#include "InstallerWizard/NetworkStep.h"
#include "InstallerWizard/PackageSteps.h"
#include "InstallerWizard/StartStep.h"
#include "InstallerWizard/SystemSteps.h"
#include "InstallerWizard/TextSteps.h"
#include "InstallerWizard/Wizard.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace Qrv::Tavrolix::InstallerWizard {

// What the command line asks for.
struct WizardOptions {
    std::optional<bool> maintenance; // -m true, -i false, the last one wins
    bool timer = false;              // -t
    bool showRevisions = false;      // -r
    std::string message;             // -e <text>
    bool help = false;               // -h, --help: print Usage() and end
    std::string error;               // an option or argument not understood: nothing may start
};

// The command-line help of setupwizard.
const char* Usage();

class InstallWizard : public Wizard {
public:
    InstallWizard();
    ~InstallWizard() override;

    static WizardOptions ParseOptions(int argc, char** argv);
    // Writes the options into the steps; called before any step runs.
    void ApplyOptions(const WizardOptions& options);

    int Start() override;
    // What must be said on the terminal once the screens are closed (the
    // wizard destroyed), such as a terminal too small; empty when nothing.
    const std::string& ClosingMessage() const { return closingMessage_; }
    bool InstallTavrolix(bool format);
    // What "Format and Install" needs from the key besides the boot files: the
    // key mounted and a package that can be installed on the formatted disk.
    // Empty when all is there. The package is read through the file of its
    // first check (InstallPackage::Problem()).
    static std::string FormatProblem(InstallerLib::InstallPackage* package, bool fatKept);
    bool ChangeVersion();
    bool RemoveVersion(bool allUnused);
    bool ClearConfigurationLines();
    bool ResetBios();
    // Asks before the server is switched off; true when confirmed.
    bool ConfirmShutdown();

    StartStep& GetStartStep() { return *start_; }
    HWMaintenanceStep& GetMaintenanceStep() { return *maintenance_; }

    static void log(int level, const char* text);
    // Closes the log; the next line starts a new one in the working
    // directory (tests).
    static void CloseLog() { _log.reset(); }
    static bool IsRunningFromUsbKey();
    static bool IsRunningFromDisk();
    static const char* GetDataPath();
    static const char* GetExePath();
    static const char* GetDriversPath();
    static const char* GetUcodeZoltPath();

private:
    static void ClearScreen();
    // Puts back what a run killed during an extraction set aside in the
    // working folder (its journal lies there), and says so in the log and
    // under the start menu.
    void PutBackWhatAKilledRunLeft();

    std::string closingMessage_;
    // The disk a format of this run erased while no installation has taken
    // its place yet, and what is said of it; empty when none.
    std::string formattedDisk_;
    std::string formattedText_;
    InstallerLib::BoardIdentityReader boardIdentity_;
    std::unique_ptr<StartStep> start_;
    std::unique_ptr<PackageStep> package_;
    std::unique_ptr<HardwareCheckStep> hardwareCheck_;
    std::unique_ptr<SelectDiskStep> selectDisk_;
    std::unique_ptr<PartitionStep> partition_;
    std::unique_ptr<InstallStep> install_;
    std::unique_ptr<AvailableVersionsStep> versions_;
    std::unique_ptr<ChangeVersionStep> changeVersion_;
    std::unique_ptr<RemoveVersionStep> removeVersion_;
    std::unique_ptr<TextStep> contacts_;
    std::unique_ptr<TextStep> licenses_;
    std::unique_ptr<NetworkStep> network_;
    std::unique_ptr<ConfigurationLinesStep> configurationLines_;
    std::unique_ptr<BiosStep> bios_;
    std::unique_ptr<HWMaintenanceStep> maintenance_;

    static std::unique_ptr<std::fstream> _log;
};

} // namespace Qrv::Tavrolix::InstallerWizard
