#pragma once
// Video effects set through effect records in the shared RAM rather than the
// mailbox. DSP effects are collected in one process-wide copy of the 48
// records with a dirty mask each, and the real-time thread flushes only the
// changed fields once per field; HD output effects are written straight into
// their records.
#include "BrzBase.h"

#include <UcodeApiAudioSdtiRecords.h>
#include <UcodeApiChannelRecords.h>
#include <UcodeApiStorageRecords.h>

#include <cstddef>
#include <cstdint>

class cBrzDsp : public cBrzBase {
public:
    static constexpr unsigned Units = 48;
    static constexpr std::size_t EffectsOffset = 0xB90;
    static constexpr std::size_t RecordSize = sizeof(DSP_CHANNEL_EFFECT);
    static constexpr unsigned CloseCommand = 68;
    // Dirty bits of a record's mask.
    static constexpr std::uint8_t DirtyStart = 0x01, DirtyEffect = 0x02, DirtySlideDef = 0x04,
                                  DirtySlideDefByte = 0x08, DirtySlide = 0x10;

    explicit cBrzDsp(unsigned char n);
    void ItSendMdlCmd() override {}

    // A unit beyond the 48 channels is inert: it keeps its log line and never
    // touches the copy, the masks or the shared RAM.
    bool IsInert() const { return m_record == nullptr; }
    unsigned char Unit() const { return m_unit; }

    void StartEffect(unsigned char start, unsigned char b);
    void DefSlide(unsigned short v, unsigned char b);
    void Slide(unsigned short pos);
    // Closes this DSP alone through the mailbox (command 68).
    bool CloseDsp(int a, int b);
    // Fills this DSP's slot of the shared close request in the mailbox; the
    // audio output module sends it (cBrzOut::CloseDsps). Nothing may use the
    // mailbox in between.
    void PrepareDspClosure(unsigned char slot, int a, int b);

    // Real-time blanking work: the changed fields of the copy go to the
    // shared records, each record's mask is cleared.
    static void S_FlushComRam(_MMAP_COMRAM* window);

    static std::uint8_t S_mpDspEffectBuffer_X[Units * RecordSize];
    static std::uint8_t S_mpDspModified_U8[Units];

private:
    unsigned char m_unit;
    std::uint8_t* m_record = nullptr;
};

enum tBrzHdEffectMode : std::uint32_t {};
enum VIDEO_FX_MIX : std::uint32_t {};

class cBrzHdEffect : public cBrzBase {
public:
    static constexpr unsigned Units = 32;
    static constexpr std::size_t EffectsOffset = 0x1010;
    static constexpr std::size_t RecordSize = sizeof(PHYSICAL_VIDEO_CHANNEL_EFFECT);
    static constexpr unsigned short MaxSlide = 1024;
    static constexpr unsigned char MinBorder = 8, MaxBorder = 58;

    struct Colour {
        std::uint8_t c1 = 0, c2 = 0, c3 = 0;
    };

    explicit cBrzHdEffect(unsigned char n);

    // A unit at 32 or beyond is inert (log line kept, nothing written).
    bool IsInert() const { return m_record == nullptr; }

    void Enable(int a, int b);
    unsigned char EnableSt() const;
    void Mode(tBrzHdEffectMode m);
    void Slide(unsigned short pos, VIDEO_FX_MIX mix);
    void Swap(short s);
    void BorderWidth(unsigned char w1, unsigned char w2);
    void BorderColor(unsigned char c1, unsigned char c2, unsigned char c3);
    void WallColor(unsigned char c1, unsigned char c2, unsigned char c3);
    void Mix2Color(unsigned char c1, unsigned char c2, unsigned char c3);

    tBrzHdEffectMode LastMode() const { return m_mode; }
    unsigned short LastSlide() const { return m_slide; }
    short LastSwap() const { return m_swap; }
    std::uint8_t LastBorderWidth(unsigned i) const { return m_width[i & 1]; }
    Colour LastBorderColor() const { return m_border; }
    Colour LastWallColor() const { return m_wall; }
    Colour LastMix2Color() const { return m_mix2; }

private:
    void PutColour(std::size_t offset, Colour& keep, unsigned char c1, unsigned char c2, unsigned char c3);

    volatile std::uint8_t* m_record = nullptr; // the unit's record
    tBrzHdEffectMode m_mode{};
    unsigned short m_slide = 0;
    short m_swap = 0;
    std::uint8_t m_width[2] = {};
    Colour m_border, m_wall, m_mix2;
};
