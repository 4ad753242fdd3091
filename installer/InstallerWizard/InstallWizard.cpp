#include "InstallerWizard/InstallWizard.h"

#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>
#include <getopt.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

namespace Qrv::Tavrolix::InstallerWizard {

using Qrv::ZoltLinuxTools::SystemTools;

std::unique_ptr<std::fstream> InstallWizard::_log;

namespace {

char gDriversPath[256] = {};

} // namespace

InstallWizard::InstallWizard()
    : boardIdentity_(GetDriversPath(), GetUcodeZoltPath()), start_(std::make_unique<StartStep>())
{
    // The maintenance-tool list and the BIOS step come with their steps;
    // until then the menu offers neither entry.
    start_->SetMaintenanceTools(false);
    start_->SetBiosAvailable(false);
}

InstallWizard::~InstallWizard() = default;

WizardOptions InstallWizard::ParseOptions(int argc, char** argv)
{
    static const option longOptions[] = {
        {"maintenance", no_argument, nullptr, 'm'},   {"install", no_argument, nullptr, 'i'},
        {"timer", no_argument, nullptr, 't'},         {"show-revisions", no_argument, nullptr, 'r'},
        {"message", required_argument, nullptr, 'e'}, {nullptr, 0, nullptr, 0},
    };
    WizardOptions options;
    optind = 0; // a fresh scan, also when called more than once
    for (;;) {
        const int c = getopt_long(argc, argv, "mite:r", longOptions, nullptr);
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
        default:
            break; // getopt_long has printed its diagnostic
        }
    }
    return options;
}

void InstallWizard::ApplyOptions(const WizardOptions& options)
{
    if (options.maintenance.has_value()) {
        start_->SetMaintenance(*options.maintenance);
    }
    start_->SetCountdown(options.timer);
    start_->SetShowRevisions(options.showRevisions);
    start_->SetMessage(options.message.c_str());
}

void InstallWizard::ClearScreen()
{
    clear();
    refresh();
}

bool InstallWizard::NotBuilt(const char* what)
{
    log(3, (std::string(what) + ": not available in this build").c_str());
    return false;
}

int InstallWizard::Start()
{
    for (;;) {
        if (!start_->Run()) {
            return -1;
        }
        switch (start_->GetAction()) {
        case StartStep::Install:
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
            NotBuilt("Hardware maintenance");
            break;
        case StartStep::ResetBios:
            ResetBios();
            break;
        case StartStep::ExitToShell:
            ClearScreen();
            return 2;
        case StartStep::SupportContact:
            NotBuilt("Support contact");
            break;
        case StartStep::Licenses:
            NotBuilt("Licenses");
            break;
        case StartStep::Shutdown: {
            std::stringstream discard;
            SystemTools::ExecuteCommand({"halt"}, discard, true);
            break;
        }
        default:
            break;
        }
    }
}

bool InstallWizard::InstallTavrolix(bool format)
{
    return NotBuilt(format ? "Format and Install Tavrolix" : "Install Tavrolix");
}

bool InstallWizard::ChangeVersion()
{
    return NotBuilt("Change active versions");
}

bool InstallWizard::RemoveVersion(bool allUnused)
{
    return NotBuilt(allUnused ? "Delete all unused versions" : "Delete specific version");
}

bool InstallWizard::ClearConfigurationLines()
{
    return NotBuilt("Clear configuration lines");
}

bool InstallWizard::ResetBios()
{
    return NotBuilt("Reset Bios");
}

void InstallWizard::log(int level, const char* text)
{
    if (!_log) {
        _log = std::make_unique<std::fstream>("installer.log", std::ios::out | std::ios::trunc);
        if (_log->is_open()) {
            // First line of every run.
            log(0, "Log created!");
        }
    }
    if (!_log->is_open()) {
        return;
    }
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    *_log << stamp << "\t|\t" << level << "\t|\t" << (text ? text : "") << "\n";
    _log->flush();
}

bool InstallWizard::IsRunningFromUsbKey()
{
    const char* cmdline = SystemTools::GetKernelCommandLine();
    return std::strncmp(cmdline, "BOOT_IMAGE=", 11) == 0 && std::strncmp(cmdline + 11, "/Versions", 9) != 0;
}

bool InstallWizard::IsRunningFromDisk()
{
    const char* cmdline = SystemTools::GetKernelCommandLine();
    return std::strncmp(cmdline, "BOOT_IMAGE=", 11) == 0 && std::strncmp(cmdline + 11, "/Versions", 9) == 0;
}

const char* InstallWizard::GetDataPath()
{
    return IsRunningFromDisk() ? "/mnt/APPS/const/maintenance/" : "/mnt/USB/data/";
}

const char* InstallWizard::GetExePath()
{
    return IsRunningFromDisk() ? "/mnt/SYS/Versions/current/apps/code/" : "/mnt/USB/";
}

const char* InstallWizard::GetDriversPath()
{
    if (gDriversPath[0] == '\0') {
        utsname name {};
        if (uname(&name) == 0) {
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
