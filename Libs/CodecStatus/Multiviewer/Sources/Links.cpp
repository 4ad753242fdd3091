/*
 * Two link-related records: LLDP port descriptions, and a configuration that ties four VLANs to
 * two links. Both offer the binary and text forms used elsewhere in the library. In CYondConfig
 * the link names are shared by pairs of VLANs while every VLAN has its own id, so setting a name
 * through one VLAN also changes what its partner returns. Setters ignore VLAN values outside the
 * four known ones.
 */
#include <Vp4z/Links.h>

#include <ZuqUtils/Serializer.h>

#include <istream>
#include <ostream>

namespace Vp4z {

bool CLLDPConfig::Port::operator==(const Port& o) const
{
    if (number1 != o.number1 || number2 != o.number2)
        return false;
    // The six texts are compared one by one after the cheaper number test.
    for (unsigned i = 0; i < 6; ++i)
        if (text[i] != o.text[i])
            return false;
    return true;
}

void CLLDPConfig::serialize(ZuqUtils::CSerializer& out) const
{
    for (const Port& p : port) {
        // Each port is written whole, numbers then texts, before the next one starts; deserialize
        // walks the ports in the same nesting.
        out.push(p.number1);
        out.push(p.number2);
        for (const std::string& t : p.text)
            out.push(t);
    }
}

void CLLDPConfig::deserialize(ZuqUtils::CSerializer& in)
{
    for (Port& p : port) {
        in.pop(p.number1);
        in.pop(p.number2);
        for (std::string& t : p.text)
            in.pop(t);
    }
}

std::ostream& operator<<(std::ostream& out, const CLLDPConfig& v)
{
    for (const auto& p : v.port) {
        out << p.number1 << ' ' << p.number2;
        for (const auto& t : p.text)
            out << ' ' << t;
        out << ' ';
    }
    return out;
}

std::istream& operator>>(std::istream& in, CLLDPConfig& v)
{
    // Collects all ports first, so that a text ending early does not replace only some of them.
    CLLDPConfig r;
    for (auto& p : r.port) {
        in >> p.number1 >> p.number2;
        for (auto& t : p.text)
            in >> t;
    }
    if (in)
        v = r;
    return in;
}

namespace {
// Even VLANs use link 0 and odd ones link 1. Any unknown value also maps to 0, so the result is a
// valid index in every case.
unsigned LinkOf(CYondConfig::Vlan vlan) { return vlan == CYondConfig::Vlan1 || vlan == CYondConfig::Vlan3 ? 1 : 0; }
bool Known(CYondConfig::Vlan vlan) { return vlan <= CYondConfig::Vlan3; }
} // namespace

// An unknown VLAN reads the name of link 0 instead of failing, since LinkOf falls back to it.
std::string CYondConfig::OutLink(Vlan vlan) const { return outLink[LinkOf(vlan)]; }
std::string CYondConfig::WzLink(Vlan vlan) const { return wzLink[LinkOf(vlan)]; }

void CYondConfig::OutLink(Vlan vlan, const std::string& name)
{
    // The check is needed because LinkOf would otherwise send an unknown VLAN to link 0 and
    // overwrite its name. Setting Vlan2 changes the name Vlan0 returns as well.
    if (Known(vlan))
        outLink[LinkOf(vlan)] = name;
}

void CYondConfig::WzLink(Vlan vlan, const std::string& name)
{
    if (Known(vlan))
        wzLink[LinkOf(vlan)] = name;
}

std::uint16_t CYondConfig::VlanId(Vlan vlan) const
{
    switch (vlan) {
    case Vlan0:
        return vlanId0;
    case Vlan1:
        return vlanId1;
    case Vlan2:
        return vlanId2;
    case Vlan3:
        return vlanId3;
    // For an unknown VLAN the id is 0, which a caller cannot tell from a stored 0.
    default:
        return 0;
    }
}

void CYondConfig::VlanId(Vlan vlan, std::uint16_t id)
{
    switch (vlan) {
    case Vlan0:
        vlanId0 = id;
        break;
    case Vlan1:
        vlanId1 = id;
        break;
    case Vlan2:
        vlanId2 = id;
        break;
    case Vlan3:
        vlanId3 = id;
        break;
    default:
        break;
    }
}

// The auxiliary value sits between the second and third VLAN ids. This is the record exchanged by
// the YondConfig command, so the ids must not be regrouped for tidiness.
void CYondConfig::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(enabled);
    out.push(address);
    out.push(port);
    out.push(outLink[0]);
    out.push(outLink[1]);
    out.push(wzLink[0]);
    out.push(wzLink[1]);
    out.push(vlanId0);
    out.push(vlanId1);
    out.push(auxValue);
    out.push(vlanId2);
    out.push(vlanId3);
}

void CYondConfig::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(enabled);
    in.pop(address);
    in.pop(port);
    in.pop(outLink[0]);
    in.pop(outLink[1]);
    in.pop(wzLink[0]);
    in.pop(wzLink[1]);
    in.pop(vlanId0);
    in.pop(vlanId1);
    in.pop(auxValue);
    in.pop(vlanId2);
    in.pop(vlanId3);
}

bool CYondConfig::operator==(const CYondConfig& o) const
{
    // Address and port take no part, just as they are absent from the text form: two
    // configurations differing only there compare equal.
    return enabled == o.enabled && outLink[0] == o.outLink[0] && outLink[1] == o.outLink[1] &&
           wzLink[0] == o.wzLink[0] && wzLink[1] == o.wzLink[1] && vlanId0 == o.vlanId0 && vlanId1 == o.vlanId1 &&
           auxValue == o.auxValue && vlanId2 == o.vlanId2 && vlanId3 == o.vlanId3;
}

std::ostream& operator<<(std::ostream& out, const CYondConfig& v)
{
    return out << v.enabled << ' ' << v.outLink[0] << ' ' << v.outLink[1] << ' ' << v.wzLink[0] << ' ' << v.wzLink[1]
               << ' ' << v.vlanId0 << ' ' << v.vlanId1 << ' ' << v.auxValue << ' ' << v.vlanId2 << ' ' << v.vlanId3
               << ' ';
}

std::istream& operator>>(std::istream& in, CYondConfig& v)
{
    CYondConfig r = v; // address and port are not part of the text form
    in >> r.enabled >> r.outLink[0] >> r.outLink[1] >> r.wzLink[0] >> r.wzLink[1] >> r.vlanId0 >> r.vlanId1 >>
        r.auxValue >> r.vlanId2 >> r.vlanId3;
    // On success the copy carries the parsed fields together with the address and port v already
    // had; on failure v is unchanged.
    if (in)
        v = r;
    return in;
}

} // namespace Vp4z
