#pragma once
// The files of the microcode's video file system, browsed 32 at a time, and
// its three job queues (screen id 27, "AVCore - Files", data id 21).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenFile : public CUCodeDebugScreen {
public:
    static constexpr unsigned Window = 32;
    static constexpr unsigned RecordWords = 34;

    struct File {
        std::uint32_t W[RecordWords] = {}; // the record as received; W[0] the index, W[1] in use
    };

    CUCodeDebugScreenFile();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    void V_Command(char* line) override;

    std::uint32_t Current() const { return m_Current; }
    std::uint32_t WindowFirst() const { return m_Current / Window * Window; }
    unsigned Page() const { return m_Page; }
    bool Hexadecimal() const { return m_Hex; }
    const File& FileAt(unsigned slot) const { return m_Files[slot]; }
    static void ResetWindow() { S_mLastWindow = -1; }

private:
    void StoreBlock();
    void DrawLabels();
    void DrawValues();

    static long long S_mLastWindow;

    std::uint32_t m_Current = 0;
    File m_Files[Window];
    std::uint32_t m_FileCount = 0;
    std::uint32_t m_Jobs[3][3] = {}; // pending, type, target per queue
    std::uint32_t m_Z = 0;
    unsigned m_Page = 0;
    bool m_Hex = true;
    bool m_Redraw = true;
};
