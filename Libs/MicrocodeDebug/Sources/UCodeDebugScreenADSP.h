#pragma once
// The board's audio processing: the audio processors and the routing of
// audio feeds into mixing cells (screen id 7, "HAL - ADSP", data id 7), and
// the effect and player lists of the audio command engine (screen id 33,
// "ADSP command", data id 27).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenADSP : public CUCodeDebugScreen {
public:
    static constexpr unsigned Feeds = 384, Cells = 192;

    // A feed or a cell: its 13 words as the microcode sent them.
    struct Record {
        std::uint32_t Words[13] = {};
        bool Valid = false;
    };
    using Feed = Record;
    using Cell = Record;

    CUCodeDebugScreenADSP();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    unsigned SelectedCell() const { return m_Selected; }
    unsigned NiosPage() const { return m_NiosPage; }
    const Feed& FeedAt(unsigned id) const { return m_Feeds[id]; }
    const Cell& CellAt(unsigned id) const { return m_Cells[id]; }

private:
    void FetchDatas();
    void FetchProcessorDebug();
    void FetchInputs();
    void FetchOutputs();
    static void FetchRecords(Record* table, unsigned count);
    void LayoutProcessorDebug(bool frame);
    void LayoutC6713ProcessorDebug(bool frame);
    void LayoutNIOSProcessorDebug(bool frame);
    void LayoutCells(bool frame);
    void LayoutC6713Cells(bool frame);
    void LayoutNIOSCells(bool frame);
    void FeedBlock(unsigned row, std::uint32_t id, bool nios);
    std::uint32_t Nios(unsigned chip, unsigned offset) const;

    std::uint8_t m_Processor[550] = {};
    Feed m_Feeds[Feeds];
    Cell m_Cells[Cells];
    unsigned m_Category = 1;
    unsigned m_Selected = 0;
    unsigned m_Limit = 0, m_PageSize = 0;
    unsigned m_NiosPage = 0;
    bool m_Redraw = true;
};

class CUCodeDebugScreenADSPCommand : public CUCodeDebugScreen {
public:
    static constexpr unsigned MaxEntries = 30;

    struct List {
        std::uint8_t Entries[MaxEntries][28] = {};
        unsigned Count = 0;
        std::uint32_t Length = 0;
        unsigned First = 0;
        bool AutoFollow = true;
    };

    CUCodeDebugScreenADSPCommand();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    void Background();
    void Update();

    unsigned Focus() const { return m_Focus; }
    bool Frozen() const { return m_Frozen; }
    const List& ListAt(unsigned i) const { return m_Lists[i]; }

private:
    unsigned FirstShown(const List& list, unsigned rows) const;

    List m_Lists[3];
    std::uint8_t m_Status[32] = {};
    std::uint32_t m_Dsp = 0;
    unsigned m_Focus = 0;
    bool m_Frozen = false;
};
