/*
 * Parameter records for incoming and outgoing IP streams and the MAC addresses, each with a binary
 * form, a text form and a comparison. The binary form is what the command class sends and
 * receives, so the order and width of the pushes are a wire layout: a field added or moved must
 * change in the writer and the reader together. The text readers fill a temporary and copy it over
 * only after the whole record has parsed.
 */
#include <Vp4z/IpStreams.h>

#include <ZuqUtils/Serializer.h>

#include <istream>
#include <ostream>

namespace Vp4z {

// Returns 0 when the channel is accepted and 1 when it lies above Input1; a refused value leaves
// the old channel in place.
int CIpInStreamParams::InChannel(InId id)
{
    if (id > Input1)
        return 1;
    inChannel = id;
    return 0;
}

int CIpInStreamParams::SFP(Sfp s)
{
    // Only the two named ports are accepted. The result follows InChannel: 0 for stored, 1 for
    // refused and unchanged.
    if (s != Sfp1 && s != Sfp2)
        return 1;
    sfp = s;
    return 0;
}

void CIpInStreamParams::serialize(ZuqUtils::CSerializer& out) const
{
    // Both enums travel as 32-bit words whatever their size in memory; the remaining fields go out
    // in the width of their own type.
    out.push(static_cast<std::uint32_t>(inChannel));
    out.push(static_cast<std::uint32_t>(sfp));
    out.push(in3);
    out.push(in4);
    out.push(in5);
    out.push(in6);
    out.push(in7);
    out.push(in8);
    out.push(in9);
    out.push(in10);
    out.push(in11);
    out.push(in12);
}

void CIpInStreamParams::deserialize(ZuqUtils::CSerializer& in)
{
    // Locals match the 32-bit width that was pushed. The enums are cast directly from them and do
    // not pass through the checks in InChannel and SFP.
    std::uint32_t channel = 0, port = 0;
    in.pop(channel);
    inChannel = InId(channel);
    in.pop(port);
    sfp = Sfp(port);
    in.pop(in3);
    in.pop(in4);
    in.pop(in5);
    in.pop(in6);
    in.pop(in7);
    in.pop(in8);
    in.pop(in9);
    in.pop(in10);
    in.pop(in11);
    in.pop(in12);
}

bool CIpInStreamParams::operator==(const CIpInStreamParams& o) const
{
    return inChannel == o.inChannel && sfp == o.sfp && in3 == o.in3 && in4 == o.in4 && in5 == o.in5 && in6 == o.in6 &&
           in7 == o.in7 && in8 == o.in8 && in9 == o.in9 && in10 == o.in10 && in11 == o.in11 && in12 == o.in12;
}

std::ostream& operator<<(std::ostream& out, const CIpInStreamParams& v)
{
    return out << static_cast<std::uint32_t>(v.inChannel) << ' ' << static_cast<std::uint32_t>(v.sfp) << ' ' << v.in3
               << ' ' << v.in4 << ' ' << v.in5 << ' ' << v.in6 << ' ' << v.in7 << ' ' << v.in8 << ' ' << v.in9 << ' '
               << v.in10 << ' ' << v.in11 << ' ' << v.in12 << ' ';
}

std::istream& operator>>(std::istream& in, CIpInStreamParams& v)
{
    std::uint32_t channel = 0, port = 0;
    CIpInStreamParams r;
    in >> channel >> port >> r.in3 >> r.in4 >> r.in5 >> r.in6 >> r.in7 >> r.in8 >> r.in9 >> r.in10 >> r.in11 >> r.in12;
    // The stream state covers the whole chain of reads, so one bad field is enough to leave the
    // caller's record untouched.
    if (in) {
        r.inChannel = CIpInStreamParams::InId(channel);
        r.sfp = CIpInStreamParams::Sfp(port);
        v = r;
    }
    return in;
}

void CIpOutStreamParams::serialize(ZuqUtils::CSerializer& out) const
{
    // The index leads the binary record; a get request sends this same field alone to choose the
    // stream.
    out.push(index);
    out.push(out1);
    out.push(out2);
    out.push(out3);
    out.push(out4);
    out.push(out5);
    out.push(out6);
    out.push(out7);
    out.push(out8);
    out.push(out9);
    out.push(out10);
    out.push(out11);
    out.push(out12);
}

void CIpOutStreamParams::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(index);
    in.pop(out1);
    in.pop(out2);
    in.pop(out3);
    in.pop(out4);
    in.pop(out5);
    in.pop(out6);
    in.pop(out7);
    in.pop(out8);
    in.pop(out9);
    in.pop(out10);
    in.pop(out11);
    in.pop(out12);
}

bool CIpOutStreamParams::operator==(const CIpOutStreamParams& o) const
{
    return index == o.index && out1 == o.out1 && out2 == o.out2 && out3 == o.out3 && out4 == o.out4 &&
           out5 == o.out5 && out6 == o.out6 && out7 == o.out7 && out8 == o.out8 && out9 == o.out9 &&
           out10 == o.out10 && out11 == o.out11 && out12 == o.out12;
}

// out1 to out4 are written as single characters.
std::ostream& operator<<(std::ostream& out, const CIpOutStreamParams& v)
{
    // Here out1 comes before the index, unlike in the binary form. Without the casts, the four
    // fields could print as numbers, which the reader's single-character extraction would split
    // into digits.
    return out << static_cast<char>(v.out1) << ' ' << v.index << ' ' << static_cast<char>(v.out2) << ' '
               << static_cast<char>(v.out3) << ' ' << static_cast<char>(v.out4) << ' ' << v.out5 << ' ' << v.out6
               << ' ' << v.out7 << ' ' << v.out8 << ' ' << v.out9 << ' ' << v.out10 << ' ' << v.out11 << ' '
               << v.out12 << ' ';
}

std::istream& operator>>(std::istream& in, CIpOutStreamParams& v)
{
    CIpOutStreamParams r;
    // These fields are extracted as one character each, then stored as unsigned bytes so that
    // codes above 127 keep their bit pattern.
    char c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    in >> c1 >> r.index >> c2 >> c3 >> c4 >> r.out5 >> r.out6 >> r.out7 >> r.out8 >> r.out9 >> r.out10 >> r.out11 >>
        r.out12;
    if (in) {
        r.out1 = static_cast<std::uint8_t>(c1);
        r.out2 = static_cast<std::uint8_t>(c2);
        r.out3 = static_cast<std::uint8_t>(c3);
        r.out4 = static_cast<std::uint8_t>(c4);
        v = r;
    }
    return in;
}

void CMacAddrs::serialize(ZuqUtils::CSerializer& out) const
{
    for (unsigned i = 0; i < 2; ++i) {
        // The two address sets are interleaved: hps[0], sfp[0], hps[1], sfp[1]. The cast fixes the
        // pushed type, so that it matches the unsigned long long locals popped in deserialize.
        out.push(static_cast<unsigned long long>(hps[i]));
        out.push(static_cast<unsigned long long>(sfp[i]));
    }
}

void CMacAddrs::deserialize(ZuqUtils::CSerializer& in)
{
    for (unsigned i = 0; i < 2; ++i) {
        // The addresses are popped through locals of the exact type pushed, then converted to the
        // type of the members.
        unsigned long long h = 0, s = 0;
        in.pop(h);
        in.pop(s);
        hps[i] = h;
        sfp[i] = s;
    }
}

bool CMacAddrs::operator==(const CMacAddrs& o) const
{
    return hps[0] == o.hps[0] && hps[1] == o.hps[1] && sfp[0] == o.sfp[0] && sfp[1] == o.sfp[1];
}

std::ostream& operator<<(std::ostream& out, const CMacAddrs& v)
{
    // Uses the same interleaved order as the binary form; the addresses are plain numbers, not
    // colon-separated bytes.
    return out << v.hps[0] << ' ' << v.sfp[0] << ' ' << v.hps[1] << ' ' << v.sfp[1] << ' ';
}

std::istream& operator>>(std::istream& in, CMacAddrs& v)
{
    CMacAddrs r;
    if (in >> r.hps[0] >> r.sfp[0] >> r.hps[1] >> r.sfp[1])
        v = r;
    return in;
}

} // namespace Vp4z
