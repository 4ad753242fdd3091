/*
 * Keeps the latest interrupt and transfer records taken from the debug block and shows them as two
 * paged lists of 16 rows. A refresh draws the labels if needed, stores the block, then writes
 * values over the placeholders. Each block carries one kind of record and at most eight of them,
 * so the tables are filled over many refreshes. Keys change the category or page and ask for a
 * redraw; two of them also post a command in word 0 of the buffer out.
 */
#include "UCodeDebugScreenHAL.h"

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;

// Indexed by interrupt number; the last one, 23, has a row but no name.
const char* const InterruptNames[CUCodeDebugScreenHAL::Interrupts] = {
    "EXCEPT", "PC",     "FIELD",  "LINE",   "SDTI0",  "SDTI1",  "SDTI2", "SDTI3", "SDTI4", "SDTI5", "SDTI6", "SDTI7",
    "DMA",    "PWE",    "PCIINT", "PCIARB", "PCICB",  "PCITGT", "PCIINI", "PCIRET", "STRV", "IPSTR", "OTHER", ""};

// Each text is nine characters wide, so a row's later columns stay in place whatever the type.
const char* TypeText(std::uint32_t type)
{
    static const char* const texts[] = {"AUDIO_PCM", "VIDEO_HR ", "VIDEO_LR ", "AUDIO_LR ", "VANC_XD  ", "VIDEO_XD "};
    return type < 6 ? texts[type] : "unknown  ";
}
} // namespace

CUCodeDebugScreenHAL::CUCodeDebugScreenHAL() : CUCodeDebugScreen(1) {}

// Word 0 tells which kind of record follows; a kind other than 0 or 1 changes nothing. Interrupt
// records take 8 words and transfer records 10, so the third record (k = 2) starts at word 17 or
// at word 21.
void CUCodeDebugScreenHAL::Store()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint32_t kind = in.Word(0);
    if (kind == 0) {
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned w = 1 + 8 * k;
            const std::uint32_t number = in.Word(w);
            // The number comes from the block and indexes the array, so out of range records are
            // dropped.
            if (number >= Interrupts)
                continue;
            Interrupt& i = m_Interrupts[number];
            i.Hardware = in.Word(w + 1);
            i.PeriodMin = in.Word(w + 2);
            i.PeriodMax = in.Word(w + 3);
            i.Software = in.Word(w + 4);
            i.Misses = in.Word(w + 5);
            i.LatencyMin = in.Word(w + 6);
            i.LatencyMax = in.Word(w + 7);
        }
    } else if (kind == 1) {
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned w = 1 + 10 * k;
            const std::uint32_t entry = in.Word(w);
            if (entry >= Transfers)
                continue;
            Transfer& t = m_Transfers[entry];
            // Marks the entry as received; until then its row keeps the placeholder text.
            t.Valid = true;
            t.Entry = entry;
            t.Link = in.Word(w + 1);
            t.Number = in.Word(w + 2);
            t.Address = in.Word(w + 3);
            t.FieldRef = in.Word(w + 4);
            t.Counter = in.Word(w + 5);
            t.Type = in.Word(w + 6);
            t.Direction = in.Word(w + 7);
            t.VcntRef = in.Word(w + 8);
            t.HRef = in.Word(w + 9);
        }
    }
}

void CUCodeDebugScreenHAL::DrawLabels()
{
    SetColor(7, 0);
    if (m_Category == 0) {
        PrintAt(3, 1, "System Interrupts (timings unit: micro-seconds)");
        PrintAt(5, 1, "  name occurence(HW/SW)  period(min/max)   latency(min/max)  Miss");
        // The second interrupt page starts at 16 and stops after eight rows, at the end of the
        // table.
        for (unsigned r = 0; r < 16 && m_FirstRow + r < Interrupts; ++r)
            PrintAt(6 + r, 1, "%6.6s 00000000/00000000 00000000/00000000 00000000/00000000 00000000",
                    InterruptNames[m_FirstRow + r]);
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page - r: Reset");
    } else {
        PrintAt(3, 1, "Audio/Video Transfers");
        PrintAt(5, 1, "Entry Link Type      Tfrnum Dir Address    FieldRef   TfrCounter VCNTRef HRef");
        for (unsigned r = 0; r < 16; ++r)
            PrintAt(6 + r, 1, "000   x    xxxxxxxxx 00     xxx 0x00000000 0x00000000 000        000     0000");
        SetColor(15, 0);
        PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page - g: Grab");
    }
    SetColor(7, 0);
}

void CUCodeDebugScreenHAL::DrawValues()
{
    SetColor(7, 0);
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned n = m_FirstRow + r;
        if (m_Category == 0) {
            // Blanks columns 8 to 80 of the rows beyond the last interrupt, 24 to 31 on the second
            // page.
            if (n >= Interrupts) {
                PrintAt(6 + r, 8, "%73s", "");
                continue;
            }
            const Interrupt& i = m_Interrupts[n];
            // Starts at column 8 to leave the name in place. Periods depend on the hardware count
            // and latencies on the software count: while a count is 0 its minimum and maximum
            // print as 0.
            PrintAt(6 + r, 8, "%8.8ld/%8.8ld %8.8ld/%8.8ld %8.8ld/%8.8ld %8.8ld", static_cast<long>(i.Hardware),
                    static_cast<long>(i.Software), static_cast<long>(i.Hardware ? i.PeriodMin : 0),
                    static_cast<long>(i.Hardware ? i.PeriodMax : 0), static_cast<long>(i.Software ? i.LatencyMin : 0),
                    static_cast<long>(i.Software ? i.LatencyMax : 0), static_cast<long>(i.Misses));
        } else if (n < Transfers && m_Transfers[n].Valid) {
            const Transfer& t = m_Transfers[n];
            // Links 0 to 25 print as A to Z, so 3 is 'D'; larger ones print '?'.
            const char link = t.Link < 26 ? static_cast<char>('A' + t.Link) : '?';
            PrintAt(6 + r, 1, "%3.3ld   %c    %9.9s %2.2ld     %3.3s 0x%8.8x 0x%8.8x %3.3ld        %3.3ld     %4.4x",
                    static_cast<long>(t.Entry), link, TypeText(t.Type), static_cast<long>(t.Number),
                    t.Direction == 0 ? "PLY" : "REC", t.Address, t.FieldRef, static_cast<long>(t.Counter),
                    static_cast<long>(t.VcntRef), t.HRef);
        }
    }
}

void CUCodeDebugScreenHAL::V_Refresh(int full)
{
    if (full || m_Redraw) {
        // Labels come first because they contain placeholders that would otherwise overwrite the
        // values.
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    }
    Store();
    DrawValues();
}

void CUCodeDebugScreenHAL::V_Key(unsigned key)
{
    switch (key) {
    case 'C':
    case 'c':
        m_Category ^= 1;
        // The lists differ in length: row 240 of the transfers would lie far outside the 24
        // interrupts.
        m_FirstRow = 0;
        break;
    case 'r': PutOutWord(0, 1); break;
    case 'g': PutOutWord(0, 2); break;
    case KeyPgUp:
        if (m_FirstRow < 16)
            return;
        m_FirstRow -= 16;
        break;
    case KeyPgDn:
        // Refuses a page that would start past the end. Interrupts go from 0 to 16 and stop, as 32
        // is over 24; transfers go up to 240.
        if (m_FirstRow + 16 >= (m_Category == 0 ? Interrupts : Transfers))
            return;
        m_FirstRow += 16;
        break;
    // Returns so that unknown keys do not cause a redraw.
    default: return;
    }
    m_Redraw = true;
}
