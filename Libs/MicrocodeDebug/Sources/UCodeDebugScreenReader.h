#pragma once
// One data reader of the microcode's audio-video core (screen id 18,
// "AVCore - Readers", data id 14): the variables of the reader, its
// preloader and data window, the window's elements and their chunks, and the
// profiling counters of the three. Each block carries one kind of those; the
// screen keeps its own copy of all and draws one of seven categories.
#include "UCodeDebugScreen.h"

#include <cstdint>

enum AVDATAREADER_DEBUG_PROFILER_TYPE : unsigned { AVDATAREADER_PROFILER_ABSOLUTE = 0, AVDATAREADER_PROFILER_EXECTIME = 1 };

class CUCodeDebugScreenReader : public CUCodeDebugScreen {
public:
    static constexpr unsigned Elements = 14;
    static constexpr unsigned ReaderItems = 40, PreloaderItems = 12, WindowItems = 10;

    struct Chunk {
        std::uint32_t In = 0, Out = 0;
        std::uint64_t Address = 0;
    };
    struct Element {
        std::int32_t Index = 0; // -1: absent
        std::uint32_t In = 0, Out = 0, Valid = 0;
        Chunk Chunks[4];
        std::uint32_t ChunkCount = 0, Load = 0, Reload = 0;
    };
    struct Item {
        std::uint32_t Number = 0, Value = 0, Min = 0, Max = 0, Mean = 0, Hits = 0;
    };

    static const char* const S_mpReaderProfilingItemsDesc_c[ReaderItems];
    static const char* const S_mpPreloaderProfilingItemsDesc_c[PreloaderItems];
    static const char* const S_mpWindowProfilingItemsDesc_c[WindowItems];

    CUCodeDebugScreenReader();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    unsigned Cursor() const { return m_Cursor; }
    const Element& ElementAt(unsigned e) const { return m_Elements[e]; }
    const Item& ReaderItem(unsigned kind, unsigned item) const { return m_Reader[kind][item]; }

private:
    void FetchDatas();
    void FetchReaderVars();
    void FetchPreloaderVars();
    void FetchWindowVars();
    void FetchProfiling(Item* absolute, Item* exectime, unsigned items);
    void LayoutDebugVars(bool full);
    void LayoutProfilers(bool full, const char* title, const char* const* names, const Item* table, unsigned items,
                         AVDATAREADER_DEBUG_PROFILER_TYPE kind);
    void DrawCategory(bool full);
    unsigned ItemsOfCategory() const;

    std::uint32_t m_Opened = 0;
    std::uint32_t m_ReaderVars[9] = {};
    std::uint32_t m_PreloaderVars[10] = {};
    std::uint32_t m_WindowVars[6] = {};
    Element m_Elements[Elements];
    Item m_Reader[2][ReaderItems];
    Item m_Preloader[2][PreloaderItems];
    Item m_Window[2][WindowItems];
    bool m_Redraw = true;
    unsigned m_Category = 0;
    unsigned m_Cursor = 0;
};
