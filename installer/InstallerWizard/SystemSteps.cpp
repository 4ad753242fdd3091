#include "InstallerWizard/SystemSteps.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/InstallWizard.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>

#include <memory>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

using InstallerLib::Bios;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::SystemTools;

namespace {
constexpr int64_t kMinimumMemory = 512000000;
}

// ---- hardware check -----------------------------------------------------------

HardwareCheckStep::HardwareCheckStep() : WizardStep("Hardware check", "") {}

bool HardwareCheckStep::CheckHardware()
{
    bool ok = true;
    if (!Bios::IsQp873() && !Bios::IsWM4()) {
        PrintInMiddle(content_, 5, 0, width_, "Incompatible Zolt board to install Tavrolix", COLOR_PAIR(2));
        InstallWizard::log(2, "Incompatible Zolt board to install Tavrolix");
        ok = false;
    }
    if (SystemTools::GetRamTotalSize() < kMinimumMemory) {
        PrintInMiddle(content_, ok ? 5 : 6, 0, width_, "Not enough memory to install or start Tavrolix", COLOR_PAIR(2));
        InstallWizard::log(2, "Not enough memory to install or start Tavrolix");
        ok = false;
    }
    return ok;
}

bool HardwareCheckStep::Run()
{
    CreateWindow();
    if (!CheckHardware()) {
        // A warning stays until the operator has seen it.
        if (content_ != nullptr) {
            PrintInMiddle(content_, 8, 0, width_, "Continuing installs Tavrolix anyway, on hardware it does not support.",
                          COLOR_PAIR(2));
            wrefresh(content_);
        }
        SetBottomText("<ENTER> to continue the installation anyway");
        WaitForKey(10);
        SetBottomText("");
    }
    DestroyWindow();
    return true;
}

// ---- BIOS ---------------------------------------------------------------------

BiosStep::BiosStep() : WizardStep("Reset Bios", "") {}

bool BiosStep::IsAvailable() const
{
    return Bios::IsQp873();
}

void BiosStep::CreateWindow()
{
    WizardStep::CreateWindow();
    if (content_ == nullptr) {
        return;
    }
    if (installation) {
        mvwprintw(content_, 1, 3, "%s", "The system needs to change the BIOS to ensure valid settings");
        mvwprintw(content_, 2, 3, "%s", "for this version of Tavrolix.");
    }
    mvwprintw(content_, 4, 3, "%s", "As part of the BIOS load, you may select one of two VGA settings:  ");
    wrefresh(content_);
    menu_.Post(content_,
               {{"1", "Default settings (720x400)", true, {}}, {"2", "Enhanced settings (1024x768)", true, {}}}, 6,
               width_ - 35, (height_ - 11) / 2, (width_ - 34) / 2, 5);
    DisplayHelpMessage(0);
}

void BiosStep::DestroyWindow()
{
    menu_.Free();
    WizardStep::DestroyWindow();
}

void BiosStep::DisplayHelpMessage(int index)
{
    if (content_ == nullptr) {
        return;
    }
    if (index == 0) {
        mvwprintw(content_, 9, 19, "%s", "      (Legacy settings for VGA)      ");
    } else if (index == 1) {
        mvwprintw(content_, 9, 19, "%s", "(Recommended for SVGA & Multiviewers)");
    }
    wrefresh(content_);
}

bool BiosStep::ReadMenuSelection(bool escape)
{
    selected_ = menu_.ChooseOrNumber(*this, escape, 2, [this](int index) { DisplayHelpMessage(index); });
    return selected_ >= 0;
}

bool BiosStep::ResetBios()
{
    const std::string data = RootedPath(InstallWizard::GetDataPath());
    if (selected_ == 0) {
        return Bios::WriteCmos((data + "qp873s.bios").c_str());
    }
    if (selected_ == 1) {
        return Bios::WriteCmos((data + "qp873e.bios").c_str());
    }
    return false;
}

bool BiosStep::Run()
{
    CreateWindow();
    SetBottomText(installation ? "<ENTER> or number to select the settings"
                               : "<ESC> return to the main menu, <ENTER> or number to select the settings");
    bool written = false;
    if (ReadMenuSelection(!installation)) {
        written = ResetBios();
        if (!written) {
            InstallWizard::log(3, "Error writing cmos settings");
            ShowProgressPopup("Error during bios settings reset!", 0);
            SetBottomText(installation ? "<ENTER> to continue" : "<ENTER> return to the main menu");
            WaitForKey(10);
            HideProgressPopup();
        } else if (!installation) {
            SetBottomText("<ENTER> to reboot");
            ShowProgressPopup(InstallWizard::IsRunningFromUsbKey() ? "Settings are applied, remove the USB key then press <ENTER>"
                                                                  : "Settings are applied, press <ENTER> to reboot",
                              0);
            WaitForKey(10);
            HideProgressPopup();
        }
    }
    DestroyWindow();
    return written;
}

// ---- configuration lines ------------------------------------------------------

ConfigurationLinesStep::ConfigurationLinesStep() : WizardStep("Clear configuration lines", "") {}

std::string ConfigurationLinesStep::DiskProblem() const
{
    if (!disk) {
        return "No disk was chosen.";
    }
    // The lines live on partition 1, the FAT partition of a prepared disk.
    if (!DiskDiagnostics::HasMsdosPartitionTable(disk->path.c_str())) {
        return "The disk " + disk->path + " has no partition table: it was never prepared for Tavrolix and holds no "
               "configuration lines.";
    }
    std::unique_ptr<std::vector<Qrv::ZoltLinuxTools::Partition>> parts(DiskDiagnostics::GetPartitions(disk->path.c_str()));
    for (const auto& p : parts ? *parts : std::vector<Qrv::ZoltLinuxTools::Partition>()) {
        if (p.number == 1) {
            if (p.fileSystem == "fat16" || p.fileSystem == "fat32") {
                return {};
            }
            break;
        }
    }
    return "The disk " + disk->path + " has no DOS partition (partition 1, FAT): it holds no configuration lines.";
}

bool ConfigurationLinesStep::CleanConfigurationLines()
{
    if (!disk) {
        return false;
    }
    const std::string dos = RootedPath(InstallerLib::InstallPackage::DosMountPoint);
    // Only partition 1 of this disk: whatever else is mounted there goes first.
    if (!DiskDiagnostics::IsDirectoryMountedOn(dos.c_str(), disk->path.c_str(), 1) &&
        (!DiskTools::UmountDirectory(dos.c_str()) ||
         !DiskTools::MountPartition(disk->path.c_str(), 1, "fat16", dos.c_str(), false))) {
        failure_ = "The DOS partition of " + disk->path + " cannot be mounted on " +
                   InstallerLib::InstallPackage::DosMountPoint + ".";
        InstallWizard::log(3, failure_.c_str());
        return false;
    }
    const std::string dir = dos + "/PYVCE/DATA/SETUP";
    if (!DiskTools::DeleteAllFiles(dir.c_str(), R"(\w+\.lin)", true)) {
        failure_ = "The files of " + std::string(InstallerLib::InstallPackage::DosMountPoint) +
                   "/PYVCE/DATA/SETUP cannot be deleted.";
        InstallWizard::log(3, "Error cleaning configuration lines");
        return false;
    }
    return true;
}

bool ConfigurationLinesStep::Run()
{
    CreateWindow();
    failure_.clear();
    // An unprepared disk is said before any question.
    if (const std::string problem = DiskProblem(); !problem.empty()) {
        InstallWizard::log(2, problem.c_str());
        if (content_ != nullptr) {
            const int row = WriteWrapped(1, 3, problem);
            WriteWrapped(row, 3, "Nothing was deleted.");
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        DestroyWindow();
        return false;
    }
    if (content_ != nullptr) {
        WriteWrapped(1, 3, "All configuration lines of Tavrolix on " + disk->path + " will be deleted, continue? (y/n)");
        wrefresh(content_);
    }
    if (WaitForYesNo() != 'Y') {
        InstallWizard::log(0, "Cancel clear configuration lines");
        if (content_ != nullptr) {
            WriteWrapped(3, 3, "Nothing was deleted.");
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        DestroyWindow();
        return false;
    }
    const bool ok = CleanConfigurationLines();
    if (!ok) {
        if (content_ != nullptr) {
            const int row = WriteWrapped(3, 3, "Error deleting configuration lines!");
            WriteWrapped(row, 3, failure_.empty() ? std::string("See installer.log.") : failure_);
            wrefresh(content_);
        }
        InstallWizard::log(0, "Error deleting configuration lines");
    } else {
        if (content_ != nullptr) {
            mvwprintw(content_, 3, 3, "%s", "The configuration lines were deleted.");
            wrefresh(content_);
        }
        InstallWizard::log(0, "Configuration lines deleted");
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    DestroyWindow();
    return ok;
}

} // namespace Qrv::Tavrolix::InstallerWizard
