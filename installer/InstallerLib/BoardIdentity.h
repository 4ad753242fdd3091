// The control-PC board, its kernel modules and identity, its BIOS settings,
// and the DOS files of the older system.
#pragma once

#include "InstallerLib/PackageVersion.h"
#include "ZoltLinuxTools/NetworkInterface.h"

#include <string>

namespace Qrv::Tavrolix::InstallerLib {

struct EepromInfo {
    std::string serialNumber;
    std::string chassisModel; // six characters, blank-padded

    // Chassis of the servers that run versions 14 and older (or unknown).
    bool IsTavrolix14AndLessCompatible() const;
};

// Loads the board's kernel modules, then reads the server's identity once
// for the whole process. The identity comes from a settings file
// (InstallerSettings::BoardIdentityFile) with the lines
//   serial=<serial number>
//   chassis=<chassis model>      (quotes keep trailing blanks: "JQ-4U ")
// A missing file means the identity is unknown.
class BoardIdentityReader {
public:
    BoardIdentityReader(std::string driversDirectory, std::string ucodeDirectory,
                        std::string identitySource = std::string());

    const EepromInfo* Read();
    bool LoadKernelModules();
    bool ReadInfos();

    // Forgets the shared state (tests only).
    static void ResetForTests();

private:
    std::string driversDirectory_;
    std::string ucodeDirectory_;
    std::string identitySource_;

    static bool kernelLoaded;
    static bool identityRead;
    static EepromInfo info;
};

class Bios {
public:
    static const char* const biosVendorPath; // "/sys/class/dmi/id/bios_vendor"
    static const char* const nvramPath;      // "/dev/nvram"

    static bool IsQp873();
    static bool IsWM4();
    static bool ReadCmos(const char* file);
    static bool WriteCmos(const char* file);
};

class MsDos {
public:
    // The directory holds COMMAND.COM, IO.SYS and MSDOS.SYS.
    static bool IsInstalled(const char* directory);
    // Writes the DOS network batch; false (and an empty file) on DHCP.
    static bool SaveNetworkDosConfiguration(const Qrv::ZoltLinuxTools::NetworkInterface& iface, const char* path);
};

// Writes "/mnt/DOS/preboot.bat" for a DOS version.
bool GenerateDosPreboot(const PackageVersion& version);

} // namespace Qrv::Tavrolix::InstallerLib
