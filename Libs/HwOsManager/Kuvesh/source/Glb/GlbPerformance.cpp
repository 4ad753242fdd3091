// The hub's "Performance Monitoring" screen: the real-time supervisor's
// figures on four pages (interrupt and background timings with the error
// flags and microcode counters, the interrupt steps, the mutex lock
// durations, the message rates); its keys also drive the supervisor.
#include "Glb.h"
#include "GlbScreenHelpers.h"

#include <Monitoring.h>
#include <Qrv/Tavrolix/Concurrency/Mutex.h>
#include <Screen/ScreenWrappers.h>
#include <SysLogServer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Scr = Qrv::Tavrolix::Screen;
using Scr::Color;

namespace {

// Codes above the range of a single character, so they can share the switch in
// ProcessKeyMonitoring with cases such as '+' and 'A'.
constexpr unsigned short KeyHome = 273, KeyPageUp = 274, KeyEnd = 275, KeyPageDown = 276;
// With 58 steps and 21 rows the last useful scroll position is 58 - 21 = 37. DisplayMonitoringPg2
// and ProcessKeyMonitoring write that limit out as 37 and 36, so a change to either constant must
// be carried over there.
constexpr int StepRecords = 58;
constexpr int StepRows = 21;

void At(unsigned column, unsigned row)
{
    Scr::SetCursorPosition(column, row);
}

// The colour stays in force until the next SetColor, so each drawing step picks Frame, Title or
// Value before it writes.
void Frame()
{
    Scr::SetColor(Color::Blue, Color::LightGrey, false);
}
void Title()
{
    Scr::SetColor(Color::LightGrey, Color::Blue, false);
}
// Callers pass another background, such as red, to mark a figure that is out of its limits; the
// text stays white.
void Value(Color background = Color::Blue)
{
    Scr::SetColor(background, Color::White, false);
}

// The field threshold of page 1 (µs) and the line threshold of page 2.
bool FiftyHz()
{
    return GlbScreens::Param(CFG_PARAM_VIDEO_STANDARD) == 0;
}
// One field lasts 1 s / 50 = 20000 µs at 50 Hz; at 60 Hz it lasts about 16667 µs, and the limit
// used is slightly lower.
unsigned FieldThresholdUs()
{
    return FiftyHz() ? 20000u : 16600u;
}
// Whole lines in one field: half of 625 at 50 Hz, half of 525 at 60 Hz. It colours the steps of
// page 2 and is also the upper bound for the threshold raised with 'T'.
unsigned LineThreshold()
{
    return FiftyHz() ? 312u : 262u;
}

// Fills with blanks up to the width so that a row gets its background over the full length. Text
// already longer than the width comes back uncut.
std::string Padded(const char* text, std::size_t width)
{
    std::string s(text);
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

// Text right-aligned to column 80, cut on its left so that it starts no
// earlier than column `first`.
void RightAligned(const char* text, unsigned first, unsigned row)
{
    // Both ends count: columns 61 to 80 hold 81 - 61 = 20 characters. A text of 12 then starts at
    // column 81 - 12 = 69 and ends at column 80.
    const std::size_t room = 81 - first;
    std::string s(text);
    if (s.size() > room)
        s = s.substr(0, room);
    At(static_cast<unsigned>(81 - s.size()), row);
    Scr::Write("{0}", s.c_str());
}

} // namespace

// With repaint set, a page clears the screen and draws its fixed labels before its figures;
// without it, normally only the figures are rewritten in place. A change of page therefore has to
// come with repaint set, or the labels of the old page stay.
void CGlb::DisplayMonitoring(bool repaint)
{
    switch (m_DebugPage_X.MonitoringPage_S32) {
    case 0:
        DisplayMonitoringPg1(repaint);
        break;
    case 1:
        DisplayMonitoringPg2(repaint);
        break;
    case 2:
        DisplayMonitoringPg3(repaint);
        break;
    case 3:
        DisplayMonitoringPg4(repaint);
        break;
    default:
        // A page number outside 0 to 3 falls back to the first page, with a forced repaint because
        // the screen may still hold something else.
        m_DebugPage_X.MonitoringPage_S32 = 0;
        DisplayMonitoringPg1(true);
        break;
    }
}

// Writes the present state at the given column and the remembered one 7 columns further right, so
// column 23 gives 23 and 30. Without a supervisor both read "no" on blue. Both words are three
// characters wide, so each fully overwrites the other.
void CGlb::DisplayErrorFlag(std::uint8_t flag, std::uint8_t column, std::uint8_t row)
{
    const CMonitoring* m = GL_pMonitoring_O;
    const bool current = m != nullptr && m->GetErrorFlag(flag);
    const bool history = m != nullptr && m->GetErrorFlagHist(flag);
    Value(current ? Color::Red : Color::Blue);
    At(column, row);
    Scr::Write(current ? "yes" : " no");
    Value(history ? Color::Red : Color::Blue);
    At(column + 7u, row);
    Scr::Write(history ? "yes" : " no");
}

// Labels are drawn even when there is no supervisor; the figures are then left out.
void CGlb::DisplayMonitoringPg1(bool repaint)
{
    // The order is the order of the flag numbers: flag n is shown on row 12 + n, beside label n. A
    // label moved here would describe another flag.
    static const char* const LeftLabels[14] = {
        " Genlock problem    :", " Disk    problem    :", " Tevo conn error    :", " Tevo corrupted UC  :",
        " Tevo corrupted NL  :", " DB   corrupted Loc :", " DB   corrupted Idx :", " Machines corrupted :",
        " Trains desynchro   :", " Parity violation   :", " PCIe hardw issue   :", " Freeze local       :",
        " Slow bgTask        :", " Queue overflow     :"};
    // Labels 0 to 10 stand beside ucodeWords[1] to ucodeWords[11]. The entries after them have no
    // counter; one is a note on the sign of the "div" figure in the upper part.
    static const char* const RightLabels[14] = {
        "ProcessBegin    :", "Perm Info       :", "PostInfCodec    :", "Irq lost        :", "Freezes (Local) :",
        "Freezes (Remote):", "Nb Asserts      :", "DSG duration    :", "Exception fl    :", "Parity flag     :",
        "NbUnrecovErr    :", "",                  "Div<0=>Tavrolix missed interrupt ", ""};
    if (repaint) {
        Scr::Clear();
        Frame();
        static const char* const Lines[10] = {
            "                                                                                ",
            " IRQ      div / exc :             /            Duration    :                    ",
            " IRQ Blk       (us) :                          Global ref  :                    ",
            " IRQ Sleep B-SC(us) :                          Memory usage:                    ",
            " IRQ SndCmd    (us) :                          CPU   (Mhz) :                    ",
            " IRQ Sleep SC-B(us) :                          Alarms      :                    ",
            " Clocked       (us) :                          Linux kernel:                    ",
            " Bg speed avg / 100 :             /            Board vendor:                    ",
            " Bg speed min / max :             /            BIOS:                            ",
            "                                                                                "};
        for (unsigned i = 0; i < 10; ++i) {
            At(1, 2 + i);
            Scr::Write(Lines[i]);
        }
        // Rows 12 to 25, each 46 + 34 = 80 characters, so a whole screen row is painted.
        for (unsigned i = 0; i < 14; ++i) {
            At(1, 12 + i);
            Scr::Write(Padded(LeftLabels[i], 46) + Padded(RightLabels[i], 34));
        }
        // The headings go over the blank first and last rows of the frame, rows 2 and 11, so they
        // must be written after it.
        Title();
        At(1, 2);
        Scr::Write(" It and BgTask info                          ");
        At(1, 11);
        Scr::Write(" Error info         Current  Hist ");
        At(47, 2);
        Scr::Write(" General info                     ");
        At(47, 11);
        Scr::Write(" MicroCode info                   ");
    }
    const CMonitoring* m = GL_pMonitoring_O;
    if (m == nullptr)
        return;

    // It and BgTask info.
    Value(m->irqDivergence != 0 ? Color::Red : Color::Blue);
    At(28, 3);
    Scr::Write("{0,5}", m->irqDivergence);
    Value(m->irqExceedCount != 0 ? Color::Red : Color::Blue);
    At(38, 3);
    Scr::Write("{0,5}", m->irqExceedCount);
    const unsigned threshold = FieldThresholdUs();
    // Rows 4 to 7 come from the four itTask entries and row 8 from the clocked figures. Only the
    // maximum is coloured: at 50 Hz 20000 is still blue and 20001 turns red.
    for (unsigned k = 0; k < 5; ++k) {
        const unsigned last = k < 4 ? m->itTaskLast[k] : m->clockedLast;
        const unsigned mean = k < 4 ? m->itTaskMean[k] : m->clockedMean;
        const unsigned maximum = k < 4 ? m->itTaskMax[k] : m->clockedMax;
        Value();
        At(24, 4 + k);
        Scr::Write("{0,5} {1,5}", last, mean);
        Value(maximum > threshold ? Color::Red : Color::Blue);
        At(36, 4 + k);
        Scr::Write("{0,7}", maximum);
    }
    // The sum is scaled by 100 before the division to keep two decimals in an integer: a sum of
    // 450 over 200 fields gives 225. Before the first field the average is 0, which avoids
    // dividing by zero.
    const unsigned average =
        m->fieldCount != 0 ? static_cast<unsigned>(m->bgSpeedSum * 100u / m->fieldCount) : 0u;
    const unsigned speeds[2] = {average, m->bgSpeedLast};
    for (unsigned k = 0; k < 2; ++k) {
        Scr::SetColor(Color::Blue, speeds[k] < 150 ? Color::Red : Color::LightGreen, false);
        At(k == 0 ? 28 : 38, 9);
        if (k == 0 && speeds[k] == 0)
            Scr::Write("00000");
        else
            Scr::Write("{0,5}", speeds[k]);
    }
    Value();
    At(28, 10);
    Scr::Write("{0,5}", m->bgSpeedMin);
    At(38, 10);
    Scr::Write("{0,5}", m->bgSpeedMax);

    // General info.
    char date[32] = {};
    m->resetDate.ToString(date, sizeof date, "DD/MM - hh:mm");
    Title();
    At(67, 2);
    Scr::Write("{0}", date);
    Value();
    At(70, 3);
    Scr::Write("0x{0:X8}", m->fieldCount);
    At(70, 4);
    Scr::Write("0x{0:X8}", CSysLogServer::GetInstance().GetFieldStamp());
    At(75, 5);
    Scr::Write("{0,3} %", m->memoryPercent);
    At(76, 6);
    Scr::Write("{0:d4}", m->cpuMHz);
    At(77, 7);
    // The three modes are those the 'A' key steps through; a value other than 1 or 2 reads "Off".
    Scr::Write(m->alarmMode == 1 ? "Msg" : m->alarmMode == 2 ? "MBp" : "Off");
    RightAligned(m_KernelRelease_c, 61, 8);
    RightAligned(m_BoardVendor_c, 61, 9);
    // The label "BIOS:" is short, so the text may start at column 53 and use 28 characters,
    // against 20 for the two rows above.
    RightAligned(m_BiosVersion_c, 53, 10);

    // Error info and microcode counters.
    for (std::uint8_t flag = 0; flag < 14; ++flag)
        DisplayErrorFlag(flag, 23, static_cast<std::uint8_t>(12 + flag));
    Value();
    for (unsigned i = 0; i < 11; ++i) {
        At(74, 12 + i);
        Scr::Write("{0:d6}", m->ucodeWords[1 + i]);
    }
}

// Shows up to 21 steps from the scroll position on, leaving out those whose line is 0.
void CGlb::DisplayMonitoringPg2(bool repaint)
{
    // Remembers the mode of the last drawing, so that a switch of keepZeroLines redraws the layout
    // even when the caller did not ask for a repaint.
    static bool lastItTaskMonitoringActive_B = false;
    CMonitoring* m = GL_pMonitoring_O;
    const bool active = m != nullptr && m->keepZeroLines;
    if (repaint || active != lastItTaskMonitoringActive_B) {
        lastItTaskMonitoringActive_B = active;
        // Row 2 blank under the title, row 3 the column heads and the
        // threshold's label (its value at column 77 of the same row).
        Scr::Clear();
        Frame();
        At(1, 2);
        Scr::Write("                                                                                ");
        At(1, 3);
        Scr::Write(" Step       cur avg wor dlt dav dwo               BrzGlb thresh :     ");
        Title();
        At(1, 2);
        Scr::Write(" It and BgTask info");
    }
    if (m == nullptr)
        return;
    Value();
    At(77, 3);
    Scr::Write("{0:d3}", m->exceedThreshold);
    const unsigned lineThreshold = LineThreshold();
    // Counts rows drawn, not steps looked at: skipped steps use no row, so step numbers and rows
    // drift apart.
    int row = 4;
    std::int32_t& first = m_DebugPage_X.MonitoringFirstStep_S32;
    first = std::clamp(first, 0, 37);
    for (int s = first; s < StepRecords && row < 4 + StepRows; ++s) {
        if (m->line[s] == 0)
            continue;
        const unsigned worst = m->maxLine[s];
        // The limits depend on the step. Step 0 is cyan up to 36 and red from 37; step 7 turns red
        // from 85; step 8 is cyan from 85 to 115 and red outside. Steps from 9 on turn red above
        // the line threshold, 313 or more at 50 Hz. Steps 1 to 6 stay blue.
        Color background = Color::Blue;
        if (s == 0)
            background = worst <= 36 ? Color::Cyan : Color::Red;
        else if (s == 7)
            background = worst >= 85 ? Color::Red : Color::Blue;
        else if (s == 8)
            background = worst >= 85 && worst <= 115 ? Color::Cyan : Color::Red;
        else if (s >= 9 || s == 51)
            background = worst > lineThreshold ? Color::Red : Color::Blue;
        Value(background);
        At(2, static_cast<unsigned>(row++));
        // Ten characters and the terminator. The format both pads and cuts to ten, so the figures
        // line up whatever the length of the name.
        char name[11];
        std::snprintf(name, sizeof name, "%-10.10s", m->stepName[s]);
        if (s == 0 || s == 8 || s == 51)
            Scr::Write("{0} {1,3} {2,3} {3,3}   -   -   -          ", name, m->line[s], m->meanLine[s], worst);
        else if (s == 7)
            Scr::Write("{0} {1,3} {2,3} {3,3} {4,3} {5,3} {6,3}", name, m->line[s], m->meanLine[s], worst,
                       m->delta[s], m->meanDelta[s], m->maxDelta[s]);
        else
            Scr::Write("{0} {1,3} {2,3} {3,3} {4,3} {5,3} {6,3}          ", name, m->line[s], m->meanLine[s], worst,
                       m->delta[s], m->meanDelta[s], m->maxDelta[s]);
    }
    // Rows of steps that are no longer shown.
    Frame();
    // Goes on from the row where the loop above stopped: after 15 steps, rows 19 to 24 are
    // blanked.
    for (; row < 4 + StepRows; ++row) {
        At(2, static_cast<unsigned>(row));
        Scr::Write("                                                  ");
    }
}

void CGlb::DisplayMonitoringPg3(bool repaint)
{
    const auto& monitor = Qrv::Tavrolix::Concurrency::GlobalMutexMonitor();
    // Limited to the size of the table, since this count decides below which entries are read.
    const unsigned count = std::min<unsigned>(monitor.Count(), Qrv::Tavrolix::Concurrency::MutexMonitor::kEntries);
    if (repaint) {
        Scr::Clear();
        Title();
        At(1, 2);
        Scr::Write(" Mutex lock durations");
        Scr::SetColor(Color::Blue, Color::Yellow, false);
        At(1, 3);
        Scr::Write("              Name                  Duration (ns)                            ");
    }
    Title();
    At(31, 2);
    Scr::Write("[Acquired: {0}/40]", count);
    std::int32_t& first = m_DebugPage_X.MonitoringFirstMutex_S32;
    // The last window starts at 19, because 40 entries less 21 rows leaves 19.
    first = std::clamp(first, 0, 19);
    Value();
    const auto* entries = monitor.begin();
    for (unsigned k = 0; k < 21; ++k) {
        const unsigned index = static_cast<unsigned>(first) + k;
        At(2, 4 + k);
        if (index >= count) {
            Scr::Write("                                            ");
            continue;
        }
        char line[64];
        char name[65];
        std::snprintf(name, sizeof name, "%.64s", entries[index].Name);
        // The name is cut and right-aligned to 34 characters. Even the longest 64-bit number takes
        // 20 with its sign, so 54 characters and the terminator fit in the 64 bytes.
        std::snprintf(line, sizeof line, "%34.34s%10lld", name, static_cast<long long>(entries[index].Duration));
        Scr::Write("{0}", line);
    }
}

void CGlb::DisplayMonitoringPg4(bool repaint)
{
    struct RateRow {
        unsigned row;
        const char* label;
        int rate; // index of the supervisor's rate, -1 none
    };
    // Rows 8, 15 and 17 are left free for the group headings drawn below. Entries with rate -1
    // have a label only, and only when the network type is 4.
    static const RateRow Rows[] = {
        {4, " - Atomic clip operations", 0},     {5, " - Notifications sent to Tevo", 1},
        {6, " - CRUD locks (Tevo server only)", 2}, {7, " - All  locks (Tevo server only)", 3},
        {9, " - Sent broadcast messages", 4},    {10, " - Sent commands", 5},
        {11, " - Sent replies", 6},              {12, " - Received broadcast messages", 7},
        {13, " - Received commands", 8},         {14, " - Received replies", 9},
        {16, " - GBE operations", 10},           {18, " - Incoming messages", -1},
        {19, " - Data requests", -1},            {20, " - Data transfers", -1}};
    const bool tevoIp = GlbScreens::Param(CFG_PARAM_NET_TYPE) == 4;
    if (repaint) {
        Scr::Clear();
        Title();
        At(1, 2);
        Scr::Write(" Performance rates (per second) |  Average |  Current |  Maximum |Max FIFO usage");
        At(1, 25);
        Scr::Write(" [C] Clear all rates");
        Scr::SetColor(Color::Blue, Color::Yellow, false);
        for (auto [row, title] : {std::pair{3u, " Clip operations"}, {8u, " Tevo messaging"}, {15u, " GBE"},
                                  {17u, " Tevo-IP layer"}}) {
            if (row == 17 && !tevoIp)
                continue;
            At(1, row);
            Scr::Write(Padded(title, 80));
        }
        Value();
        for (const RateRow& r : Rows) {
            if (r.rate < 0 && !tevoIp)
                continue;
            At(1, r.row);
            Scr::Write(Padded(r.label, 32) + "|          |          |          |              ");
        }
    }
    const CMonitoring* m = GL_pMonitoring_O;
    if (m == nullptr)
        return;
    Value();
    for (const RateRow& r : Rows) {
        if (r.rate < 0)
            continue; // the supervisor keeps no rates of the Tevo-IP layer
        const MON_RATE& rate = m->rates[r.rate];
        At(38, r.row);
        Scr::Write("{0:f2}", rate.average);
        At(49, r.row);
        Scr::Write("{0:f2}", rate.average);
        At(60, r.row);
        Scr::Write("{0:f2}", rate.maximum);
        // The last column depends on the rate: dashes for 2 and 4, the count alone for 7, usage
        // and count for 9, and the usage alone for the others.
        if (r.rate == 2 || r.rate == 4) {
            At(72, r.row);
            Scr::Write("---");
        } else if (r.rate == 7) {
            At(70, r.row);
            Scr::Write("H:{0:d3}", rate.count);
        } else if (r.rate == 9) {
            At(69, r.row);
            Scr::Write("{0:d3} - H:{1:d3}", rate.queueUsage, rate.count);
        } else {
            At(72, r.row);
            Scr::Write("{0:d3}", rate.queueUsage);
        }
    }
}

// Scrolling and page keys change m_DebugPage_X, which the page functions read at their next
// drawing. The supervisor's keys work on every page, not just on the one that shows their effect.
void CGlb::ProcessKeyMonitoring(unsigned short key)
{
    CMonitoring* m = GL_pMonitoring_O;
    std::int32_t& page = m_DebugPage_X.MonitoringPage_S32;
    auto plus = [&] {
        if (page == 1) {
            std::int32_t& first = m_DebugPage_X.MonitoringFirstStep_S32;
            // The index is checked before line is read. Scrolling stops when the step just below
            // the window is 0: from position 10 it tests line[31].
            if (m != nullptr && first <= 36 && first + StepRows < StepRecords && m->line[first + StepRows] != 0)
                ++first;
        } else if (page == 2) {
            std::int32_t& first = m_DebugPage_X.MonitoringFirstMutex_S32;
            if (first <= 18)
                ++first;
        }
    };
    auto minus = [&] {
        // On pages other than 1 the reference falls to the mutex position, and the test below
        // keeps pages 0 and 3 from changing it.
        std::int32_t& first = page == 1 ? m_DebugPage_X.MonitoringFirstStep_S32 : m_DebugPage_X.MonitoringFirstMutex_S32;
        if ((page == 1 || page == 2) && first > 0)
            --first;
    };
    bool redraw = false;
    switch (key) {
    case '+':
        plus();
        break;
    case '-':
        minus();
        break;
    case KeyHome:
        // Goes back by one window, not to the top: from 37 to 16. Each step is checked, so it
        // stops at 0.
        for (int i = 0; i < StepRows; ++i)
            minus();
        break;
    case KeyEnd:
        // Up to 21 single steps forward, each with the checks of plus, so the mutex page stops at
        // 19 when started from 0.
        for (int i = 0; i < StepRows; ++i)
            plus();
        break;
    case KeyPageUp:
        // Wraps from the first page to the last; a page number out of range also lands on 3.
        page = page <= 0 || page > 3 ? 3 : page - 1;
        redraw = true;
        break;
    case KeyPageDown:
        page = page >= 3 || page < 0 ? 0 : page + 1;
        redraw = true;
        break;
    case 'A':
    case 'a':
        if (m != nullptr)
            m->alarmMode = m->alarmMode >= 2 ? 0 : m->alarmMode + 1;
        break;
    case 'C':
    case 'c':
        if (m != nullptr)
            m->RequestClearRates();
        break;
    case 'E':
    case 'e':
        if (m != nullptr)
            m->Write2File(0, false);
        break;
    case 'M':
    case 'm':
        if (m != nullptr) {
            // The mode is switched before the reset, and the redraw then lays page 2 out again.
            m->keepZeroLines = !m->keepZeroLines;
            m->Reset();
        }
        redraw = true;
        break;
    case 'R':
    case 'r':
        if (m != nullptr)
            m->Reset();
        redraw = true;
        break;
    case 'T':
        // Here the case of the letter matters: 'T' raises and 't' lowers by one, which keeps the
        // value between 0 and the line threshold, 312 at 50 Hz.
        if (m != nullptr && m->exceedThreshold < LineThreshold())
            m->exceedThreshold.OneWriterAdd(1); // the screen alone sets it
        break;
    case 't':
        if (m != nullptr && m->exceedThreshold > 0)
            m->exceedThreshold.OneWriterSubtract(1);
        break;
    default:
        break;
    }
    // Scrolling does not set redraw, since the rows are rewritten in place by the next ordinary
    // drawing.
    if (redraw)
        DisplayMonitoring(true);
}
