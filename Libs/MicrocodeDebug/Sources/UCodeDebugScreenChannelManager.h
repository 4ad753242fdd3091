#pragma once
// How the microcode's channel manager assigned the main board's physical
// audio and video channels to the recorders and players (screen id 38,
// "Generic - Channel Manager", data id 29). The microcode sends its channel
// table in chunks of at most 256 bytes; the screen assembles them and draws
// the last complete table.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenChannelManager : public CUCodeDebugScreen {
public:
    static constexpr unsigned TableSize = 2272;
    static constexpr unsigned ChunkMax = 256;
    static constexpr unsigned PhysicalChannels = 48;

    CUCodeDebugScreenChannelManager();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    // Takes one chunk of the debug buffer in.
    void FetchDatas();

    unsigned Page() const { return m_Page; }
    unsigned FirstPhysical() const { return m_FirstPhysical; }
    // The table drawn and the one being assembled (shared by every instance).
    static const std::uint8_t* FullTable() { return S_pFullDebugDatas_X; }
    static const std::uint8_t* NextTable() { return S_pNextDebugDatas_X; }

private:
    void DrawTemplate(bool shv8k);
    void DrawPage0(bool shv8k, bool gv3);
    void DrawPlayers();
    void Empty(unsigned row, unsigned column);
    void Value(unsigned row, unsigned column, unsigned value, unsigned foreground, unsigned background);

    static std::uint8_t S_Tables[2][TableSize];
    static std::uint8_t* S_pFullDebugDatas_X;
    static std::uint8_t* S_pNextDebugDatas_X;
    // The last chunk taken: a chunk at offset 0 taken again (a refresh with
    // no new answer) must not exchange the tables a second time.
    static bool S_LastTaken;
    static std::uint32_t S_LastOffset;
    static std::uint32_t S_LastLength;

    unsigned m_Page = 0;
    unsigned m_FirstPhysical = 0;
    bool m_Redraw = true;
};
