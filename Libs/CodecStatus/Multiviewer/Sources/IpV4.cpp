/*
 * IPv4 settings for the hps and sfp interfaces, plus a small options record. An address is a
 * 32-bit number with the first octet in the top byte, and is converted to and from dotted text.
 * CIpV4Config holds two parameter sets of each kind and builds its text form from theirs, but
 * writes its own binary layout, in which hps and sfp of the same index share one DHCP flag.
 * Conversions to and from the plain structs turn flags into 0 or 1.
 */
#include <Vp4z/IpV4.h>

#include <ZuqUtils/Serializer.h>

#include <cstdlib>
#include <ios>
#include <istream>
#include <ostream>

namespace Vp4z {

// Takes the octets from the top byte down: 0xC0A80001 becomes 192.168.0.1. The first needs no
// mask, since the shift leaves only 8 bits.
std::string CIpV4Param::makeStr(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

namespace {
std::uint32_t Byte(const std::string& number)
{
    // strtol stops at the first character that is not a digit; what it reads
    // is cut to 8 bits.
    return static_cast<std::uint32_t>(std::strtol(number.c_str(), nullptr, 10)) & 0xFFu;
}
} // namespace

std::uint32_t CIpV4Param::makeUint32(const std::string& text)
{
    std::uint32_t result = 0;
    const std::size_t last = text.rfind('.');
    if (last != std::string::npos) {
        std::size_t start = 0;
        unsigned shift = 24;
        // The numbers before the last dot fill bits 24-31, 16-23 and 8-15 in
        // turn; further ones have no place and are ignored.
        while (start <= last && shift >= 8) {
            // The search cannot fail, because start is not past the last dot. Once that dot is
            // consumed, start passes it and the loop ends.
            const std::size_t dot = text.find('.', start);
            result |= Byte(text.substr(start, dot - start)) << shift;
            start = dot + 1;
            shift -= 8;
        }
    }
    const std::string tail = last == std::string::npos ? text : text.substr(last + 1);
    if (!tail.empty())
        result |= Byte(tail);
    return result;
}

void CIpV4Param::Reset(bool dhcp_)
{
    dhcp = dhcp_;
    address = netmask = gateway = 0;
}

void CIpV4Param::value(const _STRUCT_IPV4_PARAMS& plain)
{
    dhcp = plain.dhcp != 0;
    address = plain.address;
    netmask = plain.netmask;
    gateway = plain.gateway;
}

_STRUCT_IPV4_PARAMS CIpV4Param::value() const { return {dhcp ? 1u : 0u, address, netmask, gateway}; }

void CIpV4Param::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(static_cast<std::uint32_t>(dhcp ? 1 : 0));
    out.push(address);
    out.push(netmask);
    out.push(gateway);
}

void CIpV4Param::deserialize(ZuqUtils::CSerializer& in)
{
    std::uint32_t flag = 0;
    in.pop(flag);
    dhcp = flag != 0;
    in.pop(address);
    in.pop(netmask);
    in.pop(gateway);
}

bool CIpV4Param::operator==(const CIpV4Param& o) const
{
    return dhcp == o.dhcp && address == o.address && netmask == o.netmask && gateway == o.gateway;
}

std::ostream& operator<<(std::ostream& out, const CIpV4Param& v)
{
    out << std::dec << (v.dhcp ? 1 : 0) << ' ' << std::hex << v.address << ' ' << v.netmask << ' ' << v.gateway << ' ';
    // The number base sticks to the stream, so it is put back to decimal or later output would
    // turn hexadecimal.
    return out << std::dec;
}

std::istream& operator>>(std::istream& in, CIpV4Param& v)
{
    unsigned flag = 0;
    CIpV4Param r;
    in >> std::dec >> flag >> std::hex >> r.address >> r.netmask >> r.gateway;
    in >> std::dec;
    // Checked only after the base is back to decimal; manipulators work on a failed stream too, so
    // a bad record does not leave it in hexadecimal.
    if (in) {
        r.dhcp = flag != 0;
        v = r;
    }
    return in;
}

void CIpV4Config::Reset(bool dhcp)
{
    for (unsigned i = 0; i < 2; ++i) {
        hps[i].Reset(dhcp);
        sfp[i].Reset(dhcp);
    }
}

bool CIpV4Config::SingleIp(unsigned i) const
{
    if (i >= 2)
        return false;
    // True when the sfp side uses DHCP, the hps side has no address, or natting is on; one of
    // these is enough. An index above 1 gives false.
    return sfp[i].dhcp || hps[i].address == 0 || natting;
}

void CIpV4Config::value(const _STRUCT_IP_GLOBAL_PARAMS& plain)
{
    flag = plain.flag != 0 ? 1 : 0;
    natting = plain.natting != 0;
    for (unsigned i = 0; i < 2; ++i) {
        sfp[i].value(plain.sfp[i]);
        hps[i].value(plain.hps[i]);
    }
}

_STRUCT_IP_GLOBAL_PARAMS CIpV4Config::value() const
{
    // Value-initialised so that anything not assigned below is zero rather than indeterminate.
    _STRUCT_IP_GLOBAL_PARAMS plain{};
    plain.flag = flag != 0 ? 1 : 0;
    plain.natting = natting ? 1 : 0;
    for (unsigned i = 0; i < 2; ++i) {
        plain.sfp[i] = sfp[i].value();
        plain.hps[i] = hps[i].value();
    }
    return plain;
}

// Layout: flag, one DHCP word per index, then address, netmask and gateway for hps[0], sfp[0],
// hps[1], sfp[1], and last natting. The DHCP word is 1 if either side of that index uses DHCP.
void CIpV4Config::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(flag);
    for (unsigned p = 0; p < 2; ++p)
        out.push(static_cast<std::uint32_t>(hps[p].dhcp || sfp[p].dhcp ? 1 : 0));
    for (unsigned p = 0; p < 2; ++p)
        for (const CIpV4Param* param : {&hps[p], &sfp[p]}) {
            out.push(param->address);
            out.push(param->netmask);
            out.push(param->gateway);
        }
    out.push(natting);
}

void CIpV4Config::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(flag);
    std::uint32_t dhcp[2] = {};
    in.pop(dhcp[0]);
    in.pop(dhcp[1]);
    for (unsigned p = 0; p < 2; ++p) {
        // One word serves both sides, so if only one had DHCP when written, both have it after
        // reading. The text form keeps the two flags apart.
        hps[p].dhcp = sfp[p].dhcp = dhcp[p] != 0;
        for (CIpV4Param* param : {&hps[p], &sfp[p]}) {
            in.pop(param->address);
            in.pop(param->netmask);
            in.pop(param->gateway);
        }
    }
    in.pop(natting);
}

bool CIpV4Config::operator==(const CIpV4Config& o) const
{
    return flag == o.flag && natting == o.natting && hps[0] == o.hps[0] && hps[1] == o.hps[1] && sfp[0] == o.sfp[0] &&
           sfp[1] == o.sfp[1];
}

std::ostream& operator<<(std::ostream& out, const CIpV4Config& v)
{
    out << v.flag << ' ' << (v.natting ? 1 : 0) << ' ';
    for (unsigned p = 0; p < 2; ++p)
        out << v.hps[p] << ' ' << v.sfp[p] << ' ';
    return out;
}

std::istream& operator>>(std::istream& in, CIpV4Config& v)
{
    // The nested readers also work on the temporary, so a failure in the last address still leaves
    // the caller's configuration whole.
    CIpV4Config r;
    unsigned natting = 0;
    in >> r.flag >> natting;
    for (unsigned p = 0; p < 2; ++p)
        in >> r.hps[p] >> r.sfp[p];
    if (in) {
        r.natting = natting != 0;
        v = r;
    }
    return in;
}

std::string CIpOptions::to_string(IpOutRef reference)
{
    switch (reference) {
    case FreeRun:
        return "Free Run";
    case Ptp:
        return "Ptp";
    // Unknown values, such as one cast from a received byte, give an empty string.
    default:
        return "";
    }
}

void CIpOptions::serialize(ZuqUtils::CSerializer& out) const
{
    // The reference takes a single byte here, not the 32-bit word other enums use, and deserialize
    // pops the same width.
    out.push(static_cast<std::uint8_t>(ipOutRef));
    out.push(option2);
}

void CIpOptions::deserialize(ZuqUtils::CSerializer& in)
{
    std::uint8_t reference = 0;
    in.pop(reference);
    in.pop(option2);
    ipOutRef = IpOutRef(reference);
}

// Both bytes as single characters.
std::ostream& operator<<(std::ostream& out, const CIpOptions& v)
{
    return out << static_cast<char>(v.ipOutRef) << ' ' << static_cast<char>(v.option2) << ' ';
}

std::istream& operator>>(std::istream& in, CIpOptions& v)
{
    char reference = 0, option = 0;
    if (in >> reference >> option) {
        v.ipOutRef = CIpOptions::IpOutRef(static_cast<std::uint8_t>(reference));
        v.option2 = static_cast<std::uint8_t>(option);
    }
    return in;
}

} // namespace Vp4z
