// syslinux on the boot partition: boot sectors, boot files, the boot
// loader installers and the default entry.
#pragma once

#include <iosfwd>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

class BootLoader {
public:
    // The COM32 modules copied into the boot directory, in copy order.
    static const char* const Modules[11];

    // Saves the first 512 bytes of a disk device into a file.
    static bool BackupMbr(const char* device, const char* file);
    // Writes the first 440 bytes of the image (the boot code) to the device,
    // leaving the disk signature and the partition table alone.
    static bool InstallMbr(const char* device, const char* image);
    static bool CopySyslinuxFiles(const char* moduleDirectory, const char* mountPoint, const char* bootDirectory,
                                  const char* configFile, const char* imageFile);
    static bool InstallSyslinux(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                const char* configFile, const char* imageFile, std::ostream& out);
    static bool InstallExtlinux(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                const char* configFile, const char* imageFile, std::ostream& out);
    static bool BootOnceSyslinux(const char* diskPath, int number, const char* bootDirectory, const char* label,
                                 std::ostream& out);
    // Makes `label` the menu's default entry and the entry of the next
    // boot. Where the installed syslinux does not take --menu-save and
    // --once (Debian's: "not yet implemented"), the default line of the
    // boot menu file is written instead, the partition mounted on
    // `mountPoint` meanwhile.
    static bool ChangeDefaultBootEntry(const char* diskPath, int number, const char* mountPoint,
                                       const char* bootDirectory, const char* label, std::ostream& out);
    // The boot menu file "syslinux.cfg" of the boot directory, with its
    // DEFAULT line naming `label` (added first when it has none), replaced
    // whole.
    static bool WriteMenuDefault(const char* diskPath, int number, const char* mountPoint, const char* bootDirectory,
                                 const char* label, std::ostream& out);
    // The menu text with its DEFAULT line naming `label`.
    static std::string MenuWithDefault(const std::string& menu, const std::string& label);
};

} // namespace Qrv::Tavrolix::InstallerLib
