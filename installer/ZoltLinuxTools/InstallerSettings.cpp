/*
 * Holds the installer's site settings in one process-wide Settings object behind one mutex. The
 * device and path getters fill their slot from the environment or a default on first use and
 * return copies from then on, while a setter can replace the slot at any time. RootedPath stands
 * apart: it takes no lock and reads QRV_ROOT again on each call.
 */
#include "ZoltLinuxTools/InstallerSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace Qrv::ZoltLinuxTools {

namespace {

// An optional without a value means not looked up yet; one that holds an empty list or string is
// settled and is not read from the environment again.
struct Settings {
    std::optional<std::vector<std::string>> devices;
    std::optional<std::string> moduleDir;
    std::optional<std::string> mbrImage;
    std::optional<std::string> identityFile;
    int settleMs = 2000;
};

std::mutex& SettingsMutex()
{
    static std::mutex m;
    return m;
}

Settings& TheSettings()
{
    static Settings s;
    return s;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The location the text names when it exists, otherwise Debian's one when
// that exists, otherwise the named one.
std::string FirstExisting(const std::string& named, const std::string& debian)
{
    if (Exists(named) || !Exists(debian)) {
        return named;
    }
    return debian;
}

// A path setting: the one set, else the environment's, else fallback(),
// kept from the first call on.
template <class Fallback>
std::string PathSetting(std::optional<std::string> Settings::*slot, const char* envName, Fallback fallback)
{
    // fallback() runs while the mutex is held, and std::mutex is not recursive, so a fallback must
    // not call a getter or setter of InstallerSettings.
    std::lock_guard lock(SettingsMutex());
    std::optional<std::string>& value = TheSettings().*slot;
    if (!value) {
        const std::string env = Env(envName);
        // An empty variable counts as unset. The result is kept, so a directory that appears after
        // the first call is not noticed.
        value = !env.empty() ? env : fallback();
    }
    return *value;
}

void SetPathSetting(std::optional<std::string> Settings::*slot, std::string path)
{
    std::lock_guard lock(SettingsMutex());
    TheSettings().*slot = std::move(path);
}

} // namespace

std::string RootedPath(std::string_view path)
{
    const char* root = std::getenv("QRV_ROOT");
    if (root == nullptr || *root == '\0' || path.empty() || path.front() != '/') {
        return std::string(path);
    }
    std::string r(root);
    // Trailing slashes go so that the join has a single one: "/tmp/r//" with "/etc/mtab" gives
    // "/tmp/r/etc/mtab". A root of slashes alone shrinks to "/", which means no prefix.
    while (r.size() > 1 && r.back() == '/') {
        r.pop_back();
    }
    if (r == "/") {
        return std::string(path);
    }
    return r + std::string(path);
}

std::vector<std::string> InstallerSettings::DeviceAllowList()
{
    std::lock_guard lock(SettingsMutex());
    auto& s = TheSettings();
    if (!s.devices) {
        s.devices = ParseDeviceList(Env("QRV_INSTALLER_DEVICES"));
    }
    return *s.devices;
}

std::vector<std::string> InstallerSettings::ParseDeviceList(const std::string& text)
{
    std::vector<std::string> list;
    size_t pos = 0;
    // After a final ':' pos equals the size; substr then yields an empty item, which is dropped.
    // "/dev/sda::/dev/sdb:" gives two items.
    while (pos <= text.size()) {
        const size_t next = text.find(':', pos);
        const std::string item = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!item.empty()) {
            list.push_back(item);
        }
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    return list;
}

void InstallerSettings::SetDeviceAllowList(std::vector<std::string> devices)
{
    std::lock_guard lock(SettingsMutex());
    TheSettings().devices = std::move(devices);
}

bool InstallerSettings::IsAllowListed(std::string_view path)
{
    // Compares the text exactly, without resolving links, and gives false when the list is empty.
    // DeviceAllowList locks the mutex itself, so it must not be held here.
    const auto list = DeviceAllowList();
    return std::find(list.begin(), list.end(), path) != list.end();
}

std::string InstallerSettings::SyslinuxModuleDirectory()
{
    return PathSetting(&Settings::moduleDir, "QRV_SYSLINUX_MODULES",
                       [] { return FirstExisting("/usr/share/syslinux", "/usr/lib/syslinux/modules/bios"); });
}

void InstallerSettings::SetSyslinuxModuleDirectory(std::string dir)
{
    SetPathSetting(&Settings::moduleDir, std::move(dir));
}

std::string InstallerSettings::SyslinuxMbrImage()
{
    return PathSetting(&Settings::mbrImage, "QRV_SYSLINUX_MBR",
                       [] { return FirstExisting("/usr/share/syslinux/mbr.bin", "/usr/lib/syslinux/mbr/mbr.bin"); });
}

void InstallerSettings::SetSyslinuxMbrImage(std::string path)
{
    SetPathSetting(&Settings::mbrImage, std::move(path));
}

std::string InstallerSettings::BoardIdentityFile()
{
    // A set value names the file as it stands, like every other setting;
    // the default is a fixed path of the machine, so it lies under the root.
    const std::string value = PathSetting(&Settings::identityFile, "QRV_BOARD_IDENTITY", [] { return std::string(); });
    // The empty value is what PathSetting keeps, so the default is worked out per call and follows
    // a changed QRV_ROOT.
    return value.empty() ? RootedPath("/etc/qrv/board-identity") : value;
}

void InstallerSettings::SetBoardIdentityFile(std::string path)
{
    SetPathSetting(&Settings::identityFile, std::move(path));
}

int InstallerSettings::PartitionSettleMilliseconds()
{
    std::lock_guard lock(SettingsMutex());
    return TheSettings().settleMs;
}

void InstallerSettings::SetPartitionSettleMilliseconds(int ms)
{
    std::lock_guard lock(SettingsMutex());
    // A negative wait is stored as 0, so readers get no value below zero.
    TheSettings().settleMs = ms < 0 ? 0 : ms;
}

} // namespace Qrv::ZoltLinuxTools
