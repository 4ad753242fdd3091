// Fixed paths and site settings of the installer.
//
// Every absolute path the installer reads or writes by its fixed name
// ("/proc/cmdline", "/mnt/USB", "/dev/nvram", ...) goes through RootedPath,
// which prefixes the root named by the environment variable QRV_ROOT (unset
// or empty: the real path). The remaining settings are read from the
// environment once and can be replaced by a program or a test; they name
// real paths and are not prefixed with the root.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Qrv::ZoltLinuxTools {

// The path as the process must open it: QRV_ROOT prefixed to an absolute path.
std::string RootedPath(std::string_view path);

class InstallerSettings {
public:
    // Disks the installer may see. Empty: every device libparted finds.
    // Environment: QRV_INSTALLER_DEVICES, paths separated by ':'.
    static std::vector<std::string> DeviceAllowList();
    static void SetDeviceAllowList(std::vector<std::string> devices);
    static bool IsAllowListed(std::string_view path);
    // Splits a ':'-separated list, dropping empty items.
    static std::vector<std::string> ParseDeviceList(const std::string& text);

    // Directory of the syslinux COM32 modules copied to a boot partition.
    // Environment: QRV_SYSLINUX_MODULES; default "/usr/share/syslinux", or
    // Debian's "/usr/lib/syslinux/modules/bios" when only that one exists.
    static std::string SyslinuxModuleDirectory();
    static void SetSyslinuxModuleDirectory(std::string dir);

    // Boot code image of the master boot record.
    // Environment: QRV_SYSLINUX_MBR; default "/usr/share/syslinux/mbr.bin",
    // or Debian's "/usr/lib/syslinux/mbr/mbr.bin" when only that one exists.
    static std::string SyslinuxMbrImage();
    static void SetSyslinuxMbrImage(std::string path);

    // File that holds the server's identity (serial number and chassis model),
    // as the process opens it. Environment: QRV_BOARD_IDENTITY, a real path
    // (not under QRV_ROOT); unset or empty (or set to "" here): the fixed
    // path "/etc/qrv/board-identity" under QRV_ROOT.
    static std::string BoardIdentityFile();
    static void SetBoardIdentityFile(std::string path);

    // Wait after a partition table was written and the kernel informed,
    // so that udev can create the partition devices. Default 2000 ms.
    static int PartitionSettleMilliseconds();
    static void SetPartitionSettleMilliseconds(int ms);
};

} // namespace Qrv::ZoltLinuxTools
