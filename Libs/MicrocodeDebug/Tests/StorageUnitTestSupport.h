#pragma once
// The storage-unit pages' tests: the unit played by the stand-in on a port of
// its own, a snapshot the test owns bound as the pages' snapshot, the screen
// under test, and a fixed unit whose pages are written out by hand.
#include "ScreenTestSupport.h"
#include "YQ4DebugScreen.h"

#include <QRV/STRV/Api/System.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <memory>
#include <string>
#include <vector>

namespace MicrocodeDebugTest {

namespace StorageUnit {
namespace Data = QRV::STRV::Data;
using QRV::STRV::Api::Management::System;

inline constexpr std::uint64_t WwnBase = 0x5000C50000000000ull;

inline Data::DiskImpl::Disk Drive(unsigned n, std::uint8_t temperature = 40,
                                  Data::DiskImpl::DeviceType type = Data::DiskImpl::DirectAccess)
{
    Data::DiskImpl::BaseInfo info;
    info.SetWorldWideNumber(WwnBase + n);
    info.SetSerialNumber("SN" + std::to_string(n));
    info.SetVendor("VEND");
    info.SetModel("MODEL" + std::to_string(n));
    info.SetRevision("R1");
    info.SetCapacityInLba(2000000000ull); // 1,024 GB of 512-byte blocks
    info.SetLBASize(512);
    info.SetPosition(n);
    info.SetState(Data::DiskImpl::Ok);
    info.SetDeviceType(type);
    info.GetTemperature().current = temperature;
    return Data::DiskImpl::Disk(info, Data::DiskImpl::Stats());
}

inline Data::TrayImpl::Tray Tray(std::vector<std::uint64_t> wwns, std::uint64_t avBlocks, std::uint64_t bytes,
                                 std::uint64_t toRebuild = 0, Data::DiskImpl::Stats session = Data::DiskImpl::Stats())
{
    Data::TrayImpl::BaseInfo info;
    info.SetDisksWWN(std::move(wwns));
    info.SetAVCapacityInBlocks(avBlocks);
    info.SetCapacityInBytes(bytes);
    info.SetAVCapacityInBytes(bytes);
    info.SetParity(1);
    info.SetBlockSize(8u << 20);
    Data::TrayImpl::Stats stats;
    stats.SetNbBlocksToRebuild(toRebuild);
    stats.SetSessionStats(std::move(session));
    return Data::TrayImpl::Tray(info, stats);
}

inline Data::BrzImpl::ChannelStats Channel(std::uint32_t bandwidth, std::uint32_t queue, std::uint8_t ratio)
{
    Data::BrzImpl::ChannelStats c;
    c.Bandwidth = bandwidth;
    c.NbInQueue = queue;
    c.UsageRatio = ratio;
    return c;
}

inline std::uint64_t Wwn(unsigned n) { return n == 0 ? 0 : WwnBase + n; }

// The unit whose pages the tests write out: version 1.2.3 "rc1"; 14 drives
// (drive 1 at 30 degrees, drive 2 at 50, the others at 40); partition 1
// (RAID 3 with parity 1, 8 MB blocks) with a complete tray of drives 1-3 and
// two incomplete ones (drives 4 and 5 of three slots, drive 6 of three), 300
// blocks to rebuild, spare 9, discarded drives 7 and 8; partition 2 (RAID 5
// with parity 2) with one tray of drives 10-14 and 2^31 + 5 blocks; the
// orchestrator's figures; log channels "raid" (info) and "cache" (err).
inline void FixedUnit(Sim::PeerBoards::StorageUnitBoard& board)
{
    board.SetVersion(Data::Version(1, 2, 3, "rc1"));
    std::vector<Data::DiskImpl::Disk> drives;
    for (unsigned n = 1; n <= 14; ++n)
        drives.push_back(Drive(n, n == 1 ? 30 : n == 2 ? 50 : 40));
    // Drive 1: 1 year, 1 month, 1 day, 1 hour and 1 minute powered on; its
    // environmental records and defect lists.
    {
        auto info = drives[0].GetBaseInfo();
        info.SetPowerOnTime(525600u + 43200u + 1440u + 60u + 1u);
        auto& t = info.GetTemperature();
        t.lifeTimeMin = 3;
        t.lifeTimeMax = 40;
        t.lowCritical = 5;
        t.highCritical = 60;
        t.lowOperating = 20;
        t.highOperating = 50;
        auto& h = info.GetHumidity();
        h.current = 45;
        h.lifeTimeMin = 10;
        h.lifeTimeMax = 80;
        h.highCritical = 90;
        h.lowOperating = 20;
        h.highOperating = 70;
        info.SetPrimaryDefect(12345678901ull);
        info.SetGrownDefect(7);
        info.SetStartStopCycles(42);
        Data::DiskImpl::Stats stats;
        drives[0] = Data::DiskImpl::Disk(info, stats);
    }
    // Drive 2: no critical high limit, so no critical flag.
    {
        auto info = drives[1].GetBaseInfo();
        info.GetTemperature().lifeTimeMin = 1;
        info.GetTemperature().lowCritical = 5;
        drives[1] = Data::DiskImpl::Disk(info, Data::DiskImpl::Stats());
    }
    drives.push_back(Drive(15, 0, Data::DiskImpl::EnclosureServices));
    board.SetDrives(drives);

    Data::Partition first;
    first.SetId(1);
    first.SetRaidSize(3);
    first.SetRaidParity(1);
    first.SetBlockSize(8u << 20);
    first.SetMaxNumberOfTrays(2);
    // The complete tray's session: three reads (2 ms and 4 ms, one failed),
    // one write of 0.5 ms, four commands queued.
    Data::DiskImpl::Stats session;
    session.AddOperation(1u << 20, 2000, true, true);
    session.AddOperation(1u << 20, 4000, true, true);
    session.AddOperation(0, 0, true, false);
    session.AddOperation(1u << 20, 500, false, true);
    session.SetNbInQueue(4);
    first.AddTray(Tray({Wwn(1), Wwn(2), Wwn(3)}, 1000, 1500000000ull, 0, session));
    first.AddTray(Tray({Wwn(4), Wwn(5), 0}, 1000, 1500000000ull, 300));
    first.AddTray(Tray({Wwn(6), 0, 0}, 1000, 1500000000ull));
    first.AddSpare(Wwn(9));
    first.AddDiscarded(Wwn(7));
    first.AddDiscarded(Wwn(8));
    Data::Partition second;
    second.SetId(2);
    second.SetRaidSize(5);
    second.SetRaidParity(2);
    second.SetBlockSize(16u << 20);
    second.SetMaxNumberOfTrays(1);
    second.AddTray(Tray({Wwn(10), Wwn(11), Wwn(12), Wwn(13), Wwn(14)}, 2147483653ull, 4000000000ull));
    board.SetPartitions({first, second});

    Data::OrchestratorImpl::Orchestrator o;
    o.Brz.Stats.Read = Channel(100u << 20, 3, 40);
    o.Brz.Stats.Write = Channel(200u << 20, 2, 30);
    o.Brz.Stats.Rebuild = Channel(0, 1, 250);
    o.DiskInfo.Stats.Read = Channel(50u << 20, 0, 10);
    o.DiskInfo.Stats.Write = Channel(60u << 20, 0, 20);
    o.NbInQueue = 7;
    o.NbNotifInQueue = 12345;
    o.CacheInfo.Used = 512;
    o.CacheInfo.TotalItems = 2048;
    o.SystemInfo.UsedMemory = 256ull << 20;
    o.SystemInfo.TotalMemory = 900ull << 20;
    o.SystemInfo.GlobalCpuUsage = 55;
    o.SystemInfo.ProcessCpuUsage = 12;
    o.SystemInfo.UpTime = 31536000u + 2592000u + 86400u + 3600u + 61u;
    o.Zuq.FpgaTemperature = 43500;
    Data::ZUQ::XGbe sfp0;
    sfp0.CrcError = 1;
    sfp0.OverflowError = 2;
    sfp0.GenError = 3;
    sfp0.PacketCounter = 4;
    sfp0.PauseCoutner = 5;
    sfp0.LinkStatus = 1;
    Data::ZUQ::XGbe sfp1;
    sfp1.CrcError = 0x10;
    sfp1.PacketCounter = 0xABCDEF;
    o.Zuq.SFPs = {sfp0, sfp1};
    o.Timeout = 5000;
    o.DefaultTimeout = 5000;
    board.SetOrchestrator(o);
    board.SetLogChannels({Data::LogChannel("raid", 2), Data::LogChannel("cache", 4)});
}
} // namespace StorageUnit

// A row written as the Parts describe it: `line` from column 1, then each
// text over the row from its column.
inline std::string Overlay(std::string line, const std::vector<std::pair<int, std::string>>& texts)
{
    for (const auto& [column, text] : texts) {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        if (line.size() < at + text.size())
            line.resize(at + text.size(), ' ');
        line.replace(at, text.size(), text);
    }
    return line;
}

// A row inside the frame: column 1 is the border (drawn as a blank), the
// page's text from column 2.
inline std::string Framed(const std::string& fromColumn2, const std::vector<std::pair<int, std::string>>& values = {})
{
    return Overlay(" " + fromColumn2, values);
}

class StorageUnitScreen : public ScreenFixture {
protected:
    StorageUnitScreen()
    {
        port = board.Start();
        system = std::make_unique<StorageUnit::System>(board.Endpoint());
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_GT(port, 0);
        IYQ4DebugScreen::BindSnapshot(system.get());
    }
    void TearDown() override
    {
        IYQ4DebugScreen::BindSnapshot(nullptr);
        ScreenFixture::TearDown();
    }
    // What the hub's storage thread does once.
    void Refresh()
    {
        system->RefreshData();
        system->RefreshLogInfo();
    }
    void ShowPage(unsigned page)
    {
        while (screen.CurrentPage() != page)
            screen.V_Key(YQ4DebugScreen::KeyPageDown);
    }
    Grid Draw(int full = 0) { return ScreenFixture::Draw(screen, full); }
    std::vector<unsigned> DebugIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& call : board.DebugCalls())
            ids.push_back(call.id);
        return ids;
    }

    Sim::PeerBoards::StorageUnitBoard board;
    int port = -1;
    std::unique_ptr<StorageUnit::System> system;
    YQ4DebugScreen screen{"tcp://169.254.0.3:7000"};
};

} // namespace MicrocodeDebugTest
