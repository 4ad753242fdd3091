#pragma once
// The simulated server's configuration: the store values of a real Wz-Zub
// server that every configuration rule accepts, its hardware description,
// and the first-start seed that writes, under the file root, every file the
// server reads at start (its configuration line, the hardware description,
// the DMI and hwmon texts of the PC board and "info.ini"). The store's tests,
// benchmarks and fuzz targets and the simulated main job share these.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Dependencies/ServerHardware.h"
#include "ParameterStore/ConfigControl.h"

namespace Sim::ServerFixtures {

using Values = std::vector<std::pair<CONFIGPARAM, unsigned>>;

// The n-th member of a numbered family of parameters (first + n).
inline CONFIGPARAM Member(CONFIGPARAM first, unsigned n)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(first) + n);
}

// Writes the codec generation the boards report (1 Gv3, 2 Gv4); false when
// the store refuses it.
bool DetectCodecs(CConfigControl& s, std::uint32_t type);

// A Wz-Zub server with eight Gv4 codecs in 1080i: six recorders and six
// players in a Pyv base configuration, every channel on the remotes of
// ports 1 and 2, intra recording at 100 Mb/s, eight audio tracks, the disk
// shared evenly between the recorders, loop recording and record
// autostart on.
Values WzZubServerValues();

// Writes the values in order; false when the store refuses one.
bool Apply(CConfigControl& s, const Values& values);

// The codecs detected, then the Wz-Zub values.
bool MakeWzZubServer(CConfigControl& s);

// The hardware the Wz-Zub server is made of: the Kj3p controller board,
// eight 12G-SDI Gv4 codec modules, a VP4 multiviewer, the Yq4 storage unit
// (storage kind 2) and redundant power supplies.
Qrv::Tavrolix::Hardware::ServerHardware WzZubHardware();

// The configuration the simulated server starts on: the Wz-Zub server on
// a store that knows its hardware, line 0 as the current line
// (CFG_PARAM_QRV_LINE 0), the saved tables loaded at start
// (CFG_PARAM_LOADTABLE 1), and every value whose limits depend on the rest
// of the configuration at its computed default, so the whole check gives
// 0. False, with the parameter in `offending`, when a value is refused or
// the check still fails.
bool MakeSimulatedServer(CConfigControl& s, CONFIGPARAM& offending);

} // namespace Sim::ServerFixtures

namespace Sim {

// What a first start wrote.
struct SeedResult {
    bool ok = false;
    std::string error;                // the file and the reason, when !ok
    std::vector<std::string> written; // rooted paths of the files written now
};

// Writes, under the file root (QRV_ROOT, which must be set), every file of
// the simulated server that is not there yet: the configuration line of
// MakeSimulatedServer as the current line ("/mnt/APPS/data/setup/
// cfg00001.lin"), its hardware description ("/tmp/hardware"), the PC
// board's DMI texts ("/sys/devices/virtual/dmi/id/..."), its temperature
// sensors ("/sys/class/hwmon/hwmon0|1/temp*_input") and
// "/mnt/APPS/data/info.ini". A file that is there is never rewritten, so a
// second start keeps what the operator saved. Each file is written whole
// (temporary file, flush, rename). Runs before anything reads the hardware
// description or the configuration.
SeedResult SeedServerFiles();

} // namespace Sim
