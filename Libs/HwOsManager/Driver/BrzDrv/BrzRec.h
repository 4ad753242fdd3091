/*
 * Presents one recorder as an object that sends orders out and answers questions from its own
 * copies. Methods returning bool report the outcome of a mailbox command, while the void ones drop
 * the call silently if the unit is out of range or has no window. Call GrabInfos before the inline
 * status getters; until it succeeds they answer from the default values below.
 */
#pragma once
// One of the microcode's logical recorders: configuration and edit commands
// through the mailbox, requests through the recorder's request part under
// its busy byte, and copies of what the microcode reports in its answer part
// and information block.
#include "BrzBase.h"
#include "BrzPly.h"

#include <UcodeApiChannelRecords.h>

#include <cstdint>

enum TC_TYPE : std::uint32_t {};

// A timecode as the getters give it: the 32-bit value, then two bytes widened.
struct RecTimecode {
    std::uint32_t value;
    std::uint32_t byte1;
    std::uint32_t byte2;
};

class cBrzRec : public cBrzBase {
public:
    static constexpr unsigned MaxUnit = 11;
    static constexpr std::size_t InfosOffset = 0x548;
    // Eight bytes written by SetAnalLtc and six read by GetAnalLtc make 14, which reaches exactly
    // to the time point at 0x12DE.
    static constexpr std::size_t AnalogTcOffset = 0x12D0;
    static constexpr std::size_t TimePointOffset = 0x12DE;
    // A unit's request part is 25 bytes, offsets 0 to 24, so its answer part begins at 0x12E6 + 25
    // = 0x12FF.
    static constexpr std::size_t RequestOffset = 0x12E6;
    static constexpr std::size_t AnswerOffset = 0x12FF;
    // 25 request bytes plus 20 answer bytes. Unit 1 therefore has its request part at 0x1313 and
    // its answer part at 0x132C. Changing either part's size moves the units after it.
    static constexpr std::size_t UnitStride = 45;
    static constexpr unsigned GrabBudgetUs = 100;

    struct Infos {
        std::uint32_t word1 = 0;
        std::uint32_t word2 = 0;
        std::uint8_t state = 0;
        std::uint8_t info[3] = {};
        std::uint8_t picture = 0;
    };
    // The compiler may pad this struct, so it does not mirror the mailbox bytes; GrabInfos fills
    // it field by field. Status reads 3 until a first answer is taken.
    struct Answer {
        std::uint8_t status = 3;
        std::uint16_t value = 0;
        std::uint32_t firstField = 0;
        std::uint32_t vitc = 0;
        std::uint32_t ltc = 0;
        std::uint8_t vitc1 = 0, ltc1 = 0, vitc2 = 0, ltc2 = 0;
    };

    explicit cBrzRec(unsigned char n);
    void ItSendMdlCmd() override {}

    bool RecFrom(unsigned int* words, unsigned int, unsigned char* bytes, unsigned int, unsigned char v);
    bool EditOn(const WzMachineId& mach, unsigned short a, unsigned int b, unsigned int c, int d, int e,
                unsigned char f);
    bool EditOff(unsigned int c);
    bool EditIn(unsigned int a, unsigned int b, int c, int d, unsigned char e);
    bool Phase(unsigned char a, short b, short c);
    bool LastC(unsigned int a, unsigned int b);
    bool Filter(unsigned short a, int b);
    bool TcConfig(unsigned char a, TC_TYPE t);
    bool SMPTE334MConfig(RECORDER_SMPTE334M_CONF_COMMAND_PARAMS* p);
    bool EnableLowLatencyMode(int on);
    bool SelectInput(unsigned char i);
    bool SetVideoAspectRatio(unsigned char r);
    bool SetSdConversion(unsigned char a, unsigned char b, unsigned char c);

    void StartRec(RECORD_START_REC_PARAMS* p);
    void SetSequence(unsigned short s);
    // These requests share one byte in the unit's part, so a new one replaces the last.
    void StopRec() { Request(2); }
    void GoIdle() { Request(1); }
    void ShutDown() { Request(0); }
    void SetLegacyTc(unsigned int tc);
    void SetDateTcRef(unsigned short ref);
    void SetDateTcTod(unsigned short tod);
    void SetAnalLtc(unsigned int a, unsigned int b);
    void SetTimePoint(unsigned long long t);

    void GrabInfos();
    unsigned State() const { return m_infos.state & 0x0F; }
    // True when the upper four bits are clear: state 0x05 is done, while 0x25 is not, though
    // State() gives 5 for both.
    bool RecFromDone() const { return m_infos.state < 16; }
    bool IsAspectRatio16_9() const { return (m_infos.picture & 0x40) != 0; }
    bool IsAspectRatio4_3() const { return (m_infos.picture & 0x40) == 0; }
    bool IsPictureUpconverted() const { return (m_infos.picture & 0x80) != 0; }
    // The picture byte packs three things: 0xCA means upconverted, 16:9 and code 10.
    unsigned GetAFDCode() const { return m_infos.picture & 0x3F; }
    std::uint8_t GetRecStatus(std::uint16_t* value) const;
    std::uint32_t GetFirstFld() const { return m_answer.firstField; }
    // The braces fill value, byte1 and byte2 in that order, so reordering RecTimecode would change
    // the result without an error.
    RecTimecode GetAtcLtc() const { return {m_answer.ltc, m_answer.ltc1, m_answer.ltc2}; }
    RecTimecode GetAtcVitc() const { return {m_answer.vitc, m_answer.vitc1, m_answer.vitc2}; }
    // Points into this object: it is valid only while the recorder lives, and the next successful
    // grab changes what it shows.
    const Infos* GetpInfos() const { return &m_infos; }
    RecTimecode GetAnalLtc() const;

    // Sent as the fourth byte of the SMPTE 334M command.
    void SetSmpteConfigByte(std::uint8_t v) { m_smpteConfig = v; }
    bool InRange() const { return m_num <= MaxUnit; }

private:
    static constexpr std::size_t EditSize = 31;
    bool Usable() const { return InRange() && HasWindow(); }
    bool Begin() const;
    // The three address helpers do no range check; test Usable() before calling them.
    volatile std::uint8_t* RequestPart() const { return Mailbox() + RequestOffset + UnitStride * m_num; }
    volatile std::uint8_t* AnswerPart() const { return Mailbox() + AnswerOffset + UnitStride * m_num; }
    volatile std::uint8_t* InfoBlock() const { return Mailbox() + InfosOffset + 14u * m_num; }
    // Busy 1, the writes, busy 0: the request part's protocol.
    template <typename Write>
    void UnderBusy(Write write);
    void Request(std::uint8_t request);
    bool SendEdit(const std::uint8_t* record);

    std::uint8_t m_num;
    Answer m_answer;
    Infos m_infos;
    // EditOn and EditOff share this record, and EditIn has the one below.
    std::uint8_t m_edit[EditSize] = {};
    std::uint8_t m_editIn[EditSize] = {};
    std::uint8_t m_smpteConfig = 0;
};
