/*
 * Holds the state of two text screens between refreshes: tables decoded from incoming blocks, and
 * the view settings changed by keys. The tables outlive a refresh because one block updates only
 * some of their entries. The private fetch methods write the tables, and the layout methods read
 * them.
 */
#pragma once
// The audio-video buffer memory (screen id 2, "HAL - AVBuffer", data id 2):
// its transfer history, its areas and a window of its contents; and one
// block writer of the microcode (screen id 22, "AVCore - Writers(BD)",
// data id 18).
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <vector>

class CUCodeDebugScreenAVBuffer : public CUCodeDebugScreen {
public:
    // Also the bound for ids: a record with an id of 256 or more is ignored.
    static constexpr unsigned Entries = 256;
    static constexpr unsigned ContentsMax = 256;
    static const char* const S_mpAreasNames_c[16];

    // Stored in the slot given by its Id. Order ranks the history, with higher values listed
    // first.
    struct Transfer {
        std::uint32_t Id = 0, Order = 0, Direction = 0, Size = 0, Priority = 0, ProcessTime = 0;
        std::uint64_t Source = 0, Destination = 0;
    };
    struct Area {
        std::uint32_t Id = 0;
        std::uint64_t Start = 0, Size = 0;
    };

    CUCodeDebugScreenAVBuffer();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    void V_Command(char* line) override;

    unsigned Category() const { return m_Category; }
    unsigned FirstRow() const { return m_FirstRow; }
    bool TakeData() const { return m_TakeData; }
    // The id is not checked, so the caller must keep it below Entries. The same holds for AreaAt.
    const Transfer& TransferAt(unsigned id) const { return m_Transfers[id]; }
    const Area& AreaAt(unsigned id) const { return m_Areas[id]; }

private:
    void FetchDatas();
    void FetchIOs();
    void FetchAreas();
    void FetchRAM();
    void Filter();
    void LayoutIOs(bool frame);
    void LayoutAreas(bool frame);
    void LayoutRAM(bool frame);
    void Post(std::uint32_t command);

    Transfer m_Transfers[Entries] = {};
    Area m_Areas[Entries] = {};
    // Points into m_Transfers of this same object and is rebuilt on every refresh, so a copied
    // object would point into the original until its own next refresh.
    std::vector<const Transfer*> m_Sorted;
    // Stored as received, without a limit; code that loops up to them must apply its own.
    std::uint32_t m_TransferCount = 0, m_AreaCount = 0;
    std::uint64_t m_Address = 0;
    std::uint8_t m_Contents[ContentsMax] = {};
    unsigned m_ContentsLength = 0;
    unsigned m_Category = 0;
    // Moves in steps of 16, from 0 to 240.
    unsigned m_FirstRow = 0;
    bool m_TakeData = true;
    bool m_Redraw = true;
};

// The values double as the first index of m_Profiling and as the type word in profiling blocks, so
// they can't be renumbered.
enum AVDATABLOCKWRITER_DEBUG_PROFILER_TYPE : unsigned {
    AVDATABLOCKWRITER_PROFILER_ABSOLUTE = 0,
    AVDATABLOCKWRITER_PROFILER_EXECTIME = 1
};

class CUCodeDebugScreenBlockWriter : public CUCodeDebugScreen {
public:
    static constexpr unsigned Items = 7;
    static constexpr unsigned HistoryEntries = 20;
    static const char* const S_mpProfilingItemsDesc_c[Items];

    struct History {
        std::uint32_t In = 0, Out = 0, Bcid = 0, Bdid = 0, Frag = 0;
    };
    struct Profiling {
        std::uint32_t Min = 0, Max = 0, Mean = 0, Hits = 0;
    };

    CUCodeDebugScreenBlockWriter();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    // Slots are in screen order, top to bottom: slot 19 holds the entry that arrived with index 0.
    const History& HistoryAt(unsigned slot) const { return m_History[slot]; }
    const Profiling& ProfilingAt(unsigned type, unsigned item) const { return m_Profiling[type][item]; }

private:
    void FetchDatas();
    void FetchVars();
    void FetchHistory();
    void FetchProfiling();
    void LayoutDebugVars(bool frame);
    void LayoutProfilers(bool frame, AVDATABLOCKWRITER_DEBUG_PROFILER_TYPE type);

    std::uint32_t m_OpenedWriters = 0;
    std::uint32_t m_Vars[10] = {};
    History m_History[HistoryEntries] = {};
    Profiling m_Profiling[2][Items] = {};
    unsigned m_Category = 0;
    unsigned m_FirstRow = 0;
    unsigned m_PageSize = 16;
    // Starts true so that the first refresh draws the frame even when it isn't a full one.
    bool m_Redraw = true;
};
