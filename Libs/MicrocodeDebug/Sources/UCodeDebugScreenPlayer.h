#pragma once
// One player of the microcode (screen id 31, "Players", data id 25): its
// position, speed, readers, timecodes, codec channels, audio, command
// history, streaming link and profiling, on the page the microcode fills
// in. Every key goes to the microcode, which chooses the player and the
// page; the screen keeps two scroll positions of its own.
#include "UCodeDebugScreenMedia.h"

#include <cstdint>
#include <string>

class CUCodeDebugScreenPlayer : public CUCodeDebugScreenMedia {
public:
    static constexpr unsigned KeyCtrlUp = 0x210D;
    static constexpr unsigned KeyCtrlDown = 0x210E;

    CUCodeDebugScreenPlayer();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned VerticalScroll() const { return m_VerticalScroll; }
    unsigned HorizontalScroll() const { return m_HorizontalScroll; }
    // One line of the command history from record `k` of the block.
    static std::string HistoryLine(unsigned k);

private:
    void CodecBanner(bool debugForms);
    void PlayerLine(unsigned column = 35, bool running = true);
    void MessageLine(unsigned row);
    void TimecodeBlock(unsigned row, bool layoutA);
    void TransferRing(unsigned row, unsigned channel, bool first);

    void BackgroundPage0();
    void BackgroundPage1();
    void BackgroundPage2();
    void BackgroundPage3();
    void BackgroundPage4();
    void BackgroundPage5();
    void BackgroundPage6();
    void BackgroundPage9();
    void BackgroundPage10();
    void RefreshPage0();
    void RefreshPage1();
    void RefreshPage2();
    unsigned RefreshLayoutA();
    unsigned RefreshLayoutC();
    void RefreshPage3();
    void RefreshPage4();
    void RefreshPage5();
    void RefreshPage6();
    void RefreshPage7();
    void RefreshPage9();

    unsigned m_VerticalScroll = 0;
    unsigned m_HorizontalScroll = 0;
    bool m_Is60Hz = false;
};
