/*
 * Status and timing records read from the multiviewer: seamless switching per input, FPGA
 * configuration words, receive-reset timings and raw per-port IP status. All share one pattern, a
 * binary form with fixed field order and a text form whose reader changes the target only if
 * everything parsed. The FPGA words are also decoded into yes/no features, and the timing record
 * keeps a mask of the entries that were set.
 */
#include <Vp4z/Status.h>

#include <ZuqUtils/Serializer.h>

#include <cstring>
#include <istream>
#include <ostream>

namespace Vp4z {

std::string CSeamlessStatus::CurrentStreamName(std::uint32_t stream)
{
    switch (stream) {
    case 0:
        return "none";
    case 1:
        return "primary";
    case 2:
        return "secondary";
    // Values above 2 have no name and give an empty string, distinct from the "none" of stream 0.
    default:
        return "";
    }
}

void CSeamlessStatus::serialize(ZuqUtils::CSerializer& out) const
{
    // The three values of one input stay together, so the layout is input by input and not array
    // by array.
    for (unsigned i = 0; i < Inputs; ++i) {
        out.push(info[i]);
        out.push(videoPresence[i]);
        out.push(currentStream[i]);
    }
}

void CSeamlessStatus::deserialize(ZuqUtils::CSerializer& in)
{
    for (unsigned i = 0; i < Inputs; ++i) {
        in.pop(info[i]);
        in.pop(videoPresence[i]);
        in.pop(currentStream[i]);
    }
}

bool CSeamlessStatus::operator==(const CSeamlessStatus& other) const
{
    for (unsigned i = 0; i < Inputs; ++i)
        if (info[i] != other.info[i] || videoPresence[i] != other.videoPresence[i] ||
            currentStream[i] != other.currentStream[i])
            return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const CSeamlessStatus& value)
{
    for (unsigned i = 0; i < CSeamlessStatus::Inputs; ++i)
        out << value.info[i] << ' ' << value.videoPresence[i] << ' ' << value.currentStream[i] << ' ';
    return out;
}

std::istream& operator>>(std::istream& in, CSeamlessStatus& value)
{
    // Fresh storage for all inputs, so that a failure at a later one discards the earlier ones
    // too.
    CSeamlessStatus read;
    for (unsigned i = 0; i < CSeamlessStatus::Inputs; ++i)
        in >> read.info[i] >> read.videoPresence[i] >> read.currentStream[i];
    if (in)
        value = read;
    return in;
}

bool CFpgaConfigWords::FpgaFeature(FpgaFeature_t feature) const
{
    switch (feature) {
    case Feature0:
        // Compares the whole field in bits 4-7, not one bit: 0x10 passes, while 0x30 fails
        // although bit 4 is set.
        return (word0 & 0xF0u) == 0x10u;
    case Feature1:
        // Present whatever the two words contain.
        return true;
    case Feature2:
    case Feature3:
        // Both features depend on the same bit 4 of the second word, so they are reported
        // together.
        return (word1 & 0x10u) != 0;
    default:
        return false;
    }
}

void CFpgaConfigWords::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(word0);
    out.push(word1);
}

void CFpgaConfigWords::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(word0);
    in.pop(word1);
}

std::ostream& operator<<(std::ostream& out, const CFpgaConfigWords& value)
{
    return out << value.word0 << ' ' << value.word1 << ' ';
}

std::istream& operator>>(std::istream& in, CFpgaConfigWords& value)
{
    std::uint32_t w0 = 0, w1 = 0;
    if (in >> w0 >> w1) {
        value.word0 = w0;
        value.word1 = w1;
    }
    return in;
}

// Stores a timing and marks it in the mask; standard 3 sets bit 3, adding 8. The mask is what
// tells a timing deliberately set to 0 from one never set. Values outside the table are ignored.
void CIpInResetTiming::Set(IpRxResetStd standard, std::uint32_t value)
{
    if (standard >= Standards)
        return;
    timing[standard] = value;
    mask |= 1u << standard;
}

void CIpInResetTiming::Reset()
{
    // Mask and values are cleared together, so that no old timing remains behind a cleared bit.
    mask = 0;
    for (auto& t : timing)
        t = 0;
}

void CIpInResetTiming::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(mask);
    for (auto t : timing)
        out.push(t);
}

void CIpInResetTiming::deserialize(ZuqUtils::CSerializer& in)
{
    // The mask comes from the data, not from which timings are non-zero.
    in.pop(mask);
    for (auto& t : timing)
        in.pop(t);
}

bool CIpInResetTiming::operator==(const CIpInResetTiming& other) const
{
    return mask == other.mask && std::memcmp(timing, other.timing, sizeof timing) == 0;
}

std::ostream& operator<<(std::ostream& out, const CIpInResetTiming& value)
{
    out << value.mask << ' ';
    for (auto t : value.timing)
        out << t << ' ';
    return out;
}

std::istream& operator>>(std::istream& in, CIpInResetTiming& value)
{
    // Read into locals first, because the mask and the timings only make sense as a pair.
    std::uint32_t mask = 0, timing[CIpInResetTiming::Standards] = {};
    in >> mask;
    for (auto& t : timing)
        in >> t;
    if (in) {
        value.mask = mask;
        // The byte copy relies on the member array having the same element type and count as the
        // local one.
        std::memcpy(value.timing, timing, sizeof timing);
    }
    return in;
}

void CIpStatus::serialize(ZuqUtils::CSerializer& out) const
{
    for (unsigned p = 0; p < Ports; ++p) {
        out.push(portStatus[p]);
        // The block is pushed as DataSize raw bytes with no length in front, so both ends must
        // agree on the size.
        out.push(portData[p].data(), DataSize);
    }
}

void CIpStatus::deserialize(ZuqUtils::CSerializer& in)
{
    for (unsigned p = 0; p < Ports; ++p) {
        in.pop(portStatus[p]);
        in.pop(portData[p].data(), DataSize);
    }
}

bool CIpStatus::operator==(const CIpStatus& other) const
{
    for (unsigned p = 0; p < Ports; ++p)
        if (portStatus[p] != other.portStatus[p] || portData[p] != other.portData[p])
            return false;
    return true;
}

// The blocks are shown as ten words in the PC's own (little-endian) order.
std::ostream& operator<<(std::ostream& out, const CIpStatus& value)
{
    for (unsigned p = 0; p < CIpStatus::Ports; ++p) {
        out << value.portStatus[p] << ' ';
        for (unsigned w = 0; w < CIpStatus::DataSize / 4; ++w) {
            const std::uint8_t* b = value.portData[p].data() + 4 * w;
            // Built by shifts, so the result does not depend on the host's byte order: bytes 1, 2,
            // 0, 0 give 513. The casts keep a high last byte from shifting into a sign bit.
            const std::uint32_t word = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                       std::uint32_t(b[3]) << 24;
            out << word << ' ';
        }
    }
    return out;
}

std::istream& operator>>(std::istream& in, CIpStatus& value)
{
    CIpStatus read;
    for (unsigned p = 0; p < CIpStatus::Ports; ++p) {
        in >> read.portStatus[p];
        for (unsigned w = 0; w < CIpStatus::DataSize / 4; ++w) {
            std::uint32_t word = 0;
            in >> word;
            // Undoes the packing of the writer, lowest byte first: 513 goes back to bytes 1, 2, 0,
            // 0.
            for (unsigned i = 0; i < 4; ++i)
                read.portData[p][4 * w + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    if (in)
        value = read;
    return in;
}

} // namespace Vp4z
