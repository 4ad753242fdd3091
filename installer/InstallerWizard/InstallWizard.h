// The installer's controller: the paths by boot source, the installer log,
// the command line, and the main loop over the start menu's actions.
#pragma once

#include "InstallerLib/BoardIdentity.h"
#include "InstallerWizard/StartStep.h"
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
};

class InstallWizard : public Wizard {
public:
    InstallWizard();
    ~InstallWizard() override;

    static WizardOptions ParseOptions(int argc, char** argv);
    // Writes the options into the steps; called before any step runs.
    void ApplyOptions(const WizardOptions& options);

    int Start() override;
    bool InstallTavrolix(bool format);
    bool ChangeVersion();
    bool RemoveVersion(bool allUnused);
    bool ClearConfigurationLines();
    bool ResetBios();

    StartStep& GetStartStep() { return *start_; }

    static void log(int level, const char* text);
    static bool IsRunningFromUsbKey();
    static bool IsRunningFromDisk();
    static const char* GetDataPath();
    static const char* GetExePath();
    static const char* GetDriversPath();
    static const char* GetUcodeZoltPath();

private:
    static void ClearScreen();
    bool NotBuilt(const char* what);

    InstallerLib::BoardIdentityReader boardIdentity_;
    std::unique_ptr<StartStep> start_;

    static std::unique_ptr<std::fstream> _log;
};

} // namespace Qrv::Tavrolix::InstallerWizard
