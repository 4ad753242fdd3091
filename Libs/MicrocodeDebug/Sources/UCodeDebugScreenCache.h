#pragma once
// The main board's audio-video block cache (screen id 16, "AVCore - Cache",
// data id 12): characteristics and macro-block map, micro blocks, block load
// latencies, remote blocks, and the two pages of the newer cache. Keys pick
// the page and send cache commands (word 1 of the buffer out).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenCache : public CUCodeDebugScreen {
public:
    static constexpr unsigned MacroBlocks = 512;
    static const char* const S_mpBlockLoadSteps_c[14];

    struct Characteristics {
        std::uint64_t Base = 0;
        std::uint32_t Size = 0, Fragmentation = 0, Count = 0, Free = 0, MinFree = 0;
        std::uint16_t Pending[4] = {}, Loads[4] = {}, Saves[4] = {};
        std::uint8_t States[MacroBlocks] = {};
    };
    struct MicroBlock {
        std::uint32_t Id = 0, Size = 0, In = 0, Out = 0, DescriptorId = 0, Owner = 0;
        std::uint8_t Valid = 0, DescriptorValid = 0;
    };
    struct LoadStep {
        std::uint32_t Current = 0, Min = 0, Mean = 0, Max = 0, Hits = 0;
    };
    struct RemoteBlock {
        std::uint32_t Machine = 0, IdHigh = 0, IdLow = 0, FieldIn = 0, FieldOut = 0, Entry = 0;
        std::uint16_t Sequence = 0;
        std::uint64_t TimeStamp = 0, Hbuf = 0;
        std::uint8_t Loaded = 0;
    };
    struct NewCache {
        std::uint64_t Start = 0;
        std::uint32_t Count = 0, Free = 0, MinFree = 0, BlockSize = 0, Loads = 0, Saves = 0, Invalidating = 0,
                      Locked = 0;
    };

    CUCodeDebugScreenCache();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    const Characteristics& Chars() const { return m_Chars; }

private:
    void Decode();
    void DrawLabels();
    void DrawCharacteristics(bool labels);
    void DrawMicroBlocks();
    void DrawLoadStatistics();
    void DrawRemoteBlocks();
    void DrawNewCache();
    void DrawNewStatistics();
    void DispatchKey(unsigned key);
    void DispatchKeyNewCache(unsigned key);
    bool CategoryKey(unsigned key);
    std::uint32_t Stat(unsigned offset) const { return offset >= 4 && offset <= 188 ? m_NewStats[offset / 4] : 0; }

    Characteristics m_Chars;
    MicroBlock m_Micro[16];
    LoadStep m_Steps[14];
    RemoteBlock m_Remote[16];
    NewCache m_New;
    std::uint32_t m_NewStats[48] = {};
    unsigned m_Category = 0;
    bool m_Redraw = true;
};
