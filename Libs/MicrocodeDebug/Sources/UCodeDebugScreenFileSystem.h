#pragma once
// The microcode's video file system (screen id 25, "AVCore - Filesystem",
// data id 19): the partition, its 13 block stores and the writer's
// profilers.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenFileSystem : public CUCodeDebugScreen {
public:
    static constexpr unsigned Stores = 13;
    static constexpr unsigned MaxMembers = 12;

    struct BlockStore {
        std::uint32_t W[43] = {}; // words 0-42 of the block, as received
        std::uint32_t Members = 0; // members count, at most 12
    };

    // `rateFlag` 1: 59.94 fields a second, else 50.
    explicit CUCodeDebugScreenFileSystem(unsigned rateFlag);
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    unsigned SelectedStore() const { return m_Store; }
    bool Theoretical() const { return m_Theoretical; }
    const BlockStore& Store(unsigned n) const { return m_Stores[n]; }
    float Rate() const { return m_RateFlag == 1 ? 60000.0f / 1001.0f : 50.0f; }
    // Mbps of a store by the view (0 when its fields per block are 0).
    double Bitrate(const BlockStore& store) const;

private:
    void StoreBlock();
    void DrawLabels();
    void DrawGeneral();
    void DrawStore();
    void DrawProfilers();
    void ValueWithTime(unsigned row, std::uint32_t value);

    unsigned m_RateFlag;
    std::uint32_t m_General[15] = {};
    BlockStore m_Stores[Stores];
    std::uint32_t m_Profilers[2][7][4] = {}; // min, max, mean, hits
    unsigned m_Category = 0;
    unsigned m_Store = 0;
    bool m_Theoretical = false;
    bool m_Redraw = true;
};
