/*
 * Two installer screens choose the target disk and turn it into a bootable layout of FAT, ext4 and
 * swap partitions. SelectDiskStep leaves its choice in disk_, and PartitionStep needs disk_ set
 * before it runs. AnalyzePartitions records in the create, delete and keptLength members how the
 * disk differs from that layout, and ExtendPlanToFullFormat widens this plan. The size check, the
 * question to the user and ApplyAsRoot then all read the same members, so the order of these calls
 * matters. Nothing is written to the disk before ApplyPartitionsChanges; from there on, the first
 * change that fails ends the work.
 */
#include "InstallerWizard/DiskSteps.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/BootLoader.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/StepMenu.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

using InstallerLib::BootLoader;
using InstallerLib::InstallPackage;
using InstallerLib::MsDos;
using Qrv::ZoltLinuxTools::Disk;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::InstallerSettings;
using Qrv::ZoltLinuxTools::Partition;
using Qrv::ZoltLinuxTools::PartitionDevice;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::RootScope;

namespace {

// The methods that work on the files of partition 1 take its mount point from here, so one can use
// the mount another has made.
std::string DosMount()
{
    return RootedPath(InstallPackage::DosMountPoint);
}

// Whether the partitions a format creates, in the order it creates them
// from `free` sectors, are large enough for the analysis to accept them.
bool CreatedPartitionsAcceptable(int64_t free, int64_t sectorSize, bool fat, bool ext4, bool swap)
{
    // Every limit below is a product with the sector size, so without a usable size no layout can
    // be accepted.
    if (sectorSize <= 0) {
        return false;
    }
    if (fat) {
        if (PartitionStep::FatSectors * sectorSize < PartitionStep::MinimumFatBytes) {
            return false;
        }
        free -= PartitionStep::FatSectors;
    }
    if (ext4) {
        // `free` counts down in the order of creation. With 1001 sectors left, Linux is judged on
        // 1001 / 2 + 1 = 501, which leaves 500, and swap on 500 - 63 = 437. ApplyAsRoot also gives
        // Linux half of the rest and swap what remains, so a change to the split belongs in both
        // places.
        const int64_t length = free / 2 + 1;
        if (length * sectorSize < PartitionStep::MinimumLinuxBytes) {
            return false;
        }
        free -= length;
    }
    if (swap) {
        // The first 63 sectors of the disk stay unused.
        const int64_t length = free - 63;
        if (length * sectorSize < PartitionStep::MinimumSwapBytes) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- disk choice --------------------------------------------------------------

SelectDiskStep::SelectDiskStep() : WizardStep("Select Disk", "") {}

bool SelectDiskStep::SelectDisk()
{
    std::unique_ptr<std::vector<Disk>> disks(DiskDiagnostics::GetDisks());
    const Disk* chosen = nullptr;
    if (!disks || disks->empty()) {
        InstallWizard::log(3, "No disk found");
        WriteWrapped(3, 3, "No disk found to install Tavrolix on.");
        WriteWrapped(4, 3, "Check that the server's disk is connected, then retry.");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        return false;
    }
    // A single disk is taken without a menu. With several disks and no window nobody can be asked,
    // and no disk is chosen.
    if (disks->size() == 1) {
        chosen = &disks->front();
    } else if (content_ != nullptr) {
        // Each disk as its user knows it: path, size and model.
        std::vector<StepMenu::Entry> entries;
        for (const auto& d : *disks) {
            entries.push_back({d.path, DiskSizeText(d) + (d.model.empty() ? "" : "  " + d.model), true, {}});
        }
        StepMenu menu;
        menu.Post(*this, entries, StepMenu::ListPlace, "Select the target disk:");
        SetBottomText("<ESC> return to the main menu, <ENTER> to select the disk");
        const int index = menu.Choose(*this);
        // An index outside the list counts as no choice, and the step then ends with false.
        if (index >= 0 && index < static_cast<int>(disks->size())) {
            chosen = &(*disks)[static_cast<size_t>(index)];
        }
        menu.Free();
    }
    if (chosen != nullptr) {
        // `chosen` points into the list, which is freed on return, so the step keeps a copy of its
        // own.
        disk_ = std::make_shared<Disk>(*chosen);
        InstallWizard::log(0, ("Selected disk: " + chosen->path).c_str());
        return true;
    }
    InstallWizard::log(0, "No disk selected");
    return false;
}

bool SelectDiskStep::CheckDiskSize()
{
    // A missing disk takes the failure path as well and is reported with 0 bytes.
    if (disk_ && disk_->size >= MinimumDiskSize) {
        return true;
    }
    char sizes[128];
    std::snprintf(sizes, sizeof sizes, "it holds %lld bytes and needs at least %lld (%.1f GB).",
                  static_cast<long long>(disk_ ? disk_->size : 0), static_cast<long long>(MinimumDiskSize),
                  static_cast<double>(MinimumDiskSize) / 1e9);
    const std::string text =
        "The disk " + (disk_ ? disk_->path : std::string()) + " is too small for Tavrolix installation: " + sizes;
    const int row = WriteWrapped(3, 3, text);
    WriteWrapped(row + 1, 3, "The disk " + (disk_ ? disk_->path : std::string()) + " was not touched.");
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    InstallWizard::log(3, text.c_str());
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    return false;
}

bool SelectDiskStep::Run()
{
    CreateWindow();
    // The size is looked at only after a disk was chosen. Both methods leave the window open, even
    // on failure, so it is closed here for every outcome.
    const bool ok = SelectDisk() && CheckDiskSize();
    DestroyWindow();
    return ok;
}

// ---- partitioning -------------------------------------------------------------

PartitionStep::PartitionStep(InstallerLib::BoardIdentityReader& identity)
    : WizardStep("Disk partitions", ""), identity_(identity)
{
}

// Counts only partitions still to be created. A boot flag still to be set does not make the disk
// unready.
bool PartitionStep::IsPartitionsReady() const
{
    return !createFatPartition && !createLinuxPartition && !createSwapPartition;
}

// Plans the smallest repair that gives the wanted layout. The first unsuitable partition condemns
// those behind it, because replacements are appended in the order FAT, ext4, swap. With three
// partitions and a number 2 that is too small, partition 1 is kept, 2 and 3 are deleted, and Linux
// and swap are created. Returns true when nothing has to be created.
bool PartitionStep::AnalyzePartitions()
{
    createPartitionTable = createFatPartition = setFatBootable = createLinuxPartition = createSwapPartition = false;
    deletePartition1 = deletePartition2 = deletePartition3 = deletePartition4 = false;
    // -1 means that no partition is kept under that number. A length is stored only once the
    // partition has passed its checks.
    keptLength1 = keptLength2 = keptLength3 = -1;
    primaryCount_ = 0;
    const char* path = disk_->path.c_str();
    if (!DiskDiagnostics::HasMsdosPartitionTable(path)) {
        // A new table drops whatever the old one listed, so this plan needs no delete flags.
        createPartitionTable = createFatPartition = setFatBootable = createLinuxPartition = createSwapPartition = true;
        return false;
    }
    const int n = DiskDiagnostics::GetNbPrimaryPartitions(path);
    primaryCount_ = n;
    if (n <= 0) {
        createFatPartition = setFatBootable = createLinuxPartition = createSwapPartition = true;
        return false;
    }
    // Fewer than three partitions means the last ones are missing. The loop below can add to this
    // plan but takes nothing back.
    if (n == 1) {
        createLinuxPartition = createSwapPartition = true;
    } else if (n == 2) {
        createSwapPartition = true;
    }
    std::unique_ptr<std::vector<Partition>> parts(DiskDiagnostics::GetPartitions(path));
    for (const auto& p : *parts) {
        if (p.number == 1) {
            if ((p.fileSystem != "fat32" && p.fileSystem != "fat16") || p.size < MinimumFatBytes) {
                deletePartition1 = createFatPartition = setFatBootable = createLinuxPartition = createSwapPartition =
                    true;
                // A delete flag is set only for a number within the count, because ApplyAsRoot
                // treats a failed deletion as the end of the format.
                deletePartition2 = n > 1;
                deletePartition3 = n > 2;
                deletePartition4 = n > 3;
                break;
            }
            keptLength1 = p.length;
            // A good FAT partition that only lacks the boot flag keeps its data; just the flag is
            // set.
            if (!p.bootable) {
                setFatBootable = true;
            }
        } else if (p.number == 2) {
            if (p.fileSystem != "ext4" || p.size < MinimumLinuxBytes) {
                deletePartition2 = createLinuxPartition = createSwapPartition = true;
                deletePartition3 = n > 2;
                deletePartition4 = n > 3;
                break;
            }
            keptLength2 = p.length;
        } else if (p.number == 3) {
            if (p.fileSystem != "linux-swap(v1)" || p.size < MinimumSwapBytes) {
                deletePartition3 = createSwapPartition = true;
                deletePartition4 = n > 3;
                break;
            }
            keptLength3 = p.length;
        }
    }
    return IsPartitionsReady();
}

// The answer counts twice: a good partition 1 survives a full format when this is true, and
// ApplyAsRoot then also backs up the DOS boot sector.
bool PartitionStep::IsOlderGeneration()
{
    const InstallerLib::EepromInfo* info = identity_.Read();
    return info != nullptr && info->IsTavrolix14AndLessCompatible();
}

// Must run after AnalyzePartitions, because a create flag that is still false means a good
// partition is there and has to be deleted first. Where the flag is already true, the partition is
// missing or already marked. A good disk with three partitions thus gets all three deleted and
// created again; on the older generation partition 1 stays and only its configuration lines are
// cleared.
void PartitionStep::ExtendPlanToFullFormat()
{
    if (!createFatPartition) {
        if (IsOlderGeneration()) {
            clearConfigurationLines = true;
        } else {
            deletePartition1 = createFatPartition = setFatBootable = true;
        }
    }
    if (!createLinuxPartition) {
        deletePartition2 = true;
    }
    if (!createSwapPartition) {
        deletePartition3 = true;
    }
    createLinuxPartition = createSwapPartition = true;
    // A fourth primary partition would leave no room behind partition 1:
    // a full format removes it too, before anything else is created.
    if (primaryCount_ > 3) {
        deletePartition4 = true;
    }
}

bool PartitionStep::PlannedLayoutAcceptable() const
{
    if (!disk_) {
        return false;
    }
    int64_t free = disk_->length;
    // Starts from the whole disk and takes off what stays on it. A partition can be marked for
    // deletion after its length was recorded, so both the length and the delete flag are tested.
    // ApplyAsRoot begins with the same sum.
    if (keptLength1 >= 0 && !deletePartition1) {
        free -= keptLength1;
    }
    if (keptLength2 >= 0 && !deletePartition2) {
        free -= keptLength2;
    }
    if (keptLength3 >= 0 && !deletePartition3) {
        free -= keptLength3;
    }
    return CreatedPartitionsAcceptable(free, disk_->sectorSize, createFatPartition, createLinuxPartition,
                                       createSwapPartition);
}

// Judges a disk as if it were empty, with all three partitions to be created, so it needs no
// analysis and no plan.
bool PartitionStep::FreshLayoutAcceptable(int64_t length, int64_t sectorSize)
{
    return CreatedPartitionsAcceptable(length, sectorSize, true, true, true);
}

std::string DiskSizeText(const Disk& disk)
{
    char size[32];
    // Decimal gigabytes: 500107862016 bytes give "500.1 GB". A size of zero or less shows as "0.0
    // GB".
    std::snprintf(size, sizeof size, "%.1f GB", disk.size > 0 ? static_cast<double>(disk.size) / 1e9 : 0.0);
    return size;
}

std::string DiskDescription(const Disk& disk)
{
    // Without a model the text is just path and size, as in "/dev/sda (500.1 GB)".
    std::string text = disk.path + " (";
    if (!disk.model.empty()) {
        text += disk.model + ", ";
    }
    return text + DiskSizeText(disk) + ")";
}

std::string FormattedWithoutInstallationText(const std::string& disk, bool partly)
{
    return "The disk " + disk + " was " + (partly ? "partly " : "") + "formatted and holds no installation.";
}

// Relies on an earlier AnalyzePartitions and changes only the plan; the result is the user's
// answer, and the disk is not written here.
bool PartitionStep::ReFormatPartition()
{
    ExtendPlanToFullFormat();
    return AskFormat();
}

// Names the first missing file, or returns an empty text when all are there. InstallBootloader
// needs these files only after the partitions have been replaced, so a gap has to be found here,
// while the disk is still whole.
std::string PartitionStep::BootFilesProblem() const
{
    // File names are joined on without a separator, so the data path has to end with a slash.
    const std::string data = RootedPath(InstallWizard::GetDataPath());
    std::vector<std::string> needed{data + "bootLinux.config", data + "QRVTavrolix.jpg"};
    if (KeepsFatPartition()) {
        // A kept DOS partition may hold MS-DOS: its boot menu is then used.
        needed.push_back(data + "bootDosLinux.config");
    }
    const std::string modules = InstallerSettings::SyslinuxModuleDirectory();
    for (const char* module : BootLoader::Modules) {
        needed.push_back(modules + "/" + module);
    }
    needed.push_back(InstallerSettings::SyslinuxMbrImage());
    for (const std::string& file : needed) {
        if (!DiskDiagnostics::IsFile(file.c_str())) {
            std::string text = "The boot loader file " + file + " is missing.";
            if (KeepsFatPartition() && file == data + "bootDosLinux.config") {
                // Why the DOS boot menu is needed at all.
                const InstallerLib::EepromInfo* info = identity_.Read();
                const bool known = info != nullptr && !info->chassisModel.empty();
                text += " It is needed because this format keeps the DOS partition (partition 1) of " + disk_->path +
                        ": the server is taken as one of the older generation, " +
                        (known ? "from its chassis \"" + info->chassisModel + "\"."
                               : std::string("as no board identity could be read."));
            }
            return text;
        }
    }
    return {};
}

std::string PartitionStep::WriteProblem() const
{
    // Opened for writing before anything is asked: a disk that cannot be
    // written (read-only, locked, gone) is refused with the cause.
    RootScope root;
    // Opening for reading and writing tests the access without changing a byte. O_CLOEXEC keeps
    // the descriptor out of any program started in the meantime.
    const int fd = ::open(disk_->path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return "The disk " + disk_->path + " cannot be written: " + std::strerror(errno) + ".";
    }
    ::close(fd);
    return {};
}

std::string PartitionStep::FormatProblem() const
{
    // An empty text means that the format may go on. Each check runs only while the ones before it
    // found nothing, so the user gets one cause at a time. formatCheck may be unset and is then
    // skipped.
    std::string problem = BootFilesProblem();
    if (problem.empty() && formatCheck) {
        problem = formatCheck();
    }
    if (problem.empty()) {
        problem = WriteProblem();
    }
    return problem;
}

// The common end of a format turned down before any write: it logs the reason, shows it, waits for
// ENTER and closes the window. It always returns false, so Run can return its result directly.
bool PartitionStep::Refuse(const std::string& reason)
{
    InstallWizard::log(3, ("Format refused before any change: " + reason).c_str());
    if (content_ != nullptr) {
        ClearContent();
        const int row = WriteWrapped(2, 3, reason);
        // Said once: a reason may say it already.
        const std::string untouched = "the disk was not touched.";
        // The length test comes first because the subtraction after it is unsigned and would wrap
        // around for a shorter reason.
        if (reason.size() < untouched.size() ||
            reason.compare(reason.size() - untouched.size(), untouched.size(), untouched) != 0) {
            WriteWrapped(row + 1, 3, "The disk " + (disk_ ? disk_->path : std::string()) + " was not touched.");
        }
        wrefresh(content_);
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    DestroyWindow();
    return false;
}

bool PartitionStep::AskFormat()
{
    // The question names the disk and what it loses: with one disk the disk
    // menu is skipped, so this may be the first time the user sees it.
    const bool wholeDisk = createPartitionTable || deletePartition1;
    const std::string target = "Disk: " + DiskDescription(*disk_);
    std::vector<std::string> lines{
        target,
        wholeDisk ? "All partitions of this disk will be erased, with all their data."
                  : "The Linux and swap partitions will be erased, with all their data.",
    };
    if (clearConfigurationLines) {
        // Shown when partition 1 is kept, since the user would otherwise not learn that its
        // content changes as well.
        lines.emplace_back("The configuration lines of the DOS partition will be cleared.");
    }
    lines.emplace_back("If you want to keep them, backup them before to proceed to the format.");
    if (!packageLabel_.empty()) {
        lines.push_back("Then " + packageLabel_ + " is installed on it.");
    }
    InstallWizard::log(0, ("Format question for " + DiskDescription(*disk_)).c_str());
    int row = 1;
    for (const std::string& line : lines) {
        row = WriteWrapped(row, 3, line);
    }
    // The plan goes to the log and not to the screen. Its lines follow the order in which
    // ApplyAsRoot works, so a later failure can be matched with the step it belongs to.
    const std::pair<bool, const char*> plan[] = {
        {createPartitionTable, "TODO : Create a msdos partitions table"},
        {deletePartition1, "TODO : Delete the primary partition 1"},
        {deletePartition2, "TODO : Delete the primary partition 2"},
        {deletePartition3, "TODO : Delete the primary partition 3"},
        {deletePartition4, "TODO : Delete the primary partition 4"},
        {createFatPartition, "TODO : Create a FAT16 partition"},
        {setFatBootable, "TODO : Set the FAT16 partition bootable"},
        {createLinuxPartition, "TODO : Create a EXT4 partition"},
        {createSwapPartition, "TODO : Create a Linux Swap partition"},
    };
    for (const auto& [set, line] : plan) {
        if (set) {
            InstallWizard::log(0, line);
        }
    }
    WriteWrapped(row + 1, 3, "Continue? (y/n)");
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    // Every answer other than 'Y' leaves the disk as it is.
    if (WaitForYesNo() == 'Y') {
        InstallWizard::log(0, "Perform a format and install");
        return true;
    }
    InstallWizard::log(0, "Cancel partitions operations");
    InstallWizard::log(0, "Cancel format and install");
    return false;
}

// Ends Run both when an installation without format finds an unsuitable disk and when a format has
// failed. formatRequested selects the advice: reboot and retry after a failed format, otherwise
// choose the format in the main menu. It always returns false.
bool PartitionStep::ShowFailure(const char* reason)
{
    if (content_ != nullptr) {
        ClearContent();
        int row = 3;
        if (reason != nullptr) {
            row = WriteWrapped(2, 3, reason);
        }
        // The message starts on row 3 or, below a longer reason, on the row where that reason
        // ended.
        row = WriteWrapped(std::max(row, 3), 3,
                           formatRequested ? "Disk not correctly prepared for installation!" : "Disk not ready for installation!");
        WriteWrapped(row, 3,
                     formatRequested ? "Please reboot the server and retry installation of Tavrolix."
                                     : "Choose \"Format and Install Tavrolix\" in the main menu.");
        wrefresh(content_);
    }
    SetBottomText("<ESC> return to the main menu");
    WaitForKey(27);
    DestroyWindow();
    return false;
}

// Without formatRequested the disk is only analysed and has to fit already. With it, the full
// format is planned, checked, asked for, checked again and then applied. Each way out closes the
// window, either here or in Refuse and ShowFailure, and true means that the installation can go
// on.
bool PartitionStep::Run()
{
    // Cleared first, so a run that ends before the format does not report a write from an earlier
    // one.
    diskWritten_ = false;
    if (!disk_) {
        return false;
    }
    CreateWindow();
    const bool ready = AnalyzePartitions();
    if (!formatRequested) {
        if (ready) {
            DestroyWindow();
            return true;
        }
        return ShowFailure();
    }
    if (!InstallWizard::IsRunningFromUsbKey()) {
        InstallWizard::log(3, "Format must be executed from the USB key");
        return Refuse("The disk can only be formatted when the server was started from the USB key.");
    }
    // Everything the format and the installation after it need is checked
    // before the question: nothing is written unless it can all succeed.
    ExtendPlanToFullFormat();
    if (!PlannedLayoutAcceptable()) {
        const std::string text = "The disk " + disk_->path + " is too small for Tavrolix installation";
        InstallWizard::log(3, text.c_str());
        return Refuse(text);
    }
    if (const std::string problem = FormatProblem(); !problem.empty()) {
        return Refuse(problem);
    }
    if (!AskFormat()) {
        // A "no" is answered in words before the main menu comes back.
        if (content_ != nullptr) {
            ClearContent();
            const int row = WriteWrapped(2, 3, "Nothing was erased.");
            WriteWrapped(row + 1, 3, "The disk " + disk_->path + " was not touched.");
            wrefresh(content_);
        }
        SetBottomText("<ENTER> return to the main menu");
        WaitForKey(10);
        DestroyWindow();
        return false;
    }
    // The package, the boot files or the disk may have changed while the
    // question was open (a damaged copy put over the package): all is checked
    // again after the answer, and nothing is written when anything fails now.
    if (const std::string problem = FormatProblem(); !problem.empty()) {
        return Refuse(problem);
    }
    bool ok = true;
    // After ExtendPlanToFullFormat the Linux and swap partitions are always to be created, so a
    // format that gets this far does its work.
    if (!IsPartitionsReady()) {
        // Set before the work starts, because a format that fails half way has changed the disk
        // too.
        diskWritten_ = true;
        ok = RunWithProgress("Disk partitioning", [this] { return ApplyPartitionsChanges(); });
    }
    if (ok) {
        DestroyWindow();
        return true;
    }
    // What the disk held is gone, at least in part.
    const std::string erased = FormattedWithoutInstallationText(disk_->path, true);
    InstallWizard::log(3, erased.c_str());
    return ShowFailure(("The disk could not be prepared: the cause is written in installer.log. " + erased).c_str());
}

// The RootScope lives until ApplyAsRoot has returned, so all partition, mount and boot loader work
// runs inside it. If it cannot be entered, nothing is tried.
bool PartitionStep::ApplyPartitionsChanges()
{
    RootScope root;
    if (!root.Ok()) {
        return false;
    }
    return ApplyAsRoot();
}

// Carries out the plan in a fixed order. Deletions come before creations to free the space, the
// partitions are appended as FAT, ext4 and swap to get the numbers 1, 2 and 3, and the boot loader
// comes last because it needs a formatted partition 1. `free` is lowered by the length each new
// partition really got, so the next one is sized from what is left.
bool PartitionStep::ApplyAsRoot()
{
    const char* path = disk_->path.c_str();
    int64_t free = disk_->length;
    if (keptLength1 >= 0 && !deletePartition1) {
        free -= keptLength1;
    }
    if (keptLength2 >= 0 && !deletePartition2) {
        free -= keptLength2;
    }
    if (keptLength3 >= 0 && !deletePartition3) {
        free -= keptLength3;
    }
    // The first step that fails is logged with its cause; the steps after
    // it are not tried, so nothing is said of them.
    const auto fail = [](const std::string& step) {
        const std::string cause = DiskTools::LastError();
        InstallWizard::log(3, (step + ": " + (cause.empty() ? std::string("no cause was given") : cause)).c_str());
        return false;
    };
    if (createPartitionTable && !DiskTools::CreateMsdosPartitionTable(path)) {
        return fail("Fail create MsDos partition table");
    }
    const bool deletes[] = {deletePartition1, deletePartition2, deletePartition3, deletePartition4};
    // The numbers are still those of the analysis, because deleting one primary partition of a
    // msdos table does not renumber the others.
    for (int k = 0; k < 4; ++k) {
        if (deletes[k] && !DiskTools::DeletePrimaryPartition(path, k + 1)) {
            return fail("Fail delete primary partition " + std::to_string(k + 1));
        }
    }
    if (createFatPartition) {
        // This length and FatSectors, which the size check counts with, describe the same
        // partition and have to stay in step.
        std::unique_ptr<Partition> fat(DiskTools::AppendPrimaryPartition(path, "fat16", "4096512s"));
        if (!fat) {
            return fail("Fail create fat partition");
        }
        if (!DiskTools::FormatPartition(path, fat->number, "fat16", "DOS")) {
            return fail("Cannot format Fat partition");
        }
        free -= fat->length;
    } else if (clearConfigurationLines && !ClearConfigurationLines()) {
        return fail("Fail clear configuration lines");
    }
    // The FAT partition has number 1 in both cases: either it was kept, or it was the first to be
    // appended.
    if (setFatBootable && !DiskTools::SetPartitionBootable(path, 1, true)) {
        return fail("Fail set fat partition bootable");
    }
    if (createLinuxPartition) {
        // With 100,000,000 free sectors and a FAT partition of 4,096,512, 95,903,488 are left and
        // Linux asks for 47,951,744. If it gets exactly that, swap asks for the other 47,951,744.
        const std::string length = std::to_string(free / 2) + "s";
        std::unique_ptr<Partition> ext4(DiskTools::AppendPrimaryPartition(path, "ext4", length.c_str()));
        if (!ext4 || !DiskTools::FormatPartition(path, ext4->number, "ext4", "LINUX")) {
            return fail("Fail create Ext4 partition");
        }
        free -= ext4->length;
    }
    if (createSwapPartition) {
        const std::string length = std::to_string(free) + "s";
        std::unique_ptr<Partition> swap(DiskTools::AppendPrimaryPartition(path, "linux-swap(v1)", length.c_str()));
        if (!swap || !DiskTools::FormatPartition(path, swap->number, "linux-swap", "SWAP")) {
            return fail("Fail create Swap partition");
        }
    }
    // The backup has to come before InstallBootloader, because syslinux replaces the boot sector
    // of partition 1. Both methods log their own causes, so `fail` is not used for them.
    if (IsOlderGeneration() && !BackupDosBootLoader()) {
        return false;
    }
    return InstallBootloader();
}

// Empties the setup directory on the kept DOS partition. The partition stays mounted afterwards,
// and BackupDosBootLoader then finds it in place.
bool PartitionStep::ClearConfigurationLines()
{
    const std::string dos = DosMount();
    const char* path = disk_->path.c_str();
    // Mounts only when partition 1 is not already on this directory, so a second call does not
    // stack another mount on it.
    if (!DiskDiagnostics::IsDirectoryMountedOn(dos.c_str(), path, 1) &&
        !DiskTools::MountPartition(path, 1, "fat16", dos.c_str(), false)) {
        InstallWizard::log(3, "Fail clear configuration lines, cannot mount fat partition");
        return false;
    }
    const std::string dir = dos + "/pyvce/data/setup";
    // Without the directory there are no lines to clear, which is a success and not a reason to
    // stop the format.
    if (!DiskDiagnostics::IsDirectory(dir.c_str())) {
        InstallWizard::log(2, "Clear configuration lines, no directory found!");
        return true;
    }
    if (!DiskTools::DeleteAllFiles(dir.c_str(), true)) {
        InstallWizard::log(3, "Fail clear configuration lines, delete failed");
        return false;
    }
    return true;
}

// Saves the DOS boot sector as a file on partition 1. It returns true when there is nothing to
// save or a copy exists, so false means a real failure and stops the format.
bool PartitionStep::BackupDosBootLoader()
{
    const std::string dos = DosMount();
    const char* path = disk_->path.c_str();
    if (!DiskDiagnostics::IsDirectoryMountedOn(dos.c_str(), path, 1) &&
        !DiskTools::MountPartition(path, 1, "fat16", dos.c_str(), false)) {
        InstallWizard::log(3, "Fail backup Dos boot loader, cannot mount fat partition");
        return false;
    }
    // This also covers a FAT partition that was just created and holds no system yet.
    if (!MsDos::IsInstalled(dos.c_str())) {
        InstallWizard::log(2, "Ms Dos not installed. No bootloader to backup.");
        return true;
    }
    const std::string bootDir = dos + "/boot/syslinux";
    if (!DiskDiagnostics::IsDirectory(bootDir.c_str()) && !DiskTools::CreateDirectories(bootDir.c_str())) {
        InstallWizard::log(3, "Fail backup Dos boot loader, cannot create /boot/syslinux directories");
        return false;
    }
    const std::string backup = bootDir + "/msdosmbr.bin";
    // An existing copy is never replaced: after an earlier installation the boot sector is already
    // the one of syslinux, and a second backup would overwrite the DOS sector with it.
    if (DiskDiagnostics::IsFile(backup.c_str())) {
        return true;
    }
    // The source is the device of partition 1 and not the whole disk, so the copy holds the boot
    // sector that syslinux is about to replace.
    if (!BootLoader::BackupMbr(PartitionDevice(path, 1).c_str(), backup.c_str())) {
        InstallWizard::log(3, "Fail backup Dos boot loader, cannot create /boot/syslinux/msdosmbr.bin");
        return false;
    }
    return true;
}

// The last step of a format: it picks the boot menu, puts syslinux on partition 1 and then writes
// the boot sector of the disk. A failure here comes after the partitions were replaced, so Run
// reports the disk as partly formatted.
bool PartitionStep::InstallBootloader()
{
    const std::string data = RootedPath(InstallWizard::GetDataPath());
    const std::string image = data + "QRVTavrolix.jpg";
    const std::string dos = DosMount();
    // On the older generation BackupDosBootLoader has made sure that partition 1 is mounted, so
    // this test looks at its real content.
    const std::string config = data + (MsDos::IsInstalled(dos.c_str()) ? "bootDosLinux.config" : "bootLinux.config");
    if (!DiskDiagnostics::IsFile(config.c_str())) {
        InstallWizard::log(3, "Fail install bootloader, cannot find syslinux config");
        return false;
    }
    // Collects what the syslinux installation reports; it is used only for the log entry when that
    // fails.
    std::stringstream output;
    if (!BootLoader::InstallSyslinux(disk_->path.c_str(), 1, dos.c_str(), "/boot/syslinux", config.c_str(),
                                     image.c_str(), output)) {
        InstallWizard::log(3, ("Fail install bootloader, cannot install syslinux : " + output.str()).c_str());
        return false;
    }
    // Written only after syslinux is in place, so the new boot sector does not lead to a partition
    // without a loader.
    if (!BootLoader::InstallMbr(disk_->path.c_str(), InstallerSettings::SyslinuxMbrImage().c_str())) {
        InstallWizard::log(3, "Fail install bootloader, cannot write boot sector");
        return false;
    }
    return true;
}

} // namespace Qrv::Tavrolix::InstallerWizard
