/*
 * Lists the unit's drives and enclosures in one of five views and sends the debug commands asked
 * for by key. Keys change counters and set flags without touching the unit. RenderScreen then
 * reduces the counters to the current list, draws each row as a template with values printed over
 * it, and sends the pending commands. Disconnect and reconnect go out while the selected row is
 * drawn, the time-out change after the rows, and the flags are cleared last.
 */
#include "YQ4DiskDebugScreen.h"

#include <Screen.h>

namespace {

// " " when either limit is not given, else "Y" when the lifetime range
// passed one of them.
template <typename Record>
const char* Flag(const Record& record, unsigned char high, unsigned char low, unsigned char absent)
{
    // One missing limit blanks the flag, since the range cannot then be judged on both sides.
    if (high == absent || low == absent)
        return " ";
    // The comparison is strict: with limits 5 and 60, a lifetime range of 10 to 60 is blank and 10
    // to 62 gives "Y".
    return record.lifeTimeMax > high || record.lifeTimeMin < low ? "Y" : " ";
}
} // namespace

template <typename Record>
void YQ4DiskDebugScreen::EnvironmentRow(short row, const Record& record, unsigned char absent, const char* format,
                                        const std::array<short, 9>& columns)
{
    CScreen& s = m_Screen;
    const unsigned char values[7] = {record.current,     record.lifeTimeMin, record.lifeTimeMax, record.lowCritical,
                                     record.highCritical, record.lowOperating, record.highOperating};
    // Columns 0 to 6 follow the order of the values above; 7 and 8 place the critical and
    // operating flags.
    for (unsigned i = 0; i < 7; ++i)
        s.sayVar(row, columns[i], format, values[i]);
    s.sayVar(row, columns[7], "%1.1s", Flag(record, record.highCritical, record.lowCritical, absent));
    s.sayVar(row, columns[8], "%1.1s", Flag(record, record.highOperating, record.lowOperating, absent));
}

void SetTimeout(const std::string& endpoint, unsigned milliseconds)
{
    (void)IYQ4DebugScreen::WithCommandChannel(endpoint, [milliseconds](QRV::STRV::Api::Management::Cmd& channel) {
        return channel.DEBUG_SetTimeout(milliseconds);
    });
}

// The counters may run out of range between drawings, even below zero; RenderScreen wraps them
// before using them as positions.
void YQ4DiskDebugScreen::OnKeyPressed(unsigned key)
{
    switch (key) {
    case KeyCtrlLeft: --m_View; break;
    case KeyCtrlRight: ++m_View; break;
    case KeyCtrlUp:
    case KeyCtrlPageUp: --m_Page; break;
    case KeyCtrlDown:
    case KeyCtrlPageDown: ++m_Page; break;
    case KeyTab: ++m_Selection; break;
    case KeyShiftTab: --m_Selection; break;
    case KeyEsc: m_Selection = 0; break;
    case 'D':
    case 'd': m_Disconnect = true; break;
    case 'R':
    case 'r': m_Reconnect = true; break;
    case 'T':
    case 't': m_Timeout = true; break;
    default: break;
    }
}

void YQ4DiskDebugScreen::RenderScreen()
{
    auto* snapshot = GetYQ4Data();
    const auto orchestrator = snapshot->GetOrchestrator();
    const auto entries = snapshot->GetAllDrivesAndEnclosures();
    const std::string endpoint = snapshot->GetEndpoint();
    // No flag records the recovery mode: it is inferred from a time-out that differs from the
    // unit's default.
    const bool recovery = orchestrator.Timeout != orchestrator.DefaultTimeout;
    CScreen& s = m_Screen;

    s.setColor(15, 0);
    s.say(23, 2, "In Tray");
    s.setColor(3, 0);
    s.say(23, 10, "Spare");
    s.setColor(4, 0);
    s.say(23, 16, "Bad");
    s.setColor(2, 0);
    s.say(23, 20, "Expander");
    s.setColor(15, 0);
    s.say(23, 29, "/ Tab:Select D:Disco R:Reco T:Timeout CTRL arrow");
    s.setColor(14, 0);
    s.sayVar(3, 2, "Disks info (TO %d ms - Recovery %s)", I32(orchestrator.Timeout), recovery ? "ON" : "OFF");

    const int n = static_cast<int>(entries.size());
    m_View = Wrap(m_View, ViewCount);
    // Rounds up: 19 entries give (19 + 17) / 18 = 2 pages. An empty list gives 0 pages, which Wrap
    // turns into page 0.
    const int pages = (n + static_cast<int>(RowsPerPage) - 1) / static_cast<int>(RowsPerPage);
    m_Page = Wrap(m_Page, pages);
    const int first = m_Page * static_cast<int>(RowsPerPage);
    const int m = n - first;
    // Must follow the page reduction, as the number of rows depends on the page. One state more
    // than the rows stands for no selection: with 20 entries, page 1 has 2 rows and 3 states, so a
    // step back from 0 gives 2, the last row.
    m_Selection = Wrap(m_Selection, m <= 17 ? m + 1 : 19);

    for (int row = 4; row <= 21; ++row) {
        const int d = first + (row - 4);
        if (d >= n)
            break;
        const auto& entry = entries[static_cast<std::size_t>(d)];
        // The first matching role decides, so a spare that is in a tray takes the tray colour; an
        // entry with none of the three roles is red.
        const unsigned char foreground = snapshot->IsInTray(entry)     ? 15
                                         : snapshot->IsSpare(entry)    ? 3
                                         : snapshot->IsExpander(entry) ? 2
                                                                       : 4;
        const bool selected = row - 3 == m_Selection;
        s.setColor(foreground, selected ? 1 : 0);
        const short r = static_cast<short>(row);
        // Columns 2 to 79 leave the frame at columns 1 and 80 intact.
        s.clear(r, 2, r, 79);
        switch (m_View) {
        case 0:
            s.say(r, 2, "XXX:XXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXX XXXX 0xXXXXXXXXXXXXXXXX XXXXGB XXXX");
            break;
        case 1:
            s.say(r, 2, "XXX: Pos XX POH (0xXXXXXXXX) XX Year XX Month XX Day XX Hour XX minute ");
            break;
        case 2:
            s.say(r, 2, "XXX:Temperature XX Lifetime [XX; XX] Critical < XX > XX X Operating [XX; XX] X");
            break;
        case 3:
            s.say(r, 2, "XXX:Hygr XXX Lifetime [XXX; XXX] Critical < XXX > XXX X Operating [XXX; XXX] X");
            break;
        default:
            s.say(r, 2, "XXX:PLIST XXXXXXXXXX GLIST XXXXXXXXXX Start/Stop XXXXXXXXXX");
            break;
        }
        // The index counts through the whole list, not the page: the first row of page 1 shows
        // 018.
        s.sayVar(r, 2, "%-3.3d", d);
        switch (m_View) {
        case 0:
            s.sayVar(r, 6, "%8.8s", PeerText(entry.GetVendor(), 8).c_str());
            s.sayVar(r, 15, "%16.16s", PeerText(entry.GetModel(), 16).c_str());
            s.sayVar(r, 32, "%12.12s", PeerText(entry.GetSerialNumber(), 12).c_str());
            s.sayVar(r, 45, "%4.4s", PeerText(entry.GetRevision(), 4).c_str());
            s.sayVar(r, 52, "%llX", U64(entry.GetWorldWideNumber()));
            s.sayVar(r, 69, "%4llu", U64(entry.GetCapacityInGB()));
            s.sayVar(r, 76, "%4d", I32(entry.GetLBASize()));
            break;
        case 1: {
            // Counted in minutes, with years of 365 days (525600) and months of 30 days (43200).
            // For example, 600000 gives 1 year, 1 month, 21 days, 16 hours and 0 minutes.
            const std::uint32_t t = entry.GetPowerOnTime();
            s.sayVar(r, 11, "%2d", I32(entry.GetPosition()));
            s.sayVar(r, 21, "%08X", t);
            s.sayVar(r, 31, "%02d", I32(t / 525600u));
            s.sayVar(r, 39, "%02d", I32((t % 525600u) / 43200u));
            s.sayVar(r, 48, "%02d", I32((t % 525600u % 43200u) / 1440u));
            s.sayVar(r, 55, "%02d", I32((t % 525600u % 43200u % 1440u) / 60u));
            s.sayVar(r, 63, "%02d", I32(t % 525600u % 43200u % 1440u % 60u));
            break;
        }
        case 2:
            // Current, lifetime low and high, critical low and high,
            // operating low and high, then the two flags.
            EnvironmentRow(r, entry.GetTemperature(), 128, "%-2d", {18, 31, 35, 50, 55, 71, 75, 58, 79});
            break;
        case 3:
            // Humidity marks a missing limit with 255 where temperature uses 128, and its fields
            // are three characters wide.
            EnvironmentRow(r, entry.GetHumidity(), 255, "%-3d", {11, 25, 30, 46, 52, 69, 74, 56, 79});
            break;
        default:
            s.sayVar(r, 12, "%-10llu", U64(entry.GetPrimaryDefect()));
            s.sayVar(r, 29, "%-10llu", U64(entry.GetGrownDefect()));
            s.sayVar(r, 51, "%-10d", I32(entry.GetStartStopCycles()));
            break;
        }
        if (selected) {
            // The commands get the serial number as the unit gave it, not the shortened and
            // cleaned text shown in the identity view.
            const std::string serial = entry.GetSerialNumber();
            // If both requests are pending, the disconnect is sent before the reconnect.
            if (m_Disconnect)
                WithCommandChannel(endpoint, [&](auto& channel) { return channel.DEBUG_Disconnect(serial); });
            if (m_Reconnect)
                WithCommandChannel(endpoint, [&](auto& channel) { return channel.DEBUG_Reconnect(serial); });
        }
    }
    // Needs no selected drive. At the default the time-out goes to 10000 ms; at another value it
    // returns to the default.
    if (m_Timeout)
        SetTimeout(endpoint, recovery ? orchestrator.DefaultTimeout : RecoveryTimeoutMs);
    // Cleared even when no row was selected, so that an unused D or R does not act on a drive
    // selected later.
    m_Disconnect = m_Reconnect = m_Timeout = false;
}
