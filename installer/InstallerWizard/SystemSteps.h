// Small steps of the installation and maintenance menus: the hardware
// check, the BIOS settings and clearing the configuration lines.
#pragma once

#include <string>

#include "InstallerWizard/DiskSteps.h"
#include "InstallerWizard/StepMenu.h"
#include "InstallerWizard/Wizard.h"

namespace Qrv::Tavrolix::InstallerWizard {

class HardwareCheckStep : public WizardStep {
public:
    HardwareCheckStep();
    // Draws the warnings; when one was drawn, waits for Enter. Always true:
    // the check never stops an installation.
    bool Run() override;
    // True when nothing needs a warning.
    bool CheckHardware();
};

class BiosStep : public WizardStep {
public:
    BiosStep();
    bool Run() override;
    bool IsAvailable() const;
    bool ResetBios();
    bool ReadMenuSelection(bool escape);
    void DisplayHelpMessage(int index);
    void CreateWindow() override;
    void DestroyWindow() override;

    bool installation = false;

protected:
    void OnRelayout() override;

private:
    StepMenu menu_;
    int selected_ = -1;
};

class ConfigurationLinesStep : public WizardStep {
public:
    ConfigurationLinesStep();
    bool Run() override;
    bool CleanConfigurationLines();
    // Why the disk holds no configuration lines to clear (no table, no FAT
    // partition 1); empty when it has them. Read only.
    std::string DiskProblem() const;

    DiskPtr disk;

private:
    // Partition 1 of the disk on the DOS mount point; false (and the cause
    // in failure_) when it cannot be mounted.
    bool MountLines();
    static std::string LinesFolder();

    std::string failure_;
};

} // namespace Qrv::Tavrolix::InstallerWizard
