#pragma once
// The writers' screens: the base that holds one writer instance's values and
// draws the variables-and-history page and the profiling pages, and the
// high-resolution (screen id 19), low-resolution (20) and long-GOP (21)
// writer screens that fill it from their debug blocks.
#include "UCodeDebugScreen.h"

#include <cstdint>

enum AVDATAWRITER_DEBUG_PROFILER_TYPE : unsigned { AVDATAWRITER_PROFILER_ABSOLUTE = 0, AVDATAWRITER_PROFILER_EXECTIME = 1 };

class CUCodeDebugScreenWriter : public CUCodeDebugScreen {
public:
    static constexpr unsigned HistoryEntries = 20;
    static constexpr unsigned ProfilingItems = 25;
    static const char* const S_mpProfilingItemsDesc_c[ProfilingItems];

    struct History {
        std::uint32_t In = 0, Out = 0, Bcid = 0, Bdid = 0, Frag = 0, Spare = 0;
    };
    struct Profiling {
        std::uint32_t Item = 0, Min = 0, Max = 0, Mean = 0, Hits = 0, Spare = 0;
    };

    explicit CUCodeDebugScreenWriter(UCODE_DEBUG_SCREEN_ID id) : CUCodeDebugScreen(id) {}

    void LayoutDebugVars(int full);
    // Returns the index after the last item of the page.
    unsigned LayoutProfilers(int full, AVDATAWRITER_DEBUG_PROFILER_TYPE type);

protected:
    std::uint32_t m_OpenedWriters = 0, m_Address = 0, m_State = 0, m_LastError = 0, m_BackgroundState = 0,
                  m_FileId = 0, m_AllocatedBlocksDisk = 0, m_AllocatedBlocksCache = 0, m_FreeAllocations = 0,
                  m_PendingAllocations = 0, m_FullAllocations = 0, m_CacheDepth = 0, m_FieldsReserve = 0,
                  m_VideoSpaceLocked = 0;
    History m_History[HistoryEntries] = {};
    Profiling m_Profiling[2][ProfilingItems] = {};
    unsigned m_Cursor = 0;
    unsigned m_RowsPerPage = 16;
};

// What the three writer screens share: the block's kinds, the categories
// and the keys; the high-resolution screen takes more of the block and has
// more commands.
class CUCodeDebugScreenWriterFamily : public CUCodeDebugScreenWriter {
public:
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    unsigned Cursor() const { return m_Cursor; }
    std::uint32_t VideoSpaceLocked() const { return m_VideoSpaceLocked; }
    const History& HistoryAt(unsigned i) const { return m_History[i]; }
    const Profiling& ProfilingAt(unsigned type, unsigned item) const { return m_Profiling[type][item]; }

protected:
    CUCodeDebugScreenWriterFamily(UCODE_DEBUG_SCREEN_ID id, bool highResolution);

private:
    void Store();

    bool m_HighResolution;
    unsigned m_Category = 0;
    bool m_Redraw = true;
};

class CUCodeDebugScreenHRWriter : public CUCodeDebugScreenWriterFamily {
public:
    CUCodeDebugScreenHRWriter() : CUCodeDebugScreenWriterFamily(19, true) {}
};

class CUCodeDebugScreenLRWriter : public CUCodeDebugScreenWriterFamily {
public:
    CUCodeDebugScreenLRWriter() : CUCodeDebugScreenWriterFamily(20, false) {}
};

class CUCodeDebugScreenLGWriter : public CUCodeDebugScreenWriterFamily {
public:
    CUCodeDebugScreenLGWriter() : CUCodeDebugScreenWriterFamily(21, false) {}
};
