#pragma once
// What the player and recorder screens share: the page the microcode
// announces in its block (drawn from scratch when it changes or on request),
// the colours, and the cells and lists both draw: fractional positions,
// timecodes, time points, the streaming link, the stream table and the
// profiling rows.
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <string>

class CUCodeDebugScreenMedia : public CUCodeDebugScreen {
public:
    explicit CUCodeDebugScreenMedia(UCODE_DEBUG_SCREEN_ID id) : CUCodeDebugScreen(id) {}

    std::uint8_t LastPage() const { return m_LastPage; }

    // "hh:mm:ss.ff " of a field count, bit 31 set for a non-drop count, at
    // the rate of the video standard (59.94 Hz when `is60Hz`).
    static std::string TimecodeCell(std::uint32_t count, bool is60Hz);
    // The microcode's time point (nanoseconds since 1970), "Avr" for April.
    static std::string TimePointText(std::uint64_t point);
    // A count of days since 1 January 1970 as the local date "dd/mm/yyyy".
    static std::string LocalDate(std::uint16_t days);
    // The video standard of the legacy store: true at 59.94 Hz.
    static bool VideoIs60Hz();

protected:
    // One block: true when it holds data; `scratch` says whether the page
    // is to be drawn from scratch (then the console is cleared and the
    // redraw flag dropped).
    bool TakePage(int full, std::uint8_t& page, bool& scratch);

    void Labels() { SetColor(7, 0); }
    void Values() { SetColor(14, 0); }
    void Banner(unsigned row, unsigned column, const char* text, unsigned background = 2);
    void Blank(unsigned row, unsigned width = 80) { PrintAt(row, 1, "%*s", static_cast<int>(width), ""); }
    void BlankFrom(unsigned first, unsigned width = 80);
    // Field number, numerator and denominator: "0x%08X.%04d/%-4d".
    void Fraction(unsigned row, unsigned column, unsigned field, unsigned numerator, unsigned denominator);
    void LogicalNumber(unsigned row, unsigned column, const char* format = "%2d/%d");

    // The streaming link's rows 5-8: IP text, the six counters from
    // `counters`, the MAC address in the u64 at `mac`.
    void StreamingLink(unsigned ip, unsigned counters, unsigned mac);
    // Twelve stream records of 41 bytes from `first`, on rows `row` on.
    void StreamRecords(unsigned row, unsigned first);
    // The stream table (at most 36 records of 12 bytes), drawn from scratch.
    void StreamTable(unsigned countOffset, unsigned first);

    // The labels of a profiling page: banner, "Logical number" (and
    // "Running" for a player) and the column heads of row 5.
    void ProfilingLabels(const char* banner, bool running);

    struct ProfilingLayout {
        unsigned first;           // offset of record 0 (28 bytes each)
        unsigned count;           // records on the page
        unsigned row;             // first row
        unsigned columns[5];      // min, mean, max, current, hits
        const char* const* names; // by id
        unsigned nameCount;
        bool longFormat;          // "%9ld" rather than "%9d"
    };
    // One row of profiling record `r`: its name (none for an id outside the
    // table) and values.
    // `minimumAsZero`: a minimum of 0xFFFFFFFF shows as 0; `blankLarge`: a
    // minimum above 100,000 blanks the five values.
    void ProfilingRow(unsigned row, const ProfilingLayout& layout, unsigned r, bool minimumAsZero, bool blankLarge = false);

    int m_Redraw = 1;
    std::uint8_t m_LastPage = 0;
};
