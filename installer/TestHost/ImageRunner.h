// A command runner for tests of whole installer flows on disk image files.
// Every action is written to a journal. The disk tools really act, but
// only on the allow-listed image files: a partition "<image>N" is
// formatted by running the real tool on a copy of its sectors, which is
// written back into the image; syslinux works on the image at the
// partition's offset. Mounts only change the mount table below the file
// root (QRV_ROOT), the mount point staying a plain directory. The install
// script, "unzip", "ln", "rm" and "chattr" run for real (with the file they
// are given, and their end told); any argument under /dev is refused, and
// the restart is only written down.
#pragma once

#include "ZoltLinuxTools/SystemRunner.h"

#include <mutex>
#include <string>

namespace InstallerTest {

class ImageRunner : public Qrv::ZoltLinuxTools::SystemRunner {
public:
    explicit ImageRunner(std::string journal);

    bool Run(const Qrv::ZoltLinuxTools::CommandLine& argv, std::ostream& out, bool asRoot) override;
    bool RunProgram(const Qrv::ZoltLinuxTools::CommandLine& argv, std::ostream& out, bool asRoot, int file,
                    Qrv::ZoltLinuxTools::ProgramEnd& end) override;
    int Start(const Qrv::ZoltLinuxTools::CommandLine& argv, bool asRoot) override;
    int Mount(const std::string& source, const std::string& target, const std::string& type,
              unsigned long flags) override;
    int Umount(const std::string& target) override;
    bool Reboot() override;

private:
    void Write(const std::string& line);
    bool Format(const Qrv::ZoltLinuxTools::CommandLine& argv, std::ostream& out);
    bool Syslinux(const Qrv::ZoltLinuxTools::CommandLine& argv, std::ostream& out);
    // The image and partition number of a partition device; false when it
    // is not a partition of an allow-listed image.
    static bool SplitDevice(const std::string& device, std::string& image, int& number);

    std::string journal_;
    std::mutex mutex_;
};

} // namespace InstallerTest
