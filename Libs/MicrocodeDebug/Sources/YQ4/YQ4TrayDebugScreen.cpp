/*
 * Draws one tray of partition 1 and a page of its drives from the current snapshot. Keys only step
 * counters or raise a flag; RenderScreen reduces the counters once the snapshot tells it how many
 * trays and drives there are, then draws from top to bottom. The two block routines write a
 * template of X marks and print each value over its field, and both return three rows, so the
 * drive list advances the same way in either view. A requested statistics reset is sent last,
 * after the drawing.
 */
#include "YQ4TrayDebugScreen.h"

#include <Screen.h>

void YQ4TrayDebugScreen::OnKeyPressed(unsigned key)
{
    // Nothing is bounded here because the limits are known only from the snapshot, so a counter
    // may be negative or past the end until the next drawing.
    switch (key) {
    case KeyCtrlUp:
    case KeyCtrlPageUp: --m_DrivePage; break;
    case KeyCtrlDown:
    case KeyCtrlPageDown: ++m_DrivePage; break;
    case KeyCtrlLeft: --m_View; break;
    case KeyCtrlRight: ++m_View; break;
    case '+': ++m_Tray; break;
    case '-': --m_Tray; break;
    case 'R':
    // Only a flag, so several presses before one drawing send a single command.
    case 'r': m_Reset = true; break;
    default: break;
    }
}

bool YQ4TrayDebugScreen::ResetStatistics()
{
    return WithCommandChannel(GetYQ4Data()->GetEndpoint(),
                              [](QRV::STRV::Api::Management::Cmd& channel) { return channel.DEBUG_ResetStats(); });
}

void YQ4TrayDebugScreen::RenderScreen()
{
    auto* snapshot = GetYQ4Data();
    const auto partition = snapshot->GetPartition(1);
    const auto trays = partition.GetTrays();
    CScreen& s = m_Screen;

    s.setColor(15, 0);
    s.clear(3, 2, 3, 79);
    const int trayCount = static_cast<int>(trays.size());
    m_Tray = Wrap(m_Tray, trayCount);

    // The template fixes the layout: a field's column is 2 plus its offset in this text, so
    // changing the wording means moving the calls below.
    s.say(3, 2, "XX/XX of Partition XX Raid XX + X (XX MB) #BD XXXXXXX Cap. XXXXXXX GB");
    s.sayVar(3, 2, "%02d", m_Tray + 1);
    s.sayVar(3, 5, "%02d", trayCount);
    s.sayVar(3, 21, "%02d", I32(partition.GetId()));
    // The RAID size counts the parity drives: size 5 with parity 1 reads "Raid 04 + 1".
    s.sayVar(3, 29, "%02d", I32(partition.GetRaidSize() - partition.GetRaidParity()));
    s.sayVar(3, 34, "%01d", I32(partition.GetRaidParity()));
    // Bytes to whole MB: 4194304 shows as 4.
    s.sayVar(3, 37, "%-2d", I32(partition.GetBlockSize() >> 20));
    s.sayVar(3, 48, "%-7llu", U64(partition.GetAVCapacityInBlocks()));
    s.sayVar(3, 61, "%7llu", U64(partition.GetAVCapacityInGB()));
    s.line(4, 2, 4, 79, CScreen::color(4, 0), true, false);

    if (m_Tray >= trayCount)
        return; // no tray: a reset request waits until one is shown
    const auto& tray = trays[static_cast<std::size_t>(m_Tray)];
    const auto drives = tray.GetDisks();
    const int n = static_cast<int>(drives.size());
    // The low bit selects the view and also works for negative values: Left from view 0 gives -1,
    // and -1 & 1 is 1.
    m_View &= 1;
    // Rounds up so that a partly filled page counts: 12 drives give (12 + 4) / 5 = 3 pages.
    const int pages = (n + static_cast<int>(DrivesPerPage) - 1) / static_cast<int>(DrivesPerPage);
    m_DrivePage = Wrap(m_DrivePage, pages);

    s.setColor(15, 0);
    s.clear(5, 5, 5, 79);
    // Row 4 already holds the border line, so the page count and the block title must be written
    // after it.
    s.sayVar(4, 72, "Page %d/%d", m_DrivePage + 1, pages);
    s.say(24, 2, "CTRL + ARROW : Move inside the screen");
    DisplayDiskStatsHeader(4, 5, m_View == 0 ? "Session stats" : "Identification");

    s.setColor(15, 0);
    s.clear(6, 2, 6, 79);
    s.say(6, 2, "Tr:");
    DisplayDiskSessionStats(6, 5, tray.GetSessionStats());

    // The tray's own block takes rows 6 to 8. Five drive blocks of three rows then fill rows 9 to
    // 23 and leave row 24 to the footer.
    short row = 9;
    for (int i = 0; i < static_cast<int>(DrivesPerPage); ++i) {
        const int d = m_DrivePage * static_cast<int>(DrivesPerPage) + i;
        // The last page may be short: with 12 drives, page index 2 shows drives 10 and 11 and
        // stops.
        if (d >= n)
            break;
        // The block routines set no colour of their own, so this one holds for the drive's number
        // and all three of its rows.
        s.setColor(15, i % 2 == 1 ? 0 : 3);
        s.sayVar(row, 2, "%2d:", d);
        s.clear(row, 5, row, 79);
        const auto& drive = drives[static_cast<std::size_t>(d)];
        row = static_cast<short>(row + (m_View == 0 ? DisplayDiskSessionStats(row, 5, drive.GetSessionStats())
                                                    : DisplayDiskIds(row, 5, drive)));
    }
    // Sent after the drawing, so the figures just shown date from before the reset. The flag drops
    // whatever the answer, so one request is sent once.
    if (m_Reset) {
        ResetStatistics();
        m_Reset = false;
    }
}

int YQ4TrayDebugScreen::DisplayDiskStatsHeader(short row, short column, const char* title)
{
    CScreen& s = m_Screen;
    s.setColor(14, 0);
    s.say(row, column, title);
    s.setColor(15, 0);
    // Spaced to match DisplayDiskSessionStats at the same column: "Ratio" starts at offset 34,
    // where the ratio is printed.
    s.say(static_cast<short>(row + 1), column,
          "        Time (ms)         (MB/s)  Ratio    Count      Failed    In Queue");
    return 2;
}

int YQ4TrayDebugScreen::DisplayDiskSessionStats(short r, short c, const QRV::STRV::Data::DiskImpl::Stats& stats)
{
    CScreen& s = m_Screen;
    s.clear(r, c, static_cast<short>(r + 2), 79);
    s.say(r, c, "Rd XXX.XX/XXX.XX/XXX.XX    XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX");
    s.say(static_cast<short>(r + 1), c, "Wr XXX.XX/XXX.XX/XXX.XX    XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX");
    s.say(static_cast<short>(r + 2), c,
          "Tot                        XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX");
    const QRV::STRV::Data::DiskImpl::ReadWriteStats* records[2] = {&stats.GetRead(), &stats.GetWrite()};
    for (int k = 0; k < 2; ++k) {
        const auto& rw = *records[k];
        const auto& time = rw.GetTime();
        // Without a counted time the minimum and maximum are shown as 0.00. Stored times are
        // thousandths of a millisecond: 2500 shows as 2.50.
        const bool sampled = time.GetCount() != 0;
        const short row = static_cast<short>(r + k);
        s.sayVar(row, static_cast<short>(c + 3), "%6.2f",
                 static_cast<double>(sampled ? static_cast<float>(time.GetMin()) / 1000.0f : 0.0f));
        s.sayVar(row, static_cast<short>(c + 10), "%6.2f",
                 static_cast<double>(static_cast<float>(time.GetMean()) / 1000.0f));
        s.sayVar(row, static_cast<short>(c + 17), "%6.2f",
                 static_cast<double>(sampled ? static_cast<float>(time.GetMax()) / 1000.0f : 0.0f));
        s.sayVar(row, static_cast<short>(c + 27), "%4d", I32(rw.GetInstantaneousBandwidth() >> 20));
        s.sayVar(row, static_cast<short>(c + 34), "%3d", rw.GetUsageRatio());
        s.sayVar(row, static_cast<short>(c + 41), "%10d", I32(rw.GetNbOperations()));
        s.sayVar(row, static_cast<short>(c + 52), "%10d", I32(rw.GetNbFailed()));
    }
    const auto& rd = stats.GetRead();
    const auto& wr = stats.GetWrite();
    const short total = static_cast<short>(r + 2);
    // Added before the shift so that parts of a MB are kept: reads and writes of 524288 each show
    // 0 on their rows but 1 in the total.
    const std::uint32_t bandwidth = rd.GetInstantaneousBandwidth() + wr.GetInstantaneousBandwidth();
    s.sayVar(total, static_cast<short>(c + 27), "%4d", I32(bandwidth >> 20));
    s.sayVar(total, static_cast<short>(c + 34), "%3d", (rd.GetUsageRatio() + wr.GetUsageRatio()) % 256);
    s.sayVar(total, static_cast<short>(c + 41), "%10d", I32(rd.GetNbOperations() + wr.GetNbOperations()));
    s.sayVar(total, static_cast<short>(c + 52), "%10d", I32(rd.GetNbFailed() + wr.GetNbFailed()));
    // The queue length belongs to the statistics as a whole, so only the total row has this field.
    s.sayVar(total, static_cast<short>(c + 63), "%10d", I32(stats.GetNbInQueue()));
    return 3;
}

int YQ4TrayDebugScreen::DisplayDiskIds(short r, short c, const QRV::STRV::Api::Management::Disk& drive)
{
    CScreen& s = m_Screen;
    const short r1 = static_cast<short>(r + 1), r2 = static_cast<short>(r + 2);
    auto at = [c](int offset) { return static_cast<short>(c + offset); };
    s.clear(r, c, r2, 79);
    s.say(r, c, "XXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXX XXXX 0xXXXXXXXXXXXXXXXX XXXXGB XXXX");
    s.say(r1, c, "Pos XX POH (0xXXXXXXXX) XX Year XX Month XX Day XX Hour XX minute ");
    s.say(r2, c, "Start/Stop XXXXXXXXXX PList XXXXXXXXXX GList XXXXXXXXXX Temp XX/XX/XX");
    // Width and precision are equal, so a short text is padded and a long one cut to exactly its
    // field.
    s.sayVar(r, c, "%8.8s", PeerText(drive.GetVendor(), 8).c_str());
    s.sayVar(r, at(9), "%16.16s", PeerText(drive.GetModel(), 16).c_str());
    s.sayVar(r, at(26), "%12.12s", PeerText(drive.GetSerialNumber(), 12).c_str());
    s.sayVar(r, at(39), "%4.4s", PeerText(drive.GetRevision(), 4).c_str());
    s.sayVar(r, at(46), "%llX", U64(drive.GetWorldWideNumber()));
    s.sayVar(r, at(63), "%4llu", U64(drive.GetCapacityInGB()));
    s.sayVar(r, at(70), "%4d", I32(drive.GetLBASize()));
    const std::uint32_t t = drive.GetPowerOnTime();
    s.sayVar(r1, at(4), "%2d", I32(drive.GetPosition()));
    s.sayVar(r1, at(14), "%08X", t);
    // Power-on time is in minutes, split into years of 365 days (525600) and months of 30 days
    // (43200). For 600000: 1 year leaves 74400, 1 month leaves 31200, 21 days leave 960, which is
    // 16 hours and 0 minutes.
    s.sayVar(r1, at(24), "%02d", static_cast<int>((t / 525600u) & 0xFFu));
    s.sayVar(r1, at(32), "%02d", I32((t % 525600u) / 43200u));
    s.sayVar(r1, at(41), "%02d", I32((t % 525600u % 43200u) / 1440u));
    s.sayVar(r1, at(48), "%02d", I32((t % 525600u % 43200u % 1440u) / 60u));
    s.sayVar(r1, at(56), "%02d", I32(t % 525600u % 43200u % 1440u % 60u));
    // Left aligned and padded to ten, so the blanks overwrite the X marks a short number would
    // leave.
    s.sayVar(r2, at(11), "%-10d", I32(drive.GetStartStopCycles()));
    s.sayVar(r2, at(28), "%-10llu", U64(drive.GetPrimaryDefect()));
    s.sayVar(r2, at(45), "%-10llu", U64(drive.GetGrownDefect()));
    const auto& temperature = drive.GetTemperature();
    s.sayVar(r2, at(61), "%-2d", temperature.lifeTimeMin);
    s.sayVar(r2, at(64), "%-2d", temperature.current);
    s.sayVar(r2, at(67), "%-2d", temperature.lifeTimeMax);
    return 3;
}
