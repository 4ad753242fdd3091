/*
 * Draws the unit's load, memory, temperatures and up time, then a table of its partitions. Fixed
 * templates go first and the values are printed over their placeholders, so the column numbers
 * have to match the template texts. The upper block has fixed rows, while the partition table
 * grows downward through a row counter that also covers discarded drives and tray messages. Data
 * comes from the snapshot and nothing is sent to the unit.
 */
#include "YQ4SummaryDebugScreen.h"

#include <Screen.h>

#include <limits>

namespace {
using Channel = QRV::STRV::Data::BrzImpl::ChannelStats;

} // namespace

// Splits seconds using years of 365 days and months of 30 days, so the last five days of a year
// show as month 12. For example, 40000000 gives 1 year, 3 months, 7 days, 23 hours, 6 minutes and
// 40 seconds.
YQ4SummaryDebugScreen::UpTimeSplit YQ4SummaryDebugScreen::SplitUpTime(std::uint32_t t)
{
    UpTimeSplit split{};
    split.years = t / 31536000u;
    const std::uint32_t r = t % 31536000u;
    split.months = r / 2592000u;
    split.days = (r % 2592000u) / 86400u;
    const std::uint32_t s = r % 2592000u % 86400u;
    split.hours = s / 3600u;
    split.minutes = (s % 3600u) / 60u;
    split.seconds = s % 60u;
    return split;
}

void YQ4SummaryDebugScreen::RenderScreen()
{
    auto* snapshot = GetYQ4Data();
    const auto orchestrator = snapshot->GetOrchestrator();
    const auto partitions = snapshot->GetPartitions();
    CScreen& s = m_Screen;

    s.setColor(14, 0);
    s.say(3, 2, "Key summary info");
    s.setColor(15, 0);
    s.say(4, 2, "                      Rd   Wr   Rb  Tot                 Rd    Wr    Rb   Tot");
    s.say(5, 2, " KJX  queue       :  XXX/ XXX/ XXX/ XXX    Cmd/Notif              XXXXX/XXXXX");
    s.say(6, 2, " KJX  ratio       :  XXX/ XXX/ XXX/ XXX %  BW (MB/s)  XXXXX/XXXXX/XXXXX/XXXXX");
    s.say(7, 2, " Disk ratio       :  XXX/ XXX/ XXX/ XXX %  BW (MB/s)  XXXXX/XXXXX/XXXXX/XXXXX");
    s.say(8, 2, " Cache Usage      : XXXX/XXXX (XXX %)      Memory     XXXXXXK/XXXXXXK (XXX %)");
    s.say(9, 2, " Array temperature:  XXX/ XXX/ XXX (XXX) C CPU Usage  XXX (Tot XXX) %");
    s.say(10, 2, " Up Time          : XX Y XX M XX D XX H XX M XX S");

    const auto& link = orchestrator.Brz.Stats;
    const auto& disk = orchestrator.DiskInfo.Stats;
    // Both arrays keep the order of the Rd, Wr, Rb and Tot headings, which lets one loop place the
    // link and disk figures.
    const Channel linkChannels[4] = {link.Read, link.Write, link.Rebuild, link.GetTotal()};
    const Channel diskChannels[4] = {disk.Read, disk.Write, disk.Rebuild, disk.GetTotal()};
    for (int i = 0; i < 4; ++i) {
        // Ratio columns are 23, 28, 33 and 38; bandwidth columns are 56, 62, 68 and 74.
        const short ratioColumn = static_cast<short>(23 + 5 * i);
        const short bandwidthColumn = static_cast<short>(56 + 6 * i);
        s.sayVar(5, ratioColumn, "%3d", I32(linkChannels[i].NbInQueue));
        s.sayVar(6, ratioColumn, "%3d", linkChannels[i].UsageRatio);
        // The shift divides by 1048576, so 52428800 is shown as 50.
        s.sayVar(6, bandwidthColumn, "%5d", I32(linkChannels[i].Bandwidth >> 20));
        s.sayVar(7, ratioColumn, "%3d", diskChannels[i].UsageRatio);
        s.sayVar(7, bandwidthColumn, "%5d", I32(diskChannels[i].Bandwidth >> 20));
    }
    s.sayVar(5, 68, "%5d", I32(orchestrator.NbInQueue));
    s.sayVar(5, 74, "%5d", I32(orchestrator.NbNotifInQueue));

    const auto& cache = orchestrator.CacheInfo;
    s.sayVar(8, 22, "%4d", I32(cache.Used));
    s.sayVar(8, 27, "%4d", I32(cache.TotalItems));
    // A whole percentage with the fraction dropped: 30 of 40 items give 75. A total of zero shows
    // 0 instead of dividing by it.
    const std::uint8_t cacheRatio =
        cache.TotalItems != 0 ? static_cast<std::uint8_t>(cache.Used * 100u / cache.TotalItems) : 0;
    s.sayVar(8, 33, "%3d", cacheRatio);
    const auto& system = orchestrator.SystemInfo;
    // Shown in units of 1024, as the K in the template says.
    s.sayVar(8, 56, "%6llu", U64(system.UsedMemory >> 10));
    s.sayVar(8, 64, "%6llu", U64(system.TotalMemory >> 10));
    const std::uint8_t memoryRatio =
        system.TotalMemory != 0 ? static_cast<std::uint8_t>(system.UsedMemory * 100u / system.TotalMemory) : 0;
    s.sayVar(8, 73, "%3d", memoryRatio);

    s.sayVar(9, 23, "%3d", snapshot->GetMinTemperature());
    s.sayVar(9, 28, "%3d", snapshot->GetAverageTemperature());
    s.sayVar(9, 33, "%3d", snapshot->GetMaxTemperature());
    const std::int32_t fpga = orchestrator.Zuq.FpgaTemperature;
    // The reading is in thousandths, so 45500 shows as 45; zero and negative readings show as 0.
    s.sayVar(9, 38, "%3d", fpga > 0 ? fpga / 1000 : 0);
    s.sayVar(9, 56, "%3d", system.ProcessCpuUsage);
    s.sayVar(9, 65, "%3d", system.GlobalCpuUsage);
    const UpTimeSplit up = SplitUpTime(system.UpTime);
    s.sayVar(10, 22, " %2u Y %2u M %2u D %2u H %2u M %2u S", up.years, up.months, up.days, up.hours, up.minutes,
             up.seconds);

    s.setColor(14, 0);
    s.say(12, 2, "Partitions");
    s.setColor(15, 0);
    s.say(13, 2, " Id    Description           GB       Blocks        To Rebuild       #Spares");
    if (partitions.empty())
        s.say(14, 2, "     No partition found !!!");

    // Rows past the screen's last are dropped by the console.
    int row = 14;
    for (const auto& partition : partitions) {
        if (row > CScreen::Rows)
            break;
        const short r = static_cast<short>(row);
        s.say(r, 2, " 01  XX + X x XX (XX MB)  XXXXXXXXX  XXXXXXXXX  XXXXXXXXX (XXX.XX %)    XX");
        s.sayVar(r, 3, "%2d", I32(partition.GetId()));
        // Shown as data plus parity: a RAID size of 10 with parity 2 prints "8 + 2".
        s.sayVar(r, 7, "%2d", I32(partition.GetRaidSize() - partition.GetRaidParity()));
        s.sayVar(r, 12, "%1d", I32(partition.GetRaidParity()));
        s.sayVar(r, 16, "%2d", I32(partition.GetMaxNumberOfTrays()));
        s.sayVar(r, 20, "%2d", I32(partition.GetBlockSize() >> 20));
        const std::uint64_t blocks = partition.GetAVCapacityInBlocks();
        const std::uint64_t toRebuild = partition.GetNbBlocksToRebuild();
        s.sayVar(r, 28, "%9llu", U64(partition.GetAVCapacityInGB()));
        s.sayVar(r, 39, "%9llu", U64(blocks));
        s.sayVar(r, 50, "%9llu", U64(toRebuild));
        // Without capacity the quotient is what the division gives: infinity,
        // or not-a-number when nothing is to rebuild.
        const float scaled = static_cast<float>(toRebuild) * 100.0f;
        const float percent = blocks != 0 ? scaled / static_cast<float>(blocks)
                              : toRebuild != 0 ? std::numeric_limits<float>::infinity()
                                               : std::numeric_limits<float>::quiet_NaN();
        s.sayVar(r, 61, "%6.2f", static_cast<double>(percent));
        s.sayVar(r, 74, "%2d", static_cast<int>(partition.GetSpares().size()));

        for (const auto& drive : partition.GetDiscarded()) {
            // Stepped before drawing, so the counter rests on the last row used when the loop
            // ends.
            ++row;
            // This leaves the inner loop alone; the counter is then past the last row, which also
            // skips the tray messages and ends the partition loop.
            if (row > CScreen::Rows)
                break;
            const short d = static_cast<short>(row);
            s.say(d, 2, "   [Disc.] Pos XX WWN 0xXXXXXXXXXXXXXXXX : ");
            s.sayVar(d, 17, "%02d", I32(drive.GetPosition()));
            s.sayVar(d, 26, "%llX", U64(drive.GetWorldWideNumber()));
            // Model and serial number from the unit, kept on this row.
            const std::string text = PeerText(drive.GetModel(), 16) + " SN " + PeerText(drive.GetSerialNumber(), 20);
            // Model and serial number can reach 40 characters together; the cut to 35 ends the
            // text at column 79, short of the frame.
            s.say(d, 45, PeerText(text, 80 - 45).c_str());
        }
        // The row after the drives is set aside for the tray message even if no tray lacks drives:
        // a partition on row 14 with two discarded drives uses 15 and 16, keeps 17, and the next
        // partition starts on 18.
        ++row;
        if (row <= CScreen::Rows) {
            const auto trays = partition.GetTrays();
            for (std::size_t t = 0; t < trays.size(); ++t)
                if (trays[t].GetNbDisk() < trays[t].GetMaxNbDisk())
                    s.sayVar(static_cast<short>(row), 2, "   [Tray %02d] Missing %d drives ", static_cast<int>(t),
                             I32(trays[t].GetMaxNbDisk() - trays[t].GetNbDisk()));
        }
        s.setForegroundColor(15);
        ++row;
    }
}
