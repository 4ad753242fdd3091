/*
 * Recognises the board by its BIOS vendor string, loads the matching kernel modules, reads the
 * server's serial number and chassis model, and writes batch files for DOS.
 * BoardIdentityReader::Read() ties the first steps together: the Bios checks choose the modules,
 * and the identity file is parsed only once loading has reported success. Flags and identity are
 * static, so all readers in the process share them. The CMOS, MsDos and preboot functions keep no
 * state.
 */
#include "InstallerLib/BoardIdentity.h"

#include "InstallerLib/InstallPackage.h"
#include "ZoltLinuxTools/SafeFile.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Qrv::Tavrolix::InstallerLib {

using Qrv::ZoltLinuxTools::ReplaceFile;


using Qrv::ZoltLinuxTools::RootedPath;

bool BoardIdentityReader::kernelLoaded = false;
bool BoardIdentityReader::identityRead = false;
EepromInfo BoardIdentityReader::info;

const char* const Bios::biosVendorPath = "/sys/class/dmi/id/bios_vendor";
const char* const Bios::nvramPath = "/dev/nvram";

namespace {

// A carriage return counts as blank, because std::getline removes only the newline and a CRLF file
// would otherwise leave one at the end of each value.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Has to run after Trim, so that blanks inside the quotes survive. The size check keeps a lone
// quote from counting as both ends.
std::string Unquote(std::string v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

} // namespace

bool EepromInfo::IsTavrolix14AndLessCompatible() const
{
    // Each entry has exactly six characters, because the comparison below is exact and ReadInfos
    // pads shorter models; an entry without its trailing blank would never match.
    static const std::array<const char*, 9> kOlder = {"JQ-4U ", "JQ-5U ", "WZnano", "WZ3-4U", "WZ3-6U",
                                                      "JQ-6U ", "JQnano", "JQ3-6U", "JQ3-4U"};
    if (chassisModel.empty()) {
        return true;
    }
    for (const char* c : kOlder) {
        if (chassisModel == c) {
            return true;
        }
    }
    return false;
}

BoardIdentityReader::BoardIdentityReader(std::string driversDirectory, std::string ucodeDirectory,
                                         std::string identitySource)
    : driversDirectory_(std::move(driversDirectory)),
      ucodeDirectory_(std::move(ucodeDirectory)),
      identitySource_(std::move(identitySource))
{
}

// A step that fails is tried again on the next call; one that succeeded is not repeated until
// ResetForTests, not even for a reader with other directories. The result is never null: while the
// identity is unknown its strings are empty, which IsTavrolix14AndLessCompatible takes as an older
// chassis.
const EepromInfo* BoardIdentityReader::Read()
{
    if (!kernelLoaded) {
        kernelLoaded = LoadKernelModules();
    }
    if (kernelLoaded && !identityRead) {
        identityRead = ReadInfos();
    }
    return &info;
}

// True means that the board was recognised and its insmod commands were issued; their results are
// not part of it. The drivers directory is joined to the file name directly, so it must end with a
// slash.
bool BoardIdentityReader::LoadKernelModules()
{
    using Qrv::ZoltLinuxTools::SystemTools;
    std::stringstream discard;
    if (Bios::IsQp873()) {
        SystemTools::ExecuteCommand(
            {"insmod", driversDirectory_ + "kmd_timecode.ko", "ucodeZoltPath=" + ucodeDirectory_}, discard, true);
        SystemTools::ExecuteCommand({"insmod", driversDirectory_ + "kmd_comram.ko"}, discard, true);
        return true;
    }
    if (Bios::IsWM4()) {
        SystemTools::ExecuteCommand({"insmod", driversDirectory_ + "wm4pciedrv.ko"}, discard, true);
        return true;
    }
    return false;
}

bool BoardIdentityReader::ReadInfos()
{
    // A source given to the reader is a fixed path of the machine; the
    // setting already names the file to open.
    const std::string source = identitySource_.empty() ? Qrv::ZoltLinuxTools::InstallerSettings::BoardIdentityFile()
                                                       : RootedPath(identitySource_);
    std::ifstream in(source);
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Unquote(Trim(line.substr(eq + 1)));
        if (key == "serial") {
            info.serialNumber = value;
        } else if (key == "chassis") {
            std::string chassis = value;
            // An unquoted `chassis=JQ-4U` arrives with five characters and gets 6 - 5 = 1 blank,
            // the same value as the quoted form. An empty value stays empty, which keeps the
            // chassis unknown.
            if (!chassis.empty() && chassis.size() < 6) {
                chassis.append(6 - chassis.size(), ' ');
            }
            info.chassisModel = chassis;
        }
    }
    return true;
}

void BoardIdentityReader::ResetForTests()
{
    kernelLoaded = false;
    identityRead = false;
    info = EepromInfo {};
}

bool Bios::IsQp873()
{
    std::ifstream in(RootedPath(biosVendorPath), std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.rfind("Phoenix Technologies", 0) == 0;
}

// Any machine with a readable vendor file that is not a Qp873 counts as WM4. Without that file
// both checks are false and LoadKernelModules loads nothing.
bool Bios::IsWM4()
{
    std::ifstream in(RootedPath(biosVendorPath));
    return in.is_open() && !IsQp873();
}

bool Bios::ReadCmos(const char* file)
{
    return Qrv::ZoltLinuxTools::DiskTools::CopyFile(RootedPath(nvramPath).c_str(), file);
}

bool Bios::WriteCmos(const char* file)
{
    if (!IsQp873()) {
        return false;
    }
    return Qrv::ZoltLinuxTools::DiskTools::CopyFile(file, RootedPath(nvramPath).c_str());
}

bool MsDos::IsInstalled(const char* directory)
{
    using Qrv::ZoltLinuxTools::DiskDiagnostics;
    const std::string dir = directory ? directory : "";
    for (const char* f : {"/COMMAND.COM", "/IO.SYS", "/MSDOS.SYS"}) {
        if (!DiskDiagnostics::IsFile((dir + f).c_str())) {
            return false;
        }
    }
    return true;
}

bool MsDos::SaveNetworkDosConfiguration(const Qrv::ZoltLinuxTools::NetworkInterface& iface, const char* path)
{
    if (path == nullptr) {
        return false;
    }
    // Emptying the file drops the settings of an earlier static address. A false result can thus
    // mean DHCP as well as a failed write.
    if (iface.method == "dhcp") {
        ReplaceFile(path, "");
        return false;
    }
    const std::string content = "set NET_IP=" + iface.address + "\r\n" + "set NET_MASK=" + iface.netmask + "\r\n" +
                                "set NET_GATEWAY=" + iface.gateway + "\r\n";
    return ReplaceFile(path, content);
}

bool GenerateDosPreboot(const PackageVersion& version)
{
    const std::string path = RootedPath(std::string(InstallPackage::DosMountPoint) + "/preboot.bat");
    static const char* const crlf = "\r\n";
    std::string c;
    c += std::string("path=C:\\;C:\\DOS;C:\\UTILS") + crlf;
    c += crlf;
    c += std::string("cls") + crlf;
    // SOURCE_DRIVE must be set before the call below, whose path is built from it. CALL returns to
    // this batch, so the message and the reset still follow. Lines end in CRLF, as DOS expects.
    c += std::string("set SOURCE_DRIVE=c:\\versions\\") + version.GetDosVersion() + crlf;
    c += std::string("set DESTINATION_DRIVE=c:") + crlf;
    c += std::string("set CURRENT_OS_TYPE=WCE") + crlf;
    c += std::string("set INSTALL_ADDONS=YES") + crlf;
    c += crlf;
    c += std::string("call %SOURCE_DRIVE%\\SCRIPTS\\REINSTAL.BAT") + crlf;
    c += std::string("echo.") + crlf;
    c += std::string("echo System updated.") + crlf;
    c += std::string("seconds 1") + crlf;
    c += std::string("reset") + crlf;
    return ReplaceFile(path, c);
}

} // namespace Qrv::Tavrolix::InstallerLib
