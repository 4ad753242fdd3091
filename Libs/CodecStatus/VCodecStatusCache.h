#pragma once
// The SDI status cache of the codec modules: for each of eight modules the
// CRC and video-presence error counters of its four SDI inputs, read from the
// copy the main board's microcode keeps (codec command 222).
#include "CodecStatusBlock.h"

#include <cstdint>
#include <optional>

struct UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS;

namespace QRV::WZ::Hardware::VCodec::Monitoring {

class SDIInputsStatus {
public:
    static constexpr unsigned InputCount = 4;

    // Current (since the last reset) and raw counts; 0 for an input out of range.
    std::uint32_t getCRCErrors(unsigned input) const;
    std::uint32_t getRawCRCErrors(unsigned input) const;
    std::uint32_t getPVidErrors(unsigned input) const;
    std::uint32_t getRawPVidErrors(unsigned input) const;
    // A new raw count; an input out of range changes nothing.
    void setCRCErrors(unsigned input, std::uint32_t raw);
    void setPVidErrors(unsigned input, std::uint32_t raw);
    void ResetSDIInputsCounters();
    // Takes the raw counts of a freshly read record; the references stay.
    void Merge(const SDIInputsStatus& fresh);

private:
    struct Values {
        CodecStatus::ResettableCounter crc[InputCount];
        CodecStatus::ResettableCounter pvid[InputCount];
    };
    CodecStatus::ValueBlock<Values> m_values;
};

class SDIInputsStatusCacheReader {
public:
    explicit SDIInputsStatusCacheReader(std::uint8_t module) : m_module(module) {}
    // The module's record as the microcode holds it; nothing when the
    // command was refused or not answered within its time.
    std::optional<SDIInputsStatus> Read() const;
    static SDIInputsStatus Decode(const UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS& record);

private:
    std::uint8_t m_module;
};

class StatusCache {
public:
    StatusCache();
    ~StatusCache();
    StatusCache(const StatusCache&) = delete;
    StatusCache& operator=(const StatusCache&) = delete;

    // Reads one module (a module above 7 reads nothing) or all eight; a read
    // that fails keeps the record the cache had.
    void ReadInfos(std::uint8_t module);
    void ReadInfos();
    std::uint32_t SDIInputCRCErrors(unsigned module, unsigned input) const;
    std::uint32_t SDIInputPVidErrors(unsigned module, unsigned input) const;
    void ResetSDIAllCounters();
    // The module's record (module 0 for one out of range), for screens and tests.
    const SDIInputsStatus& Module(unsigned module) const;

private:
    SDIInputsStatus* m_records;
};

} // namespace QRV::WZ::Hardware::VCodec::Monitoring
