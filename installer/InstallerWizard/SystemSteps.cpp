/*
 * Runs three wizard screens: a hardware check, a choice of BIOS settings, and the deletion of a
 * disk's configuration lines. Each Run creates the window, does its work, waits for the operator
 * where there is something to read, and destroys the window before it returns. The hardware check
 * only warns and lets the installation go on, while the other two report whether their work was
 * done. The BIOS screen passes the menu choice to the write through `selected_`; the configuration
 * lines screen passes error texts from its helpers to Run through `failure_`.
 */
#include "InstallerWizard/SystemSteps.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/InstallWizard.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>

#include <algorithm>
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
// Compared directly with GetRamTotalSize, so both must use the same unit. A total equal to the
// limit passes.
constexpr int64_t kMinimumMemory = 512000000;
}

// ---- hardware check -----------------------------------------------------------

HardwareCheckStep::HardwareCheckStep() : WizardStep("Hardware check", "") {}

// Both checks run even when the first fails, so the operator sees every problem at once. The
// memory warning takes row 5 when it stands alone and row 6 below the board warning; Run writes
// its own line on row 8, clear of both.
bool HardwareCheckStep::CheckHardware()
{
    bool ok = true;
    if (!Bios::IsQp873() && !Bios::IsWM4()) {
        WriteCentred(5, "Incompatible Zolt board to install Tavrolix", COLOR_PAIR(2));
        InstallWizard::log(2, "Incompatible Zolt board to install Tavrolix");
        ok = false;
    }
    if (SystemTools::GetRamTotalSize() < kMinimumMemory) {
        WriteCentred(ok ? 5 : 6, "Not enough memory to install or start Tavrolix", COLOR_PAIR(2));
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
        WriteCentred(8, "Continuing installs Tavrolix anyway, on hardware it does not support.", COLOR_PAIR(2));
        if (content_ != nullptr) {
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

// Narrower than the hardware check, which also accepts a board for which IsWM4 holds.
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
        WriteWrapped(1, 3, "The system needs to change the BIOS to ensure valid settings for this version of Tavrolix.");
    }
    WriteWrapped(4, 3, "As part of the BIOS load, you may select one of two VGA settings:");
    wrefresh(content_);
    // The layout is a function because the menu calls it again for each new window size. In 24
    // rows, y is max(6, 8) = 8; in 20 rows it is 6, which keeps the menu below the text that
    // starts on row 4.
    menu_.Post(*this, {{"1", "Default settings (720x400)", true, {}}, {"2", "Enhanced settings (1024x768)", true, {}}},
               [](int height, int width) {
                   StepMenu::Place place {};
                   place.y = std::max(6, (height - 8) / 2);
                   place.x = std::max(0, (width - 34) / 2);
                   place.rows = 2;
                   place.cols = width - place.x - 2;
                   place.visible = 2;
                   return place;
               });
    DisplayHelpMessage(0);
}

// The help line is not part of the menu, so it is written again here for the current entry.
// Without a posted menu Current() is -1, and the help of the first entry is used.
void BiosStep::OnRelayout()
{
    DisplayHelpMessage(std::max(0, menu_.Current()));
}

void BiosStep::DestroyWindow()
{
    // The menu goes first: its sub-window is derived from the content window, and curses wants
    // sub-windows deleted before their parent.
    menu_.Free();
    WizardStep::DestroyWindow();
}

void BiosStep::DisplayHelpMessage(int index)
{
    if (content_ == nullptr) {
        return;
    }
    // Below the menu, centred.
    const int row = std::max(6, (getmaxy(content_) - 8) / 2) + 3;
    wmove(content_, row, 0);
    wclrtoeol(content_);
    const char* help = index == 1 ? "(Recommended for SVGA & Multiviewers)" : index == 0 ? "(Legacy settings for VGA)" : "";
    PrintInMiddle(content_, row, 0, getmaxx(content_), help, 0);
    wrefresh(content_);
}

bool BiosStep::ReadMenuSelection(bool escape)
{
    selected_ = menu_.ChooseOrNumber(*this, escape, 2, [this](int index) { DisplayHelpMessage(index); });
    return selected_ >= 0;
}

// Relies on ReadMenuSelection having set `selected_`; any value but 0 or 1 writes nothing and
// gives false. The file name is appended directly, so the data path must end with a separator.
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

// `installation` changes the flow: <ESC> is refused, and a successful write returns without a
// popup. Otherwise the operator is asked to press <ENTER> to reboot, but this method itself just
// returns true. False covers both a menu left without a choice and a failed write.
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

// An empty string means the disk can be used. The missing disk is tested first because everything
// after it dereferences `disk`.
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
    // The unique_ptr takes over the returned list and frees it on every return; a null list is
    // treated as a disk without partitions.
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

// Needs a non-null `disk`: Run makes sure of it through DiskProblem, CleanConfigurationLines by
// its own test. On failure the reason is left in `failure_`.
bool ConfigurationLinesStep::MountLines()
{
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
    return true;
}

// Names the right disk's folder only after MountLines has succeeded; before that, the path leads
// to whatever is at the mount point.
std::string ConfigurationLinesStep::LinesFolder()
{
    return RootedPath(InstallerLib::InstallPackage::DosMountPoint) + "/PYVCE/DATA/SETUP";
}

bool ConfigurationLinesStep::CleanConfigurationLines()
{
    if (!disk || !MountLines()) {
        return false;
    }
    const std::string dir = LinesFolder();
    if (!DiskDiagnostics::IsDirectory(dir.c_str())) {
        // A disk that never held the DOS system's lines: nothing to clear.
        return true;
    }
    // The pattern is one or more word characters, a literal dot and "lin", as in "A1.lin".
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
    // Cleared so that an error from an earlier run is not taken below for a new one.
    failure_.clear();
    // An unprepared disk, and one whose DOS partition holds no lines, are
    // said before any question.
    std::string problem = DiskProblem();
    bool nothing = false;
    // The && chain mounts only a disk that passed DiskProblem and looks for the folder only after
    // the mount. A failed mount leaves `problem` empty, and its text is then taken from
    // `failure_`.
    if (problem.empty() && MountLines() && !DiskDiagnostics::IsDirectory(LinesFolder().c_str())) {
        problem = "There are no configuration lines on " + disk->path + ": there is nothing to clear.";
        nothing = true;
    }
    if (problem.empty() && !failure_.empty()) {
        problem = failure_;
    }
    if (!problem.empty()) {
        InstallWizard::log(nothing ? 0 : 2, problem.c_str());
        if (content_ != nullptr) {
            const int row = WriteWrapped(1, 3, problem);
            if (!nothing) {
                WriteWrapped(row, 3, "Nothing was deleted.");
            }
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        DestroyWindow();
        return false;
    }
    const int asked = WriteWrapped(1, 3, "All configuration lines of Tavrolix on " + disk->path +
                                             " will be deleted, continue? (y/n)");
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    // Any answer other than 'Y' cancels, before anything is deleted.
    if (WaitForYesNo() != 'Y') {
        InstallWizard::log(0, "Cancel clear configuration lines");
        WriteWrapped(asked + 1, 3, "Nothing was deleted.");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        DestroyWindow();
        return false;
    }
    // Calls MountLines a second time, which leaves the partition alone if it is still mounted from
    // the check above.
    const bool ok = CleanConfigurationLines();
    if (!ok) {
        const int row = WriteWrapped(asked + 1, 3, "Error deleting configuration lines!");
        WriteWrapped(row, 3, failure_.empty() ? std::string("See installer.log.") : failure_);
        InstallWizard::log(0, "Error deleting configuration lines");
    } else {
        WriteWrapped(asked + 1, 3, "The configuration lines were deleted.");
        InstallWizard::log(0, "Configuration lines deleted");
    }
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    DestroyWindow();
    // True only after a confirmed deletion succeeded; cancelling or having nothing to clear
    // returns false earlier.
    return ok;
}

} // namespace Qrv::Tavrolix::InstallerWizard
