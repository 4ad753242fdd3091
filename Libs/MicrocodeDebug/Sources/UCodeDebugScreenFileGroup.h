#pragma once
// The file groups of the microcode's video file system, browsed 32 at a time
// (screen id 26, "AVCore - FileGroups", data id 20).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenFileGroup : public CUCodeDebugScreen {
public:
    static constexpr unsigned Window = 32;
    static constexpr unsigned MaxMembers = 16;

    struct Group {
        std::uint32_t Index = 0;
        bool Valid = false;
        std::uint32_t PendingJob = 0;
        char Alias[33] = {};
        std::uint8_t Metadata[160] = {};
        std::uint32_t MetadataSize = 0;
        std::uint32_t Members[MaxMembers] = {};
        std::uint32_t MembersCount = 0; // at most 16
    };

    CUCodeDebugScreenFileGroup();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    void V_Command(char* line) override;

    // "goto N" (decimal, or hexadecimal after "0x"), the number from the
    // sixth character on; false when the text does not name one.
    static bool ParseGoto(const char* line, std::uint32_t& item);

    std::uint32_t Current() const { return m_Current; }
    std::uint32_t WindowFirst() const { return m_Current / Window * Window; }
    bool Hexadecimal() const { return m_Hex; }
    bool Reading() const { return m_Reading; }
    const Group& GroupAt(unsigned slot) const { return m_Groups[slot]; }
    static void ResetWindow() { S_mLastWindow = -1; }

private:
    void StoreBlock();
    void DrawLabels();
    void DrawValues();

    static long long S_mLastWindow;

    std::uint32_t m_Current = 0;
    Group m_Groups[Window];
    std::uint32_t m_Counts[9] = {};
    bool m_Hex = true;
    bool m_Reading = true;
    bool m_Redraw = true;
};
