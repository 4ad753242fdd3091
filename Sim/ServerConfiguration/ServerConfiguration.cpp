// The simulated Wz-Zub server: its store values, its hardware and the files
// a first start writes under the file root.
#include "Sim/ServerConfiguration.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "Core/System/Os/RootedPath.h"
#include "Dependencies/Features.h"
#include "Dependencies/SystemHardware.h"
#include "ParameterStore/Config.h"
#include "ReplacedFile.h"

namespace Sim::ServerFixtures {

namespace Hw = Qrv::Tavrolix::Hardware;

// The parameter is one block of 212 bytes, zero except for the type, stored little-endian at
// offset 4: type 2 makes bytes 4 to 7 read 02 00 00 00.
bool DetectCodecs(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Qrv::Tavrolix::Configuration::Data::StoreLe32(infos + 4, type);
    return s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos) == CFG_RC_OK;
}

// Apply sets these in the order listed, so moving an entry changes what is already set when it is
// checked.
Values WzZubServerValues()
{
    Values v{{CFG_PARAM_CHASSIS_TYPE, 16},
             {CFG_PARAM_NB_PHYSICAL_CODEC, 8},
             {CFG_PARAM_VIDEO_MODE, 2},
             {CFG_PARAM_NB_RECORDER, 6},
             {CFG_PARAM_NB_PLAYER, 6},
             {CFG_PARAM_BASE_CONFIG, 0},
             {CFG_PARAM_AUDIO_MONO_COUNT, 3},
             {CFG_PARAM_GLOBAL_LOOP_REC, 1},
             {CFG_PARAM_REC_AUTOSTART, 1},
             {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
             {CFG_PARAM_VIDEO_CODEC_CHOICE_1, 7},
             {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 100},
             {CFG_PARAM_HORIZONTAL_FILTER_1, 11},
             {CFG_PARAM_TIMELINE_MONO_PER_TRACK, 3},
             {CFG_PARAM_SWAP_AUDIO_MODE, 1},
             {CFG_PARAM_VIDEO_ASPECT_RATIO, 2},
             {CFG_PARAM_LOOP_BUTTON_BEHAVIOR, 0},
             {Member(CFG_PARAM_RS422_RESOURCE_1, 0), 1},
             {Member(CFG_PARAM_RS422_RESOURCE_1, 1), 1}};
    // Six rounds, to match the six recorders and six players set above. The disk use is 17 for
    // recorders 0 to 3 and 16 for 4 and 5.
    for (unsigned n = 0; n < 6; ++n) {
        v.emplace_back(Member(CFG_PARAM_PLAY_CTRL_1, n), 1);
        v.emplace_back(Member(CFG_PARAM_REC_CTRL_1, n), 1);
        v.emplace_back(Member(CFG_PARAM_REC_DISKUSE_1, n), n < 4 ? 17 : 16);
    }
    return v;
}

// Stops at the first value refused. The values set before it stay set, so after false the
// configuration is half filled and should be dropped.
bool Apply(CConfigControl& s, const Values& values)
{
    for (const auto& [id, value] : values)
        if (s.Set(id, value) != CFG_RC_OK)
            return false;
    return true;
}

bool MakeWzZubServer(CConfigControl& s) { return DetectCodecs(s, 2) && Apply(s, WzZubServerValues()); }

// The one description of the hardware: SeedServerFiles both writes it to the hardware file and
// builds the configuration on it, so the two agree on a first start.
Hw::ServerHardware WzZubHardware()
{
    using SH = Hw::ServerHardware;
    Hw::GV4::Slots modules;
    for (auto& slot : modules)
        slot = Hw::GV4::Module{Hw::GV4::Module::SDI_12G, true};
    // The arguments go by position and several neighbours are plain booleans or numbers, so two of
    // them swapped would still compile.
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ_ZUB, SH::REDUNDANT,
              Hw::MultiviewerBoard{1300, Hw::MultiviewerBoard::ZOLT_VP4}, true, true, false, SH::GBE_ZGN,
              std::make_shared<Hw::GV4>(Hw::GV4::SDI_12G, 2, std::move(modules), 0x400), SH::WM4, SH::USB, 171,
              true, SH::ZGN_10GB, SH::YQ4, SH::RAM_2GB, 4242, false);
}

// On false, offending names the parameter that stopped the work, or stays CFG_PARAM_NONE when the
// basic server values were already refused or a check failed without naming one.
bool MakeSimulatedServer(CConfigControl& s, CONFIGPARAM& offending)
{
    offending = CFG_PARAM_NONE;
    if (!MakeWzZubServer(s))
        return false;
    // Line 0 is the current line (its file "cfg00001.lin"); the recorders'
    // thumbnails are on.
    for (const auto& [id, value] : {std::pair{CFG_PARAM_LOADTABLE, 1u}, std::pair{CFG_PARAM_QRV_LINE, 0u},
                                    std::pair{CFG_PARAM_CTRL_WXN_ZUB, 1u}})
        if (s.Set(id, value) != CFG_RC_OK) {
            offending = id;
            return false;
        }
    // Values whose limits follow from the rest of the configuration take
    // their computed default (each reset can move a later limit, so a few
    // rounds may be needed; a value that keeps failing stops it).
    for (int round = 0; round < 64; ++round) {
        if (s.CheckConfig(offending) == CFG_RC_OK) {
            offending = CFG_PARAM_NONE;
            return true;
        }
        // With no parameter named there is nothing to reset. CFG_PARAM_LOADTABLE is not reset
        // either: that would give up the value 1 set above, so its failure ends the attempt.
        if (offending == CFG_PARAM_NONE || offending == CFG_PARAM_LOADTABLE || s.ResetParam(offending) != CFG_RC_OK)
            return false;
    }
    return false;
}

} // namespace Sim::ServerFixtures

namespace Sim {

namespace {

// Makes every folder of `directory` that is missing (0755).
bool MakeFolders(const std::string& directory)
{
    // Works from the top down: "/a/b" gives an empty path first, which is skipped, then "/a", then
    // "/a/b". A plain file in the place of a folder also answers EEXIST and is passed over here,
    // but the next mkdir below it fails. errno is left for the caller's message.
    std::string path;
    std::size_t from = 0;
    while (from <= directory.size()) {
        std::size_t const slash = directory.find('/', from);
        std::size_t const end = slash == std::string::npos ? directory.size() : slash;
        path = directory.substr(0, end);
        if (!path.empty() && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return true;
}

// lstat does not follow links, so a link counts as present even when its target is missing, and
// seeding leaves it alone. Any failure of the call counts as absent; a path that runs through a
// plain file then fails later, when its folder is made.
bool Exists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// Writes `bytes` to `path` whole: a temporary file beside it, flushed, then
// renamed over it. The error names the file and the reason.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    // A path without a slash has no folder to make and goes straight to the writing.
    std::size_t const slash = path.rfind('/');
    if (slash != std::string::npos && !MakeFolders(path.substr(0, slash))) {
        error = path + ": cannot create its folder (" + std::strerror(errno) + ")";
        return false;
    }
    QrvPlatform::ReplacedFile::Options options;
    options.temporarySuffix = ".seed";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile file(path, options);
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Paths are kept without the file root, which is known only at run time; SeedServerFiles adds it
// to each one.
struct TextFile {
    const char* path; // unrooted
    const char* text;
};

// The PC board's identity and sensors, as a Congatec board reports them;
// 45 °C is below every temperature alarm.
constexpr TextFile BoardFiles[] = {
    {"/sys/devices/virtual/dmi/id/board_vendor", "congatec\n"},
    {"/sys/devices/virtual/dmi/id/board_name", "conga-TS170\n"},
    {"/sys/devices/virtual/dmi/id/sys_vendor", "congatec\n"},
    {"/sys/devices/virtual/dmi/id/product_name", "WZ-Zub\n"},
    {"/sys/devices/virtual/dmi/id/bios_vendor", "congatec\n"},
    {"/sys/devices/virtual/dmi/id/bios_version", "BTS1R114\n"},
    {"/sys/class/hwmon/hwmon0/temp1_input", "45000\n"},
    {"/sys/class/hwmon/hwmon0/temp2_input", "45000\n"},
    {"/sys/class/hwmon/hwmon0/temp3_input", "45000\n"},
    {"/sys/class/hwmon/hwmon0/temp4_input", "45000\n"},
    {"/sys/class/hwmon/hwmon0/temp5_input", "45000\n"},
    {"/sys/class/hwmon/hwmon1/temp1_input", "40000\n"},
    {"/sys/class/hwmon/hwmon1/temp2_input", "40000\n"},
    // The PC's memory as the kernel reports it: 8 GiB, about a third in use.
    {"/proc/meminfo", "MemTotal:        8153812 kB\n"
                      "MemFree:         4218596 kB\n"
                      "MemAvailable:    5380516 kB\n"
                      "Buffers:          212468 kB\n"
                      "Cached:          1187324 kB\n"
                      "SwapTotal:       2097148 kB\n"
                      "SwapFree:        2097148 kB\n"},
    // 2 GiB of extended memory (in KiB) and a 2.4 GHz processor.
    {"/mnt/APPS/data/info.ini", "[System]\n"
                                "ExtendedMemory = 2097152\n"
                                "CPUClock = 2400.000\n"},
};

} // namespace

// Goes file by file and stops at the first failure, with ok left unset and the files written so
// far listed in written. Since files already there are skipped, a later call carries on with those
// still missing. An empty root gives 17 files: the hardware description, the 15 of BoardFiles and
// the configuration line.
SeedResult SeedServerFiles()
{
    SeedResult result;
    const char* root = std::getenv(Jvx::Os::RootVariable);
    if (root == nullptr || *root == '\0') {
        // Never the machine's own /sys and /mnt.
        result.error = "no file root (QRV_ROOT) to seed the simulated server under";
        return result;
    }
    // True means the file is in place, whether found or just written; only the latter is added to
    // written. On false the error is already set in result, so the callers below simply return.
    auto seed = [&](const char* unrooted, const std::string& bytes) {
        std::string const path = Jvx::Os::RootedPath(unrooted);
        if (Exists(path))
            return true;
        if (!WriteWhole(path, bytes, result.error))
            return false;
        result.written.push_back(path);
        return true;
    };

    // The hardware description first: the configuration is made on it.
    Qrv::Tavrolix::Hardware::ServerHardware const hardware = ServerFixtures::WzZubHardware();
    // The description is serialized to memory first, so that seed can write it in one piece like
    // the other files.
    std::ostringstream description;
    Qrv::Tavrolix::Hardware::ServerHardwareSerializer().Serialize(hardware, description);
    if (!seed(Qrv::Tavrolix::Configuration::System::SystemHardware::hardwareFilePath.c_str(), description.str()))
        return result;

    for (const TextFile& file : BoardFiles)
        if (!seed(file.path, file.text))
            return result;

    const char* const unrooted = "/mnt/APPS/data/setup/cfg00001.lin";
    std::string const path = Jvx::Os::RootedPath(unrooted);
    // This file does not go through seed because CConfig writes it itself. The configuration is
    // built only when the file is missing, and on the description made above, even if an older
    // hardware file was kept.
    if (!Exists(path)) {
        CConfig line(hardware, Qrv::Tavrolix::Configuration::Features());
        CONFIGPARAM offending = CFG_PARAM_NONE;
        char current[64] = {};
        // The second condition makes sure that the line number chosen in MakeSimulatedServer leads
        // to the very file saved below; otherwise the server would look for its current line under
        // another name.
        if (!ServerFixtures::MakeSimulatedServer(line, offending) ||
            std::strcmp(line.GetPath(current, sizeof current), unrooted) != 0) {
            result.error = path + ": the simulated server's configuration is refused (parameter " +
                           std::to_string(static_cast<unsigned>(offending)) + ")";
            return result;
        }
        // Save gets the unrooted path, while the check for the file and the making of its folder
        // use the rooted one.
        std::size_t const slash = path.rfind('/');
        if (!MakeFolders(path.substr(0, slash))) {
            result.error = path + ": cannot create its folder (" + std::strerror(errno) + ")";
            return result;
        }
        // The values were checked whole just above.
        CONFIGRETURNCODE const saved = line.Save(unrooted, false, true);
        if (saved != CFG_RC_OK) {
            result.error = path + ": not saved (code " + std::to_string(static_cast<int>(saved)) + ")";
            return result;
        }
        result.written.push_back(path);
    }
    // Reached only when each file was found or written.
    result.ok = true;
    return result;
}

} // namespace Sim
