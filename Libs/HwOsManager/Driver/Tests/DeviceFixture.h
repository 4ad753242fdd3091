#pragma once
// What the device access tests share: a simulated board installed as the
// device operations and the command runner, a set-user-id identity, a clock that
// moves on by itself, a recording log and a temporary file root whose /proc
// is the board's process table.
#include <CommandRunner.h>
#include <DeviceClock.h>
#include <DeviceLog.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>
#include <QrvTest/ReleasedFolder.h>

namespace DeviceTest {

// Each reading moves the clock on by one millisecond; sleeping moves it on
// at once. Both run a hook (a test lets the board look at the shared RAM).
// A test's threads may read it together (the hub's real-time thread and its
// background pass): the time is one atomic figure.
class FakeClock : public Qrv::Device::IClock {
public:
    std::atomic<std::uint32_t> now{0};
    std::vector<unsigned> sleeps;
    std::function<void()> onSleep;
    std::function<void()> onRead;

    std::uint32_t NowMs() override
    {
        if (onRead)
            onRead();
        return now++;
    }
    void SleepMs(unsigned ms) override
    {
        sleeps.push_back(ms);
        now += ms;
        if (onSleep)
            onSleep();
    }
};

class RecordingLog : public Qrv::Device::ILogSink {
public:
    std::vector<std::pair<int, std::string>> lines;
    std::mutex lock;
    void Write(int level, const char* text) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(level, text);
    }
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& line : lines)
            if (line.second.find(text) != std::string::npos)
                return true;
        return false;
    }
};

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        // The log server's last lines come as the process ends, after the teardown.
        QrvTest::RemoveAtExit(root);
        setenv("QRV_ROOT", root.c_str(), 1);
        board.AttachProcessTable(root + "/proc");
        Qrv::Device::InstallDeviceOps(&board);
        QrvPlatform::InstallCommandRunner(&board);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        Qrv::Device::InstallClock(&clock);
        Qrv::Device::InstallLogSink(&log);
    }

    // Puts another board in the place of the fixture's one (a row of a
    // table that scripts its own board); null puts the fixture's back.
    void Use(Sim::Board* other)
    {
        Sim::Board* installed = other != nullptr ? other : &board;
        Qrv::Device::InstallDeviceOps(installed);
        QrvPlatform::InstallCommandRunner(installed);
    }

    void TearDown() override
    {
        board.Stop();
        Qrv::Device::InstallLogSink(nullptr);
        Qrv::Device::InstallClock(nullptr);
        Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
        QrvPlatform::InstallCommandRunner(nullptr);
        Qrv::Device::InstallDeviceOps(nullptr);
        unsetenv("QRV_ROOT");
    }

    // Removed after the teardown, once the settings files the test replaced
    // have their old copies freed.
    QrvTest::ReleasedFolder rootFolder{"qrv-device-"};
    std::string root;
    Sim::Board board;
    Sim::SetUidIdentity identity;
    FakeClock clock;
    RecordingLog log;
};

} // namespace DeviceTest
