/*
 * Packs four address bytes into one 32-bit number and back, and maps chassis and multiviewer
 * enumerators to small numbers, with 0 for those not listed.
 */
#include "Dependencies/ServerHardware.h"

namespace Qrv::Tavrolix::Configuration::Helpers {

using Qrv::Tavrolix::Hardware::MultiviewerBoard;
using Qrv::Tavrolix::Hardware::ServerHardware;

std::uint32_t IpConverter::MakeIpAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    // The first byte lands in the lowest bits: 192, 168, 0, 1 gives 0x0100A8C0. Widening before
    // the shift matters, since a last byte of 128 or more would otherwise reach the sign bit of an
    // int.
    return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}

void IpConverter::SplitIpAddress(std::uint32_t address, unsigned char& a, unsigned char& b, unsigned char& c,
                                 unsigned char& d)
{
    // Each cast keeps just the low eight bits, which makes this the exact inverse of
    // MakeIpAddress.
    a = static_cast<unsigned char>(address);
    b = static_cast<unsigned char>(address >> 8);
    c = static_cast<unsigned char>(address >> 16);
    d = static_cast<unsigned char>(address >> 24);
}

std::uint32_t IpConverter::ConvertChassisHardwareToIp(ServerHardware::Chassis chassis)
{
    switch (chassis) {
    case ServerHardware::WZ_4K:
        return 1;
    case ServerHardware::JQ_4K:
        return 2;
    case ServerHardware::WZ_ZUB:
        return 3;
    case ServerHardware::JQ_ZUB:
        return 4;
    case ServerHardware::WZ_GO:
        return 5;
    default:
        return 0;
    }
}

std::uint32_t ConvertMultiviewerBoardToMutliviewerType(const ServerHardware& hardware)
{
    switch (hardware.GetMultiviewerBoard().type) {
    case MultiviewerBoard::ZOLT_QUAD_SPLIT:
        return 1;
    case MultiviewerBoard::ZOLT_VP4:
        return 2;
    default:
        return 0;
    }
}

} // namespace Qrv::Tavrolix::Configuration::Helpers
