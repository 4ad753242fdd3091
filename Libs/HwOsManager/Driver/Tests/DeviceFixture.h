#pragma once
// What the device access tests share: a simulated board installed as the
// device operations and the command runner, a fake identity, a clock that
// moves on by itself, a recording log and a temporary file root whose /proc
// is the board's process table.
#include <CommandRunner.h>
#include <DeviceClock.h>
#include <DeviceLog.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace DeviceTest {

// Grants root (the process starts as a set-user-id program: real 1000,
// effective and saved 0) or refuses every change; records each change.
class FakeIdentity : public Qrv::ZoltLinuxTools::IIdentity {
public:
    uid_t real = 1000, effective = 0, saved = 0;
    bool refuse = false;
    std::vector<std::string> changes;

    int GetResUid(uid_t* r, uid_t* e, uid_t* s) override
    {
        *r = real;
        *e = effective;
        *s = saved;
        return 0;
    }
    uid_t GetUid() override { return real; }
    uid_t GetEuid() override { return effective; }
    int SetUid(uid_t uid) override
    {
        changes.push_back("setuid " + std::to_string(uid));
        if (refuse || (effective != 0 && uid != real && uid != saved))
            return -1;
        real = effective = uid;
        if (saved == 0 || uid == 0)
            saved = uid;
        return 0;
    }
    int SetEuid(uid_t uid) override
    {
        changes.push_back("seteuid " + std::to_string(uid));
        if (refuse || (effective != 0 && uid != real && uid != saved))
            return -1;
        effective = uid;
        return 0;
    }
    int SetResUid(uid_t r, uid_t e, uid_t s) override
    {
        changes.push_back("setresuid " + std::to_string(r) + " " + std::to_string(e) + " " + std::to_string(s));
        if (refuse)
            return -1;
        real = r;
        effective = e;
        saved = s;
        return 0;
    }
    mode_t Umask(mode_t mask) override { return mask; }
    int Chown(const char*, uid_t, gid_t) override { return 0; }
    int Fchown(int, uid_t, gid_t) override { return 0; }
};

// Each reading moves the clock on by one millisecond; sleeping moves it on
// at once and runs a hook (a test lets the board look at the shared RAM).
class FakeClock : public Qrv::Device::IClock {
public:
    std::uint32_t now = 0;
    std::vector<unsigned> sleeps;
    std::function<void()> onSleep;

    std::uint32_t NowMs() override { return now++; }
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
        char pattern[] = "/tmp/qrv-device-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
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
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string root;
    Sim::Board board;
    FakeIdentity identity;
    FakeClock clock;
    RecordingLog log;
};

} // namespace DeviceTest
