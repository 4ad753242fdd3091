// Random text as a hardware description document, then its edition: the
// reader must never throw and always yield a complete description.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Dependencies/SystemHardware.h"

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Hardware;

namespace {

// Its tables are built once; reads and writes leave it as it is.
const ServerHardwareSerializer& Serializer()
{
    // A function-local static is built on the first call, so the inputs that follow do not pay for
    // it again.
    static const ServerHardwareSerializer serializer;
    return serializer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const text(reinterpret_cast<const char*>(data), size);
    ServerHardwareSerializer const& serializer = Serializer();
    ServerHardware const hardware = serializer.Deserialize(text);
    std::string const edition = Edition(hardware).ToString();
    // An edition always has some text, "NA" at the least, so an empty string here means the reader
    // or the formatting broke its promise. The trap stops the run and lets the fuzzer keep the
    // input.
    if (edition.empty() || hardware.Revision().empty())
        __builtin_trap();
    // Once written and read, a description writes and reads back unchanged.
    std::string const once = serializer.Serialize(serializer.Deserialize(serializer.Serialize(hardware, false)), false);
    ServerHardware const again = serializer.Deserialize(once);
    // The first round trips may still normalise the input; from then on the text must stay the
    // same. The revision read back must also equal the edition computed from the same hardware.
    if (serializer.Serialize(again, false) != once || again.Revision() != Edition(again).ToString())
        __builtin_trap();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    using SH = ServerHardware;
    const ServerHardwareSerializer& serializer = Serializer();
    seeds.Add("factory", serializer.Serialize(SH(), false));
    // Filling slots 0, 3 and 7 leaves gaps, so the seed holds both occupied and empty slots.
    GV4::Slots slots;
    slots[0] = GV4::Module{GV4::Module::SDI_12G, false};
    slots[3] = GV4::Module{GV4::Module::SDI_3G, true};
    slots[7] = GV4::Module{GV4::Module::XIP, true};
    // KJ4 with YQ4 and no ZOLT_VP4 leads to the choice between 6.20 and 6.30, and WM4 as PC board
    // gives 6.30.
    const SH gv4(SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL8, SH::KJ4, SH::JQ_ZUB, SH::NOT_REDUNDANT,
                 MultiviewerBoard{1300, MultiviewerBoard::ZOLT_QUAD_SPLIT}, true, true, true, SH::GBE_LANKOR,
                 std::make_shared<GV4>(GV4::SDI_12G, 3, std::move(slots), 4242), SH::WM4, SH::PS2, 167, false,
                 SH::ZGN_1GB, SH::YQ4, SH::RAM_2GB, 987654u, false);
    seeds.Add("gv4-styled", serializer.Serialize(gv4, true));
    seeds.Add("gv4-compact", serializer.Serialize(gv4, false));
    // This one avoids the GV4 branch and passes the QP870, PS2 and GBE_KJ3 tests; its KJ3P
    // controller then leaves the choice to the internal LAN cabling.
    const SH dorv(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ3_6U, SH::REDUNDANT,
                  MultiviewerBoard{7, MultiviewerBoard::ZOLT_VP4}, false, false, false, SH::GBE_ZGN,
                  std::make_shared<DORV>(), SH::QP873, SH::USB, 3, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 12u,
                  true);
    seeds.Add("dorv", serializer.Serialize(dorv, false));
    // Well-formed JSON with values of unexpected kinds gets past the syntax check and exercises
    // the handling of each member.
    seeds.Add("wrong-types", "{\"SerialNumber\": \"five\", \"Chassis\": 3, \"VideoBoard\": [], \"PSU\": null}");
}
