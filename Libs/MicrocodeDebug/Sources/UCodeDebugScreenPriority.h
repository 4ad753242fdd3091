#pragma once
// The microcode's arbitration of storage and SDTI access by priority class
// (screen id 34, "Priority", data id 30), one screen per generation of its
// priority engine: CUCodeDebugScreenPriority for the older engine (pages
// chosen by the microcode, reader and writer lists sent a slice at a time),
// CUCodeDebugScreenPriority2 for the current one (one 8,390-byte structure
// read in chunks, five pages chosen with PgUp and PgDn). Both send every key
// to the microcode before looking at it.
#include "DebugChunkExchange.h"
#include "UCodeDebugScreen.h"

#include <cstdint>

enum PRIORITY_TYPE : unsigned {};
enum PRIORITY_SOURCE : unsigned {};
enum PRIORITY_ESSENCE_TYPE : unsigned {};
enum DATA_TRANSFER_SITE : unsigned { DATA_TRANSFER_SITE_LOCAL = 0, DATA_TRANSFER_SITE_SDTI = 1 };

const char* GetPriorityStr(PRIORITY_TYPE type);
const char* GetSourceStr(PRIORITY_SOURCE source);
const char* GetEssenceStr(PRIORITY_ESSENCE_TYPE essence);
const char* GetSiteStr(DATA_TRANSFER_SITE site);

namespace PriorityKeys {
constexpr unsigned PgUp = 274, PgDn = 276;
constexpr unsigned ShiftLeft = 0x410F, ShiftRight = 0x4110, ShiftPgUp = 0x4112, ShiftPgDn = 0x4114;
} // namespace PriorityKeys

class CUCodeDebugScreenPriority : public CUCodeDebugScreen {
public:
    static constexpr unsigned ReaderCache = 48, WriterCache = 80;

    struct Reader {
        std::uint32_t Id = 0, RangeA = 0, RangeB = 0, RangeC = 0, Minus = 0, Plus = 0;
        std::int16_t SpeedA = 0, SpeedB = 0;
        std::uint32_t Hidden = 0, CountA = 0, CountB = 0;
        std::uint8_t Class = 0, Source = 0, Essence = 0;
        std::uint32_t Bandwidth = 0;
    };
    struct Writer {
        std::uint32_t Id = 0;
        std::uint8_t Class = 0, Source = 0, Essence = 0;
        std::uint32_t Bandwidth = 0;
    };

    CUCodeDebugScreenPriority();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned ReaderScroll() const { return m_ReaderScroll; }
    unsigned WriterScroll() const { return m_WriterScroll; }
    unsigned DisplayMode() const { return m_DisplayMode; }
    const Reader& CachedReader(unsigned n) const { return m_Readers[n]; }

private:
    void BackgroundPageReaderWriter();
    void BackgroundPageElement();
    void CollectReaderData();
    void CollectWriterData();
    void DisplayReaderData(unsigned count);
    void DisplayWriterData(unsigned count);
    void RefreshPageReaderWriter(bool readers);
    void RefreshPageElement();

    int m_Redraw = 1;
    std::uint8_t m_LastPage = 0;
    unsigned m_ReaderScroll = 0;
    unsigned m_WriterScroll = 0;
    unsigned m_DisplayMode = 0;
    Reader m_Readers[ReaderCache];
    Writer m_Writers[WriterCache];
};

class CUCodeDebugScreenPriority2 : public CUCodeDebugScreen {
public:
    static constexpr unsigned StructureSize = 8390;
    static constexpr unsigned Requesters = 120;
    static constexpr unsigned AllocationEntries = 30;

    CUCodeDebugScreenPriority2();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Page() const { return m_Page; }
    unsigned ReaderScroll() const { return m_ReaderScroll; }
    unsigned WriterScroll() const { return m_WriterScroll; }
    unsigned AllocationScroll() const { return m_AllocationScroll; }
    unsigned DisplayMode() const { return m_DisplayMode; }
    const std::uint8_t* Structure() const { return m_Buffer; }

    // Takes the chunk of the block once and leaves the next request in
    // bytes 4-8 of `out`.
    CDebugChunkExchange::Step GetDataFromUcode(unsigned char* in, unsigned char* out);

private:
    CDebugBlockReader Buffer() const { return CDebugBlockReader(m_Buffer, StructureSize); }
    void BackgroundPageReaderWriter();
    void BackgroundPageElement(DATA_TRANSFER_SITE site);
    void DisplayReaderData();
    void DisplayWriterData();
    void PrintDefaultHeader();
    void PrintDefaultFooter();
    void RefreshPageReaderWriter(bool readers);
    void RefreshPageTevoAllocation();
    void RefreshPageElement(DATA_TRANSFER_SITE site);

    std::uint8_t m_Page = 0;
    bool m_Redraw = false;
    bool m_FirstCall = true;
    unsigned m_ReaderScroll = 0;
    unsigned m_WriterScroll = 0;
    unsigned m_AllocationScroll = 0;
    unsigned m_DisplayMode = 0;
    std::uint8_t m_Buffer[StructureSize] = {};
    CDebugChunkExchange m_Exchange{m_Buffer, StructureSize};
};
