/*
 * Runs the wizard screens that pick a package or an installed version, install it, switch the
 * running version and delete versions. In these steps Run opens the window, leaves the work to a
 * second method and closes the window again. The two choosing steps leave their result in a public
 * field; the other steps read package, version and disk from their own public fields, which have
 * to be set before Run. Installing uses a worker thread whose text is passed to the drawing thread
 * through a locked buffer, while changing and deleting versions block the drawing thread.
 * Installing and changing a version both finish by setting the default boot entry.
 */
#include "InstallerWizard/PackageSteps.h"

#include "InstallerLib/BootLoader.h"
#include "InstallerWizard/InstallWizard.h"
#include "ZoltLinuxTools/NetworkTools.h"
#include "InstallerWizard/StepMenu.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

using InstallerLib::BootLoader;
using InstallerLib::PackageVersion;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::SystemTools;
using LibPackage = InstallerLib::InstallPackage;

namespace {

// Text written by a worker thread, handed to the drawing thread bit by bit.
class LockedTextBuffer : public std::streambuf {
public:
    // Swapping under the lock empties the shared text and returns it in one step, so each
    // character is handed out once and the worker is held up only briefly.
    std::string Take()
    {
        std::lock_guard lock(mutex_);
        std::string out;
        out.swap(text_);
        return out;
    }

protected:
    // No put area is set, so a character written singly arrives here. For eof there is nothing to
    // store, and 0 is returned because returning eof itself would report a failure to the stream.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return 0;
        }
        std::lock_guard lock(mutex_);
        text_.push_back(traits_type::to_char_type(c));
        return c;
    }
    // A whole string is appended under one lock instead of a lock per character. The reader can
    // still take the text between two writes, in the middle of a line, which is why the caller
    // keeps an unfinished line back.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::lock_guard lock(mutex_);
        text_.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::mutex mutex_;
    // Guarded by mutex_: the worker appends to it while the drawing thread takes from it.
    std::string text_;
};

// True when the given partition of the disk is mounted on mountPoint, either already or after this
// call. Otherwise the directory has to exist and its unmount has to succeed before the partition
// is mounted there; the first of these that fails ends the attempt with false.
bool EnsureMounted(const char* diskPath, int number, const char* fileSystem, const std::string& mountPoint)
{
    if (DiskDiagnostics::IsDirectoryMountedOn(mountPoint.c_str(), diskPath, number)) {
        return true;
    }
    return DiskDiagnostics::IsDirectory(mountPoint.c_str()) && DiskTools::UmountDirectory(mountPoint.c_str()) &&
           DiskTools::MountPartition(diskPath, number, fileSystem, mountPoint.c_str(), false);
}

// Resolves links and relative parts to an absolute path. A path that cannot be resolved, for
// example because it does not exist, gives an empty string, so callers must not compare two
// results without ruling out empty ones.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

bool ChangeDefaultBootEntry(WizardStep& step, const std::string& diskPath, bool dos)
{
    const char* label = dos ? "TavrolixDos" : "TavrolixLinux";
    // The prefix comes first so that the log line tells which operation the boot loader's own
    // messages belong to. The gathered text is logged on failure only.
    std::stringstream buffer;
    buffer << "Syslinux change default entry -> ";
    if (BootLoader::ChangeDefaultBootEntry(diskPath.c_str(), 1, RootedPath(LibPackage::DosMountPoint).c_str(),
                                           "/boot/syslinux", label, buffer)) {
        InstallWizard::log(0, (std::string("Default boot entry: ") + label).c_str());
        return true;
    }
    InstallWizard::log(3, buffer.str().c_str());
    step.Say("The default boot entry could not be changed, see installer.log.");
    if (Window* win = step.ContentWindow()) {
        wrefresh(win);
    }
    step.SetBottomText("<ENTER> to continue");
    step.WaitForKey(10);
    return false;
}

// ---- package choice -----------------------------------------------------------

PackageStep::PackageStep() : WizardStep("Available packages", "<ENTER> or number to select the package") {}

// The result is false in every case, so that callers can refuse and return in one statement. Each
// block of text starts from the row the block before it returned, so a reason that wraps over
// several lines pushes the advice down. Without a content window the reason is still logged.
bool PackageStep::Refuse(const std::string& reason, const std::string& advice)
{
    InstallWizard::log(3, reason.c_str());
    if (content_ != nullptr) {
        int row = WriteWrapped(3, 3, reason);
        if (!advice.empty()) {
            row = WriteWrapped(row, 3, advice);
        }
        WriteWrapped(row + 1, 3, "Nothing was installed; the disk was not touched.");
        wrefresh(content_);
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    return false;
}

// Lists the packages of one directory, lets the user pick one and checks it before accepting it.
// The field is emptied first, so a refusal or Escape never leaves the choice of an earlier run in
// it; true means that package holds a package whose check found no problem.
bool PackageStep::SelectPackage()
{
    package.reset();
    const std::string usb = RootedPath(LibPackage::UsbMountPoint);
    const bool keyMounted = DiskDiagnostics::IsDirectoryMounted(usb.c_str());
    if (keyOnly && !keyMounted) {
        return Refuse("The installation key is not mounted on " + std::string(LibPackage::UsbMountPoint) +
                          ": its packages and boot files cannot be read.",
                      "Start the server from the Tavrolix USB key and retry.");
    }
    // A mounted key wins over the system partition, even when keyOnly is not set. With keyOnly
    // set, the check above has already returned if the key is missing, so the fallback to the
    // system partition is not reached.
    const std::string dir = (keyMounted ? usb : RootedPath(LibPackage::SystemMountPoint)) + LibPackage::PackagesPath;
    auto list = LibPackage::GetAvailablePackages(dir.c_str());
    if (list->empty()) {
        // Said and confirmed: returning at once would look like nothing happened.
        return Refuse("No package found in " + dir,
                      keyMounted ? "Copy a Tavrolix package (.tar.gz or .zip) into the Packages folder of the USB key and retry."
                                 : "Copy a Tavrolix package (.tar.gz or .zip) there and retry.");
    }
    // On a disk that is already prepared, the versions it holds are marked.
    const PackageVersion current = disk ? LibPackage::GetCurrentLinuxVersion() : PackageVersion();
    // Entries are added in the order of the list, one for each package, because the index the menu
    // returns is used directly on the list. Skipping or sorting entries here would install another
    // package than the one shown.
    std::vector<StepMenu::Entry> entries;
    for (const auto& p : *list) {
        // A DOS and a Linux package of one version differ by their kind only.
        const auto& v = p.GetPackageVersion();
        std::string description = std::string(v.GetVersion(showRevisions)) + (v.IsDos() ? "  DOS" : "  Linux");
        if (disk && p.IsInstalled(disk->path.c_str())) {
            description += !v.IsDos() && v == current ? "  (installed, active)" : "  (installed)";
        }
        // The third value lets the entry be chosen and the fourth would be the reason why it
        // cannot be. A package with a problem is listed like the others and refused after the
        // choice.
        entries.push_back({v.GetName(), description, true, {}});
    }
    StepMenu menu;
    menu.Post(*this, entries, StepMenu::ListPlace, "Select the package to install:");
    SetBottomText(escapeAllowed ? "<ESC> return to the main menu, <ENTER> to select the package"
                                : "<ENTER> to select the package");
    const int index = menu.Choose(*this, escapeAllowed);
    // Leaving the menu without a choice gives a negative index, so both bounds are checked before
    // the list is read. The chosen package is copied, so it does not depend on the list, which
    // ends with this method.
    const bool chosen = index >= 0 && index < static_cast<int>(list->size());
    if (chosen) {
        package = std::make_shared<LibPackage>((*list)[static_cast<size_t>(index)]);
    }
    menu.Free();
    if (!package) {
        InstallWizard::log(0, "No package selected!");
        return false;
    }
    const auto& v = package->GetPackageVersion();
    InstallWizard::log(0, (std::string("Selected package: ") + v.GetName() + " " + v.GetVersion(true)).c_str());
    // A package that cannot be installed is said now, before anything is
    // erased or overwritten for it.
    if (const std::string problem = package->Problem(); !problem.empty()) {
        package.reset();
        // The package list is still drawn in the window; it is cleared so that the refusal, which
        // starts at row 3, is not mixed with it. The problem text is a string of its own and
        // outlives the package just released.
        ClearContent();
        return Refuse(problem, "Choose another package, or copy a good one onto the USB key.");
    }
    return chosen;
}

// False covers both a refusal and a user who left the menu; the caller cannot tell them apart from
// the result. The chosen package stays in its field after the window is gone.
bool PackageStep::Run()
{
    CreateWindow();
    const bool ok = SelectPackage();
    DestroyWindow();
    return ok;
}

// ---- installed versions -------------------------------------------------------

AvailableVersionsStep::AvailableVersionsStep() : WizardStep("Available versions", "<ENTER> or number to select the version")
{
}

bool AvailableVersionsStep::Fail(const char* text)
{
    InstallWizard::log(2, text);
    const int row = WriteWrapped(3, 3, text);
    // Messages with this beginning come from the mount check in SelectVersion, which has logged
    // each partition that failed. The test depends on the wording: changing the start of that
    // message there would drop the hint to the log.
    if (std::string(text).rfind("The versions on ", 0) == 0) {
        WriteWrapped(row, 3, "See installer.log for details");
    }
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    return false;
}

// Mounts the disk's two partitions, reads the installed versions from them and offers all but the
// current one. On success the choice is in version; leaving the menu gives false with an empty
// version.
bool AvailableVersionsStep::SelectVersion()
{
    if (!disk) {
        return false;
    }
    const char* path = disk->path.c_str();
    const std::string sys = RootedPath(LibPackage::SystemMountPoint);
    const std::string dos = RootedPath(LibPackage::DosMountPoint);
    const bool sysReady = EnsureMounted(path, 2, "ext4", sys);
    const bool dosReady = EnsureMounted(path, 1, "fat16", dos);
    // Both mounts were tried before either result is looked at, so that when both fail the log
    // names both directories, not just the first.
    for (const auto& [ready, mp] : {std::pair {sysReady, LibPackage::SystemMountPoint}, std::pair {dosReady, LibPackage::DosMountPoint}}) {
        if (!ready) {
            InstallWizard::log(3, ("Could not read installed version from disk " + disk->path + " in directory " + mp +
                                   LibPackage::VersionsPath)
                                      .c_str());
        }
    }
    if (!sysReady || !dosReady) {
        return Fail(("The versions on " + disk->path + " cannot be read: its partitions cannot be mounted.").c_str());
    }
    // Asked only after both mounts succeeded, because the versions are read from these partitions.
    // Asked earlier, the answer could come from whatever was mounted there before.
    const PackageVersion current = LibPackage::GetCurrentLinuxVersion();
    auto list = LibPackage::GetInstalledPackages();
    if (list->empty()) {
        return Fail("No available version");
    }
    if (list->size() == 1 && list->front() == current && !current.IsDos()) {
        // Nothing could be chosen: the current version is not offered.
        return Fail(("Only the current version " + VersionLabel(current, showRevisions) + " is installed.").c_str());
    }
    std::vector<StepMenu::Entry> entries;
    for (const auto& v : *list) {
        // The current version is told in words, not by its colour alone.
        const bool isCurrent = v == current;
        // The current version stays in the list but cannot be chosen, and the last value is the
        // explanation that goes with it. Keeping it also keeps menu positions equal to list
        // positions, which the lookup after the choice relies on.
        entries.push_back({v.GetName(),
                           std::string(v.GetVersion(showRevisions)) + (v.IsDos() ? "  DOS" : "  Linux") +
                               (isCurrent ? "  (current)" : ""),
                           !isCurrent,
                           isCurrent ? VersionLabel(v, showRevisions) +
                                           " is the current version, the one that runs: choose another version."
                                     : std::string()});
    }
    StepMenu menu;
    menu.Post(*this, entries, StepMenu::ListPlace, "Select the version :");
    SetBottomText("<ESC> return to the main menu, <ENTER> to select the version");
    // Emptied before the menu runs, so that leaving the menu cannot bring back an earlier choice.
    // The log line below tells the two outcomes apart by this emptiness.
    version = PackageVersion();
    const int index = menu.Choose(*this);
    const bool chosen = index >= 0;
    if (chosen) {
        version = (*list)[static_cast<size_t>(index)];
    }
    menu.Free();
    if (version.IsEmpty()) {
        InstallWizard::log(0, "No version selected!");
    } else {
        InstallWizard::log(0, (std::string("Selected version: ") + version.GetName() + " " + version.GetVersion(true)).c_str());
    }
    return chosen;
}

bool AvailableVersionsStep::Run()
{
    CreateWindow();
    const bool ok = SelectVersion();
    DestroyWindow();
    return ok;
}

// ---- installation -------------------------------------------------------------

InstallStep::InstallStep() : WizardStep("Install package", "") {}

// Asks before installing over the same version, runs the installation on a worker thread while
// this thread shows its output, then reports the status. True is returned for InstallSucceeded
// only; on any other status the output is logged and the user confirms before the window goes.
bool InstallStep::InstallPackage()
{
    if (!package || !disk) {
        Say("No package or disk selected !");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        return false;
    }
    SetBottomText("");
    if (package->IsInstalled(disk->path.c_str())) {
        const PackageVersion& v = package->GetPackageVersion();
        // Installing the running version again replaces what it was set to.
        const bool running = !v.IsDos() && v == LibPackage::GetCurrentLinuxVersion();
        const std::string question =
            VersionLabel(v, true) + " is already installed on " + disk->path +
            (running ? ", and it is the running version: installing it again replaces its settings (network, host "
                       "name) with those of the package. Install it again over it (y/n) ?"
                     : ": install it again over it (y/n) ?");
        InstallWizard::log(0, question.c_str());
        Say(question, 0);
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        // Only an explicit yes goes on. Any other answer leaves the disk as it is and returns
        // before the worker is started.
        if (WaitForYesNo() != 'Y') {
            InstallWizard::log(0, "Cancel installation");
            Say("Nothing was installed.");
            if (content_ != nullptr) {
                wrefresh(content_);
            }
            SetBottomText("<ENTER> return to the main menu");
            WaitForKey(10);
            return false;
        }
    }
    ShowProgressPopup("Installation in progress", 5);
    // The worker writes through references to these two objects. They are declared before the
    // future, whose destructor waits for the worker, so on every way out of this method the thread
    // has ended before they are destroyed.
    LockedTextBuffer buffer;
    std::ostream workerOut(&buffer);
    // The worker gets its own copies of the path, the package pointer and the flag, so it does not
    // read the fields of this step while it runs. The shared pointer also keeps the package alive
    // for the whole installation.
    const std::string diskPath = disk->path;
    PackagePtr pkg = package;
    // A local copy under the same name as the field: the lambda then captures a plain value and
    // does not need this.
    const bool formatted = this->formatted;
    // The async policy is required. A deferred task would make wait_for answer "deferred" instead
    // of "timeout", the loop below would end at once, and the installation would run inside get()
    // without any progress shown.
    auto future = std::async(std::launch::async, [pkg, diskPath, formatted, &workerOut] {
        return pkg->Install(diskPath.c_str(), workerOut, formatted);
    });
    // What the installation says, line by line; the latest lines are kept
    // for the log, where a failure is told with its cause.
    std::string pending;
    bool first = true;
    constexpr size_t kLoggedLines = 1000;
    std::deque<std::string> said;
    // Moves the new text into pending and shows its complete lines. If the worker has written
    // "ab\ncd", drain(false) shows "ab" and keeps "cd" for the next call; drain(true) shows "cd"
    // too. It runs on the drawing thread, so the worker never calls curses here.
    auto drain = [&](bool all) {
        pending += buffer.Take();
        // The condition also sets end for the body. When no newline is left and all is true, end
        // is npos and the whole rest counts as one last line; otherwise the newline is erased with
        // its line, which makes the loop advance even on empty lines.
        for (size_t end; (end = pending.find('\n')) != std::string::npos || (all && !pending.empty());) {
            const std::string line = pending.substr(0, end == std::string::npos ? pending.size() : end);
            pending.erase(0, end == std::string::npos ? pending.size() : end + 1);
            Say(line, first ? 1 : 0);
            first = false;
            if (!line.empty()) {
                said.push_back(line);
                if (said.size() > kLoggedLines) {
                    said.pop_front();
                }
            }
        }
        if (content_ != nullptr) {
            wrefresh(content_);
        }
    };
    // The wait of up to one second is also the refresh rate of the output and the popup. When the
    // worker ends, the loop stops without waiting for the rest of that second.
    while (future.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
        drain(false);
        UpdateProgressPopup();
    }
    HideProgressPopup();
    // get() returns once the worker is done, so the drain after it finds everything that was
    // written, including a last line without a newline. Draining before it could miss the final
    // lines.
    const LibPackage::InstallStatus status = future.get();
    drain(true);
    // A failed installation is logged by its status, then by what it said.
    // A failure of the install command itself says its cause, then
    // "Installation failed!" and what to do: that is logged in that order,
    // and its status line is that same "Installation failed!".
    const char* statusLine = "Installation failed!";
    switch (status) {
    case LibPackage::InvalidPackage:
        statusLine = "Installation failed! Invalid package.";
        break;
    case LibPackage::DestinationNotReady:
        statusLine = "Installation failed! Destination not ready.";
        break;
    case LibPackage::NotEnoughSpace:
        statusLine = "Installation failed! No available disk space.";
        break;
    case LibPackage::NoDosInstallation:
        statusLine = "Installation failed! No previous tavrolix dos installation found.";
        break;
    case LibPackage::InstallSucceeded:
        InstallWizard::log(0, "Installation succeed!");
        return true;
    default:
        // Whole lines are compared, so only a line that is exactly this text stops the status from
        // being logged a second time. A longer line that merely begins the same way does not
        // count.
        if (std::find(said.begin(), said.end(), statusLine) != said.end()) {
            statusLine = nullptr;
        }
        break;
    }
    if (statusLine != nullptr) {
        InstallWizard::log(3, statusLine);
    }
    // Reached on failure only, since success has returned from the switch. The output of a
    // successful installation is therefore shown but not logged.
    for (const std::string& line : said) {
        InstallWizard::log(3, line.c_str());
    }
    if (formatted) {
        // The format erased what the disk held; nothing took its place.
        const std::string erased = FormattedWithoutInstallationText(disk->path);
        Say(erased);
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        InstallWizard::log(3, erased.c_str());
    }
    SetBottomText("<ENTER> return to the main menu");
    WaitForKey(10);
    return false;
}

// The boot entry is changed while the window is still open, because a failure there is shown in it
// and waits for a key. That failure does not change the result: the package is installed, and true
// is returned.
bool InstallStep::Run()
{
    CreateWindow();
    const bool ok = InstallPackage();
    if (ok) {
        ChangeDefaultBootEntry(*this, disk->path, package->IsDos());
    }
    DestroyWindow();
    return ok;
}

// ---- version change -----------------------------------------------------------

ChangeVersionStep::ChangeVersionStep() : WizardStep("Change version", "") {}

// Switches the version, then the boot entry, then shows the network settings that come with it.
// True means that Run will restart the server, so it is returned only after the switch has
// succeeded. The answer about the network is reset first, so that one from an earlier run cannot
// open the form.
bool ChangeVersionStep::ChangeVersion()
{
    editNetwork_ = false;
    if (!disk || version.IsEmpty()) {
        Say("No disk or available version selected !");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        return false;
    }
    SetBottomText("");
    ShowProgressPopup("Change version in progress", 5);
    // The change runs on this thread, unlike an installation, so the popup stands still and the
    // messages can be shown only after it has ended.
    std::stringstream out;
    const bool ok = LibPackage::ChangeCurrentVersion(version, out);
    HideProgressPopup();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            Say(line, 0);
        }
    }
    Say(std::string("Change current version to ") + version.GetVersion(showRevisions) + (ok ? " succeed!" : " failed!"));
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    // Returning here leaves the boot menu's default entry untouched, so a failed switch does not
    // also change what the machine boots, and Run does not restart it.
    if (!ok) {
        InstallWizard::log(3, "Change current version failed!");
        SetBottomText("<ENTER> to exit");
        WaitForKey(10);
        return false;
    }
    InstallWizard::log(0, "Change current version succeed!");
    // A warning about the boot entry comes before the reboot prompt.
    ChangeDefaultBootEntry(*this, disk->path, version.IsDos());
    if (!version.IsDos()) {
        // The server takes the network settings of the version it runs: said
        // before the restart, never changed in silence.
        for (const std::string& line : ActiveNetworkSettings(version, showRevisions)) {
            Say(line);
        }
        // Without a form to open, the question is not asked and editNetwork_ stays false, which
        // leads to the plain reboot prompt below.
        if (networkForm) {
            Say("Change these network settings before the restart? (y/n)");
            if (content_ != nullptr) {
                wrefresh(content_);
            }
            editNetwork_ = WaitForYesNo() == 'Y';
            InstallWizard::log(0, editNetwork_ ? "Network settings of the new version edited" : "Network settings of the new version kept");
        }
    }
    // When the user wants to edit, no reboot is announced yet: Run opens the form first, after
    // this window is closed, and restarts afterwards.
    if (!editNetwork_) {
        SetBottomText("<ENTER> to reboot");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        WaitForKey(10);
    }
    return true;
}

std::vector<std::string> ActiveNetworkSettings(const PackageVersion& version, bool withRevision)
{
    // The tree of the installed system is read again: its "current" link
    // has just moved to the new version.
    Qrv::ZoltLinuxTools::NetworkTools::ResetAccessors();
    Qrv::ZoltLinuxTools::NetworkTools tools;
    const auto iface = tools.GetInterface("pc_lan_1");
    const char* host = tools.GetHostname();
    std::vector<std::string> lines;
    lines.push_back(VersionLabel(version, withRevision) +
                    " is now the active version: from the restart on, the server uses its own network settings.");
    // An empty name is taken as settings that could not be read, and has to be tested before the
    // method: an empty method is not "dhcp" and would fall through to the address line. Every
    // method other than "dhcp" is shown as a fixed address.
    if (iface.name.empty()) {
        lines.push_back("Its settings of PC Lan 1 cannot be read.");
    } else if (iface.method == "dhcp") {
        lines.push_back("PC Lan 1: DHCP");
    } else {
        lines.push_back("PC Lan 1: address " + iface.address + ", mask " + iface.netmask + ", gateway " + iface.gateway);
    }
    lines.push_back(std::string("Host name: ") + (host != nullptr ? host : "(none)"));
    return lines;
}

// The form is opened after this window is destroyed, so that the two do not share the screen. Its
// result is not looked at: once the version has changed, the restart follows whether or not the
// form was completed.
bool ChangeVersionStep::Run()
{
    CreateWindow();
    const bool ok = ChangeVersion();
    DestroyWindow();
    if (ok && editNetwork_ && networkForm) {
        networkForm();
    }
    if (ok) {
        SystemTools::Reboot();
    }
    return ok;
}

// ---- removal ------------------------------------------------------------------

RemoveVersionStep::RemoveVersionStep() : WizardStep("Remove version", "") {}

std::string VersionLabel(const PackageVersion& version, bool withRevision)
{
    return std::string(version.GetName()) + " " + version.GetVersion(withRevision) + (version.IsDos() ? " (DOS)" : " (Linux)");
}

// With two versions to delete and a known current one this gives five lines: the heading, two
// versions, the one that stays and the question. A null or empty current leaves out the line about
// what stays.
std::vector<std::string> DeletionQuestion(const std::vector<PackageVersion>& doomed, const PackageVersion* current,
                                          bool withRevision)
{
    std::vector<std::string> lines;
    lines.emplace_back(doomed.size() == 1 ? "This version will be deleted:" : "These versions will be deleted:");
    for (const auto& v : doomed) {
        lines.push_back("  - " + VersionLabel(v, withRevision));
    }
    if (current != nullptr && !current->IsEmpty()) {
        lines.push_back("The current version " + VersionLabel(*current, withRevision) + " stays.");
    }
    lines.emplace_back("Continue ? (y/n)");
    return lines;
}

// The whole question is logged as one line before the answer is read, so the log shows what the
// user was asked even if the answer is no. Anything but yes counts as no.
bool RemoveVersionStep::Confirm(const std::vector<std::string>& lines)
{
    std::string logged = "Delete question:";
    bool first = true;
    for (const std::string& line : lines) {
        Say(line, first ? 1 : 0);
        first = false;
        logged += " " + line;
    }
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    InstallWizard::log(0, logged.c_str());
    return WaitForYesNo() == 'Y';
}

// Deletes every installed version except the running Linux one; DOS versions are always among
// those deleted. The disk must be set, which Run checks. Nothing is deleted until the partitions
// are mounted, the current version is known and the user has agreed, and true is returned only if
// every deletion succeeded.
bool RemoveVersionStep::RemoveAllVersion()
{
    // The versions are read from the disk's own partitions.
    const char* path = disk->path.c_str();
    auto say = [this](const std::string& text) {
        Say(text);
        if (content_ != nullptr) {
            wrefresh(content_);
        }
    };
    if (!EnsureMounted(path, 2, "ext4", RootedPath(LibPackage::SystemMountPoint)) ||
        !EnsureMounted(path, 1, "fat16", RootedPath(LibPackage::DosMountPoint))) {
        const std::string text = "The versions on " + disk->path + " cannot be read: its partitions cannot be mounted.";
        InstallWizard::log(3, text.c_str());
        say(text);
        say("Nothing was deleted.");
        return false;
    }
    const auto list = LibPackage::GetInstalledPackages();
    const PackageVersion current = LibPackage::GetCurrentLinuxVersion();
    if (list->empty()) {
        say("No version is installed on " + disk->path + ": nothing to delete.");
        return false;
    }
    if (list->size() == 1 && list->front() == current) {
        say("No unused version to be removed: only the current version is installed.");
        return false;
    }
    // The running version is told by the "current" link; without it nothing
    // tells which version must stay.
    const std::string currentDir = LibPackage::GetCurrentLinuxVersionDirectory();
    if (currentDir.empty()) {
        say("The current version cannot be determined, no version is removed!");
        InstallWizard::log(3, "Remove all versions refused: the current version cannot be determined");
        return false;
    }
    std::vector<PackageVersion> doomed;
    for (const auto& v : *list) {
        // Either test is enough to keep a Linux version: the same version value, or a directory
        // that resolves to the one in use. An unresolvable path gives an empty string, which
        // cannot match because currentDir was checked to be non-empty above.
        if (!v.IsDos() && (v == current || RealPath(v.GetPath()) == currentDir)) {
            continue;
        }
        doomed.push_back(v);
    }
    if (!Confirm(DeletionQuestion(doomed, &current, showRevisions))) {
        InstallWizard::log(0, "Cancel remove all version");
        say("Nothing was deleted.");
        return false;
    }
    ShowProgressPopup("Uninstall in progress", 5);
    bool all = true;
    bool first = true;
    // A failure does not stop the loop. If three deletions end in success, failure and success,
    // the third version is still removed and the method returns false because of the second.
    for (const auto& v : doomed) {
        UpdateProgressPopup();
        // Collects the messages of the uninstall, which are neither shown nor logged; the user
        // sees one result line for each version.
        std::stringstream discard;
        const bool ok = LibPackage::UninstallPackageVersion(v, discard);
        Say(std::string("Remove version ") + v.GetVersion(showRevisions) + (ok ? " succeed!" : " failed!"), first ? 1 : 0);
        first = false;
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        InstallWizard::log(ok ? 0 : 3, ok ? "Remove version succeed!" : "Remove version failed!");
        all = all && ok;
    }
    HideProgressPopup();
    return all;
}

// Deletes the one version held in the field, which Run guarantees is not empty. The running Linux
// version is refused before any question is asked; a DOS version is not held back by this check.
bool RemoveVersionStep::RemoveVersion()
{
    auto say = [this](const std::string& text) {
        Say(text);
        if (content_ != nullptr) {
            wrefresh(content_);
        }
    };
    if (version == LibPackage::GetCurrentLinuxVersion() && !version.IsDos()) {
        say("The current version cannot be removed!");
        InstallWizard::log(3, "The current version cannot be removed!");
        return false;
    }
    // No current version is passed, so the question names just the version to be deleted and has
    // no line about the one that stays.
    if (!Confirm(DeletionQuestion({version}, nullptr, showRevisions))) {
        InstallWizard::log(0, "Cancel remove version");
        say("Nothing was deleted.");
        return false;
    }
    ShowProgressPopup("Uninstall in progress", 5);
    std::stringstream discard;
    const bool ok = LibPackage::UninstallPackageVersion(version, discard);
    HideProgressPopup();
    say(std::string("Remove version ") + version.GetVersion(showRevisions) + (ok ? " succeed!" : " failed!"));
    InstallWizard::log(ok ? 0 : 3, ok ? "Remove version succeed!" : "Remove version failed!");
    // Emptied whether or not the deletion worked, and only after the messages above have used it.
    // Run takes an empty version as a request to delete all unused ones, so the field has to be
    // set again before another single deletion.
    version = PackageVersion();
    return ok;
}

// The version field selects the work: empty means all unused versions, anything else means that
// one version.
bool RemoveVersionStep::Run()
{
    CreateWindow();
    if (!disk) {
        Say("No disk available !");
        if (content_ != nullptr) {
            wrefresh(content_);
        }
        DestroyWindow();
        return false;
    }
    bool ok = false;
    // Without a content window the question could not be read, so nothing is deleted and the
    // result stays false.
    if (content_ != nullptr) {
        ok = version.IsEmpty() ? RemoveAllVersion() : RemoveVersion();
    }
    // The delete methods return without waiting for a key, so this one prompt keeps their last
    // message readable, whether they deleted, refused or were cancelled.
    SetBottomText("<ENTER> return to main menu");
    WaitForKey(10);
    DestroyWindow();
    return ok;
}

} // namespace Qrv::Tavrolix::InstallerWizard
