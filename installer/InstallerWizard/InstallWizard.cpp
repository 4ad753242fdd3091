/*
 * Shows the start menu in a loop and carries out each choice by running a chain of steps, until an
 * action ends the program or a stop signal arrives. The steps are built once with the wizard and
 * reused by several actions, so each action sets the titles, disk, package and flags it depends on
 * before it runs them; a value left over from an earlier action would otherwise still apply. The
 * disk and package chosen in one step are handed to the next through shared pointers. What a
 * format has erased is remembered across actions, so that an interrupted run can still say so at
 * its end.
 */
#include "InstallerWizard/InstallWizard.h"

#include "ExtractionJournal.h"
#include "InstallerWizard/PackageSteps.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>
#include <getopt.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

namespace Qrv::Tavrolix::InstallerWizard {

using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::SystemTools;

// Null until the first log() call opens the file. After CloseLog() it is null again, and the next
// call truncates the file and starts anew.
std::unique_ptr<std::fstream> InstallWizard::_log;

namespace {

// Filled by GetDriversPath(); an empty first byte means not filled yet. Static, so the pointer
// handed out stays valid.
char gDriversPath[256] = {};

// The option getopt_long has just refused, as the user typed it.
std::string OptionText(int argc, char** argv)
{
    // Set for a refused short option, and also for a known long option without its value:
    // "--message" at the end of the line is reported as "-e". It is 0 for an unknown long option.
    if (optopt != 0) {
        return std::string("-") + static_cast<char>(optopt);
    }
    // The scan has already stepped past the refused word: for "setupwizard --foo", optind is 2 and
    // argv[1] is "--foo".
    return optind - 1 > 0 && optind - 1 < argc ? argv[optind - 1] : "";
}

} // namespace

// Members are built in the order of the header, where boardIdentity_ stands before the steps.
// partition_ and network_ keep working with a reference to it, so it must be built before them and
// destroyed after them.
InstallWizard::InstallWizard()
    : boardIdentity_(GetDriversPath(), GetUcodeZoltPath()), start_(std::make_unique<StartStep>()),
      package_(std::make_unique<PackageStep>()), hardwareCheck_(std::make_unique<HardwareCheckStep>()),
      selectDisk_(std::make_unique<SelectDiskStep>()), partition_(std::make_unique<PartitionStep>(boardIdentity_)),
      install_(std::make_unique<InstallStep>()), versions_(std::make_unique<AvailableVersionsStep>()),
      changeVersion_(std::make_unique<ChangeVersionStep>()), removeVersion_(std::make_unique<RemoveVersionStep>()),
      contacts_(std::make_unique<TextStep>("Contacts", (RootedPath(GetDataPath()) + "contacts.txt").c_str())),
      licenses_(std::make_unique<TextStep>("Licenses", (RootedPath(GetDataPath()) + "licenses.txt").c_str())),
      network_(std::make_unique<NetworkStep>(boardIdentity_)),
      configurationLines_(std::make_unique<ConfigurationLinesStep>()), bios_(std::make_unique<BiosStep>()),
      maintenance_(std::make_unique<HWMaintenanceStep>())
{
    // Failures the system tools cannot return (a user id not restored) go to the log.
    Qrv::ZoltLinuxTools::SetFailureReporter([](const char* text) { log(3, text); });
    // The menu learns what it can offer from the steps that would do the work, so this has to wait
    // until they exist.
    start_->SetMaintenanceTools(!maintenance_->GetTools().empty());
    start_->SetBiosAvailable(bios_->IsAvailable());
}

InstallWizard::~InstallWizard()
{
    // Undoes the constructor's hook; otherwise a failure reported after the wizard is gone would
    // still go to its log.
    Qrv::ZoltLinuxTools::SetFailureReporter(nullptr);
}

// Kept in step by hand with the table and the option string in ParseOptions(): an option added
// there needs its line here.
const char* Usage()
{
    return "Usage: setupwizard [-m | -i] [-t] [-r] [-e TEXT]\n"
           "Installs and maintains Tavrolix on the server's disk.\n"
           "  -m, --maintenance     show the maintenance menu\n"
           "  -i, --install         show the install menu (the last of -m and -i wins)\n"
           "  -t, --timer           start the current version after a countdown\n"
           "  -r, --show-revisions  show versions with their revision\n"
           "  -e, --message TEXT    show TEXT under the start menu\n"
           "  -h, --help            show this help and end\n"
           "Settings that make a trial run safe (environment):\n"
           "  QRV_INSTALLER_DEVICES  disks or image files offered, separated by ':' (unset: every disk)\n"
           "  QRV_INSTALLER_DRY_RUN  journal file: commands, mounts and restarts are written there, not run\n"
           "                         (partition tables are still written to the disks offered)\n"
           "  QRV_ROOT               folder put before the fixed paths (/proc/cmdline, /mnt/USB, ...)\n"
           "  QRV_BOARD_IDENTITY     file with the server's serial= and chassis= lines\n";
}

// Only collects; ApplyOptions() does the rest. The first error is kept and the scan goes on, so
// "-x -h" gives both the error "unknown option -x" and help.
WizardOptions InstallWizard::ParseOptions(int argc, char** argv)
{
    static const option longOptions[] = {
        {"maintenance", no_argument, nullptr, 'm'},   {"install", no_argument, nullptr, 'i'},
        {"timer", no_argument, nullptr, 't'},         {"show-revisions", no_argument, nullptr, 'r'},
        {"message", required_argument, nullptr, 'e'}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    WizardOptions options;
    // With GNU getopt, 0 rather than 1 also resets its hidden position inside a group of short
    // options.
    optind = 0; // a fresh scan, also when called more than once
    opterr = 0; // the error is said once, with the usage, by the caller
    for (;;) {
        // The leading ':' makes a missing value come back as ':' instead of '?', which keeps the
        // two error texts apart. Long options return the letter of their short form, so one switch
        // serves both.
        const int c = getopt_long(argc, argv, ":mite:rh", longOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
        case 'm':
            options.maintenance = true;
            break;
        case 'i':
            options.maintenance = false;
            break;
        case 't':
            options.timer = true;
            break;
        case 'r':
            options.showRevisions = true;
            break;
        case 'e':
            options.message = optarg ? optarg : "";
            break;
        case 'h':
            options.help = true;
            break;
        case ':':
            if (options.error.empty()) {
                options.error = "option " + OptionText(argc, argv) + " needs a value";
            }
            break;
        default:
            // An option not understood may be one the user counts on (such as
            // a dry run): nothing starts without it.
            if (options.error.empty()) {
                options.error = "unknown option " + OptionText(argc, argv);
            }
            break;
        }
    }
    // By default getopt_long moves words that are not options to the end, and optind then points
    // at the first of them: "setupwizard disk -t" still sets the timer before "disk" is refused.
    if (options.error.empty() && optind < argc) {
        options.error = std::string("unexpected argument ") + argv[optind];
    }
    return options;
}

void InstallWizard::ApplyOptions(const WizardOptions& options)
{
    // Unset when neither -m nor -i was given; the start step then keeps its own setting.
    if (options.maintenance.has_value()) {
        start_->SetMaintenance(*options.maintenance);
    }
    start_->SetCountdown(options.timer);
    // Each of these steps holds its own copy of the flag. The start step's copy is also read back
    // for the label of the format question.
    start_->SetShowRevisions(options.showRevisions);
    package_->showRevisions = options.showRevisions;
    versions_->showRevisions = options.showRevisions;
    changeVersion_->showRevisions = options.showRevisions;
    removeVersion_->showRevisions = options.showRevisions;
    start_->SetMessage(options.message.c_str());
}

void InstallWizard::ClearScreen()
{
    // clear() changes only the curses copy of the screen; refresh() sends it to the terminal.
    clear();
    refresh();
}

void InstallWizard::PutBackWhatAKilledRunLeft()
{
    // The working folder is also where log() opens installer.log. A run started in another folder
    // does not find the journal left here.
    const InstallerLib::ExtractionRecovery recovery = InstallerLib::RecoverKilledExtractions(".");
    for (const std::string& line : recovery.lines) {
        log(recovery.incomplete ? 3 : 2, line.c_str());
    }
    if (recovery.found()) {
        start_->SetNotice(recovery.incomplete ? "What a killed run set aside is not all back: see installer.log."
                                              : "What a killed run left was put back in order: see installer.log.");
    }
}

// Returns 0 to start the current version, 1 on a too small terminal, 2 after a restart was ordered
// or the shell was chosen, -1 when the menu ends without a choice, and 128 plus the signal number
// after a stop signal. Other actions lead back to the menu whatever their result.
int InstallWizard::Start()
{
    // Before anything else.
    PutBackWhatAKilledRunLeft();
    // On a smaller terminal the screens would draw nothing readable.
    if (const std::string tooSmall = WizardStep::TooSmallNotice(COLS, LINES); !tooSmall.empty()) {
        // Said by the program once the screen is closed: printed now, it
        // would be wiped with the screen or overwritten by the prompt.
        closingMessage_ = tooSmall;
        log(3, tooSmall.c_str());
        return 1;
    }
    for (;;) {
        // SIGINT: the step that ran has finished; nothing more starts.
        const bool started = !Interrupted() && start_->Run();
        // Reached when the signal came during the last action, with the menu skipped, or while the
        // menu was open. It has to stand before the test of started, which would return -1
        // instead.
        if (Interrupted()) {
            const std::string name = StopSignalName(StopSignal());
            log(0, ("Interrupted (" + name + "): ended after the running step").c_str());
            closingMessage_ = "setupwizard: interrupted by " + name + "; it ended after the step that was running.";
            if (!formattedDisk_.empty()) {
                // Said where it stays once the screen is gone.
                log(3, formattedText_.c_str());
                closingMessage_ += " " + formattedText_;
            }
            ClearScreen();
            // The shell's convention for a signal: SIGINT is 2, so the result is 130.
            return 128 + StopSignal();
        }
        if (!started) {
            return -1;
        }
        switch (start_->GetAction()) {
        case StartStep::Install:
            // True means that the restart was ordered. Escape, a refusal or a failure gives false
            // and leads back to the menu.
            if (InstallTavrolix(false)) {
                return 2;
            }
            break;
        case StartStep::StartCurrentVersion:
            ClearScreen();
            return 0;
        case StartStep::FormatAndInstall:
            if (InstallTavrolix(true)) {
                return 2;
            }
            break;
        case StartStep::ChangeActiveVersion:
            if (ChangeVersion()) {
                return 2;
            }
            break;
        case StartStep::DeleteSpecificVersion:
            RemoveVersion(false);
            break;
        case StartStep::DeleteAllUnusedVersions:
            RemoveVersion(true);
            break;
        case StartStep::ClearConfigurationLines:
            ClearConfigurationLines();
            break;
        case StartStep::HardwareMaintenance:
            maintenance_->Run();
            break;
        case StartStep::ResetBios:
            ResetBios();
            break;
        case StartStep::ExitToShell:
            ClearScreen();
            return 2;
        case StartStep::SupportContact:
            contacts_->Run();
            break;
        case StartStep::Licenses:
            licenses_->Run();
            break;
        case StartStep::Shutdown:
            if (ConfirmShutdown()) {
                std::stringstream discard;
                // The loop does not end here: the menu returns while the system goes down, or if
                // halt failed.
                SystemTools::ExecuteCommand({"halt"}, discard, true);
            }
            break;
        default:
            break;
        }
    }
}

// Runs inside the partition step, before and after its question. The null test has to stand before
// the calls on the package.
std::string InstallWizard::FormatProblem(InstallerLib::InstallPackage* package, bool fatKept)
{
    // The check uses the path under QRV_ROOT, while the message names the plain mount point.
    const std::string usb = RootedPath(InstallerLib::InstallPackage::UsbMountPoint);
    if (!Qrv::ZoltLinuxTools::DiskDiagnostics::IsDirectoryMounted(usb.c_str())) {
        return std::string("The installation key is not mounted on ") + InstallerLib::InstallPackage::UsbMountPoint + ".";
    }
    if (package == nullptr) {
        return "No package was chosen.";
    }
    if (const std::string problem = package->Problem(); !problem.empty()) {
        return problem;
    }
    // Such a package passes only when the plan keeps partition 1, because a newly created FAT
    // partition holds no MS-DOS.
    if (package->IsDos() && !fatKept) {
        return "The package " + std::string(package->GetPath()) +
               " is a Tavrolix 14 or older (DOS) package: it needs the MS-DOS installation of the DOS partition, which "
               "this format erases.";
    }
    return {};
}

// With a format the order is hardware check, disk, package, partitions; without one the partitions
// come before the package. Installation, BIOS (after a format only), network and restart follow.
// Only an ordered restart gives true.
bool InstallWizard::InstallTavrolix(bool format)
{
    const char* title = format ? "Format and Install Tavrolix" : "Install Tavrolix";
    for (WizardStep* step : std::initializer_list<WizardStep*> {hardwareCheck_.get(), selectDisk_.get(), partition_.get(),
                                                                package_.get(), install_.get(), bios_.get(), network_.get()}) {
        step->SetTitle(title);
    }
    // After SIGINT the step that runs finishes and the next does not start.
    const auto go = [](WizardStep& step) { return !Interrupted() && step.Run() && !Interrupted(); };
    // The chosen package is held open from its check on; it is let go when
    // the flow ends, so that nothing keeps the key in use.
    struct LetGo {
        InstallWizard& wizard;
        ~LetGo()
        {
            // The steps outlive this flow and share one package, so it is released only when all
            // three pointers are dropped. The destructor does this on every return.
            wizard.package_->package.reset();
            wizard.install_->package.reset();
            wizard.network_->package.reset();
        }
    } letGo {*this};
    if (!go(*hardwareCheck_) || !go(*selectDisk_)) {
        return false;
    }
    // Set in both modes, since the step still holds the request of an earlier action.
    partition_->SetFormatRequested(format);
    partition_->SetDisk(selectDisk_->GetDisk());
    // Nothing is erased yet while the package is chosen: Escape may leave.
    package_->escapeAllowed = true;
    package_->keyOnly = format;
    // On a disk that stays, the list marks the versions it already holds.
    package_->disk = format ? nullptr : selectDisk_->GetDisk();
    if (format) {
        // A format is asked for only once everything it and the installation
        // need from the key is known to be there: the package comes first.
        if (!go(*package_)) {
            return false;
        }
        const auto& chosen = package_->package->GetPackageVersion();
        partition_->SetPackageLabel(VersionLabel(chosen, start_->ShowRevisions()));
        // The plan is made inside Run(), so KeepsFatPartition() is asked when the check is called,
        // not now.
        partition_->formatCheck = [this] { return FormatProblem(package_->package.get(), partition_->KeepsFatPartition()); };
        // Not run through go(), which would turn a signal into a failure. If SIGINT comes while a
        // format runs to its end, partitioned stays true and the text below says "formatted", not
        // "partly formatted".
        const bool partitioned = !Interrupted() && partition_->Run();
        // Cleared before any return, so that a later installation without a format neither runs
        // this check nor names this package.
        partition_->formatCheck = nullptr;
        partition_->SetPackageLabel({});
        // True as soon as the format has begun, even if it then failed. It is noted before the
        // return below, because Start() needs it for the closing message.
        if (partition_->DiskWritten()) {
            formattedDisk_ = selectDisk_->GetDisk()->path;
            formattedText_ = FormattedWithoutInstallationText(formattedDisk_, !partitioned);
        }
        if (!partitioned || Interrupted()) {
            return false;
        }
    } else if (!go(*partition_) || !go(*package_)) {
        return false;
    }
    install_->package = package_->package;
    install_->disk = selectDisk_->GetDisk();
    network_->package = package_->package;
    network_->disk = selectDisk_->GetDisk();
    network_->doneMessage = "Installation is done, remove the USB key then press <ENTER>";
    install_->formatted = format;
    // Called directly for the same reason: an installation that finished although a signal came
    // still counts below, and the formatted flag is put back in either case.
    const bool installed = !Interrupted() && install_->Run();
    install_->formatted = false;
    // The note may come from an earlier action. If /dev/sda was formatted and its installation
    // failed, a later installation on /dev/sda clears the note, while one on /dev/sdb leaves it.
    if (installed && install_->disk->path == formattedDisk_) {
        formattedDisk_.clear();
    }
    if (!installed || Interrupted()) {
        return false;
    }
    // The result is not used: the network form follows whether or not the BIOS step succeeded.
    if (bios_->IsAvailable() && format) {
        bios_->installation = true;
        bios_->Run();
    }
    if (!go(*network_)) {
        return false;
    }
    return SystemTools::Reboot();
}

namespace {

// The one question before the server is switched off.
class ShutdownStep : public WizardStep {
public:
    ShutdownStep() : WizardStep("Shutdown", "") {}
    bool Run() override
    {
        CreateWindow();
        if (content_ != nullptr) {
            WriteWrapped(3, 3, "The server will be switched off. Continue? (y/n)");
            wrefresh(content_);
        }
        // Any answer but 'Y' counts as no, so the server goes off only on a clear yes.
        const bool yes = WaitForYesNo() == 'Y';
        InstallWizard::log(0, yes ? "Shutdown confirmed" : "Shutdown cancelled");
        DestroyWindow();
        return yes;
    }
};

} // namespace

bool InstallWizard::ConfirmShutdown()
{
    ShutdownStep step;
    return step.Run();
}

// Picks the disk, then a version on it, then makes that version active. The result of the last
// step decides whether Start() ends with 2 or shows the menu again.
bool InstallWizard::ChangeVersion()
{
    selectDisk_->SetTitle("Change active versions");
    versions_->SetTitle("Change active versions");
    if (!selectDisk_->Run()) {
        return false;
    }
    versions_->disk = selectDisk_->GetDisk();
    if (!versions_->Run()) {
        return false;
    }
    changeVersion_->disk = selectDisk_->GetDisk();
    changeVersion_->version = versions_->version;
    // The form of the version just made active, before the restart.
    changeVersion_->networkForm = [this] {
        // InstallTavrolix() uses the same network step with other values, so all of them are set
        // again here. There is no package in this flow, as the version is already on the disk.
        network_->SetTitle("Change active versions");
        network_->package = nullptr;
        network_->disk = selectDisk_->GetDisk();
        network_->doneMessage = "The network settings are saved, press <ENTER> to reboot";
        return network_->Run();
    };
    return changeVersion_->Run();
}

bool InstallWizard::RemoveVersion(bool allUnused)
{
    const char* title = allUnused ? "Delete all unused versions" : "Delete specific version";
    selectDisk_->SetTitle(title);
    versions_->SetTitle(title);
    removeVersion_->SetTitle(title);
    if (!selectDisk_->Run()) {
        return false;
    }
    removeVersion_->disk = selectDisk_->GetDisk();
    if (allUnused) {
        // Besides the title, this default version is all that tells the step to take every unused
        // version; it also replaces the one chosen in an earlier run.
        removeVersion_->version = InstallerLib::PackageVersion();
    } else {
        versions_->disk = selectDisk_->GetDisk();
        if (!versions_->Run()) {
            return false;
        }
        removeVersion_->version = versions_->version;
    }
    return removeVersion_->Run();
}

bool InstallWizard::ClearConfigurationLines()
{
    selectDisk_->SetTitle(configurationLines_->GetTitle());
    if (!selectDisk_->Run()) {
        return false;
    }
    configurationLines_->disk = selectDisk_->GetDisk();
    return configurationLines_->Run();
}

bool InstallWizard::ResetBios()
{
    bios_->SetTitle("Reset Bios");
    // InstallTavrolix() leaves this flag true after a format, so it has to be reset here.
    bios_->installation = false;
    if (!bios_->Run()) {
        return false;
    }
    // Start() does not use this result; the menu is shown again until the restart takes effect.
    return SystemTools::Reboot();
}

void InstallWizard::log(int level, const char* text)
{
    // Opened by the first line logged, which erases the log of the previous run.
    if (!_log) {
        _log = std::make_unique<std::fstream>("installer.log", std::ios::out | std::ios::trunc);
        // The nested call finds _log already set, skips this block and writes its line before the
        // one that opened the file.
        if (_log->is_open()) {
            // First line of every run.
            log(0, "Log created!");
        }
    }
    // A file that could not be opened is not tried again: _log stays set and lines are dropped
    // until CloseLog().
    if (!_log->is_open()) {
        return;
    }
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    *_log << stamp << "\t|\t" << level << "\t|\t" << (text ? text : "") << "\n";
    // Each line leaves the stream's buffer at once, so it is not lost if the program is killed.
    _log->flush();
}

bool InstallWizard::IsRunningFromUsbKey()
{
    const char* cmdline = SystemTools::GetKernelCommandLine();
    // 11 is the length of "BOOT_IMAGE=" and 9 that of "/Versions". "BOOT_IMAGE=/linux" means the
    // key and "BOOT_IMAGE=/Versions/a/linux" the disk. A command line that starts otherwise is
    // neither, so this is not the opposite of IsRunningFromDisk().
    return std::strncmp(cmdline, "BOOT_IMAGE=", 11) == 0 && std::strncmp(cmdline + 11, "/Versions", 9) != 0;
}

bool InstallWizard::IsRunningFromDisk()
{
    const char* cmdline = SystemTools::GetKernelCommandLine();
    return std::strncmp(cmdline, "BOOT_IMAGE=", 11) == 0 && std::strncmp(cmdline + 11, "/Versions", 9) == 0;
}

const char* InstallWizard::GetDataPath()
{
    // Anything not started from the disk falls back to the key. The final slash matters, as
    // callers append file names directly.
    return IsRunningFromDisk() ? "/mnt/APPS/const/maintenance/" : "/mnt/USB/data/";
}

const char* InstallWizard::GetExePath()
{
    return IsRunningFromDisk() ? "/mnt/SYS/Versions/current/apps/code/" : "/mnt/USB/";
}

const char* InstallWizard::GetDriversPath()
{
    // Asked of the kernel once and kept. If uname() fails the buffer stays empty, "" is returned
    // and the next call tries again.
    if (gDriversPath[0] == '\0') {
        utsname name {};
        if (uname(&name) == 0) {
            // A Linux release name has at most 64 characters; with the 20 fixed ones it fits the
            // buffer easily.
            std::snprintf(gDriversPath, sizeof gDriversPath, "/lib/modules/%s/extra/", name.release);
        }
    }
    return gDriversPath;
}

const char* InstallWizard::GetUcodeZoltPath()
{
    return IsRunningFromDisk() ? "/mnt/APPS/const/zolt/" : "/mnt/USB/data/zolt/";
}

} // namespace Qrv::Tavrolix::InstallerWizard
