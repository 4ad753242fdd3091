/*
 * Two flags, 60 Hz and drop frame, set the counting rules for a converter. The field count is the
 * common form between the others: hmsf2irq and codec2irq lead to it, irq2hmsf and irq2codec lead
 * away from it.
 */
#pragma once
// Conversion between field counts, hours-minutes-seconds-frames and packed BCD
// timecode words, at 50 Hz, 60 Hz and 60 Hz drop frame.
#include <cstdint>

enum TC_STD : std::uint32_t { TC_STD_50HZ = 0, TC_STD_60HZ = 1, TC_STD_60HZ_DROP = 2 };

// Each flag is a separate bit, so they combine with |, but the result is an integer and needs a
// cast back to TC_FLAGS.
enum TC_FLAGS : std::uint32_t {
    TC_FLAG_NONE = 0x00,
    TC_FLAG_DROP_FRAME = 0x01,
    TC_FLAG_COLOR_FRAME = 0x02,
    TC_FLAG_BGF0 = 0x08,
    TC_FLAG_BGF2 = 0x10,
    TC_FLAG_BGF1 = 0x20,
};

struct sHMSF {
    std::uint16_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;
    std::uint8_t field = 0;
};

class TcConverter {
public:
    explicit TcConverter(TC_STD standard) noexcept
        : m_is60Hz(standard != TC_STD_50HZ), m_isDropFrame(standard == TC_STD_60HZ_DROP) {}
    // Takes the flags as given, so it also accepts 50 Hz with drop frame, which no TC_STD value
    // produces.
    TcConverter(bool is60Hz, bool isDropFrame) noexcept : m_is60Hz(is60Hz), m_isDropFrame(isDropFrame) {}

    void ChangeStandard(bool is60Hz, bool isDropFrame) noexcept
    {
        m_is60Hz = is60Hz;
        m_isDropFrame = isDropFrame;
    }

    std::uint32_t hmsf2irq(sHMSF t) const noexcept;
    sHMSF irq2hmsf(std::uint32_t fields) const noexcept;
    std::uint32_t codec2irq(std::uint32_t word, bool hasFieldMark) const noexcept;
    TC_FLAGS codec2flags(std::uint32_t word) const noexcept;
    std::uint32_t irq2codec(std::uint32_t fields) const noexcept;
    std::uint32_t irq2codec(std::uint32_t fields, TC_FLAGS flags) const noexcept;

private:
    static std::uint32_t ToFields(sHMSF t, bool is60Hz, bool dropFrame) noexcept;

    bool m_is60Hz;
    bool m_isDropFrame;
};
