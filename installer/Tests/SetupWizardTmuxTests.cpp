// Drives the setupwizard program in a tmux session and reads its screen.
// Commands only go to a journal (QRV_INSTALLER_DRY_RUN) and every fixed path
// lies below a temporary root.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace InstallerTest;

namespace {

std::string Capture(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    ::pclose(p);
    return out;
}

class WizardSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
        socket_ = "qrv-installer-test-" + std::to_string(::getpid());
        // The installed disk: one current version.
        root.Write("mnt/SYS/Versions/15.02.01.4567/Version.json",
                   R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})");
        std::filesystem::create_directory_symlink(root / "mnt/SYS/Versions/15.02.01.4567",
                                                  root / "mnt/SYS/Versions/current");
        work.Write("installer.log", "log of an earlier run\n");
    }

    void TearDown() override
    {
        if (!socket_.empty()) {
            Capture("tmux -L " + socket_ + " kill-server 2>/dev/null");
            // The server leaves its socket file behind.
            const char* dir = std::getenv("TMUX_TMPDIR");
            std::error_code ec;
            std::filesystem::remove(std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(::getuid()) +
                                        "/" + socket_,
                                    ec);
        }
    }

    void Boot(const std::string& cmdline) { root.Write("proc/cmdline", cmdline + "\n"); }

    void Launch(const std::string& args)
    {
        const std::string inner = "cd " + work.Path() + " && env QRV_ROOT=" + root.Path() +
                                  " QRV_INSTALLER_DRY_RUN=" + (work / "journal") + " " + QRV_SETUPWIZARD_PATH + " " +
                                  args + "; echo $? > " + (work / "status") + "; sleep 60";
        const std::string cmd = "tmux -L " + socket_ + " new-session -d -s wiz -x 80 -y 25 '" + inner + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string Screen() { return Capture("tmux -L " + socket_ + " capture-pane -p -t wiz"); }

    void Send(const std::string& keys) { Capture("tmux -L " + socket_ + " send-keys -t wiz " + keys); }

    // Polls (bounded) until the condition holds.
    bool WaitFor(const std::function<bool()>& cond, double seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return cond();
    }
    bool ScreenShows(const std::string& text, double seconds = 10)
    {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; }, seconds);
    }
    std::string ExitStatus(double seconds = 10)
    {
        WaitFor([&] { return !work.Read("status").empty(); }, seconds);
        std::string s = work.Read("status");
        while (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        return s;
    }

    TempDir root;
    TempDir work;
    std::string socket_;
};

} // namespace

TEST_F(WizardSession, InstallMenuFromTheKey)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz initrd=/boot/initrd");
    Launch("-e \"Support: call 555\"");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    const std::string screen = Screen();
    for (const char* entry : {"1 Install Tavrolix", "2 Format and Install Tavrolix", "3 Versions",
                              "4 Clear configuration lines", "5 Exit to shell", "6 Support contact", "7 Licenses",
                              "8 Shutdown", "Support: call 555", "<ENTER> or number to select the operation."}) {
        EXPECT_NE(screen.find(entry), std::string::npos) << entry << "\n" << screen;
    }
    EXPECT_EQ(screen.find("Start version"), std::string::npos);

    // The versions sub-menu, then Escape back to the main menu.
    Send("3");
    ASSERT_TRUE(ScreenShows("2 Delete all unused versions")) << Screen();
    EXPECT_NE(Screen().find("<ESC> return to the main menu"), std::string::npos);
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();

    // Shutdown runs "halt" as root (into the journal here) and comes back.
    Send("8");
    ASSERT_TRUE(WaitFor([&] { return work.Read("journal") == "run root halt\n"; }))
        << work.Read("journal") << work.Read("installer.log") << Screen();
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue"));

    // Exit to shell: status 2.
    Send("Down Down Down Down Enter");
    EXPECT_EQ(ExitStatus(), "2");

    const std::string log = work.Read("installer.log");
    EXPECT_EQ(log.find("earlier run"), std::string::npos);
    EXPECT_NE(log.find("\t|\t0\t|\tLog created!\n"), std::string::npos) << log;
    EXPECT_LT(log.find("Log created!"), log.find("StartStep selected item: -1"));
    EXPECT_NE(log.find("StartStep selected item: 13"), std::string::npos) << log;
    EXPECT_NE(log.find("StartStep selected item: 10"), std::string::npos) << log;
}

TEST_F(WizardSession, MaintenanceMenuCountsDownAndStartsTheCurrentVersion)
{
    Boot("BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz ro");
    Launch("--timer --show-revisions");
    ASSERT_TRUE(ScreenShows("Tavrolix Maintenance")) << Screen();
    EXPECT_NE(Screen().find("1 Start version 15.02.01.4567"), std::string::npos) << Screen();
    ASSERT_TRUE(ScreenShows("Automatically start in")) << Screen();
    EXPECT_EQ(ExitStatus(12), "0") << Screen();
    EXPECT_TRUE(work.Read("journal").empty());
}

TEST_F(WizardSession, OptionChoosesTheMenuAndAKeyStopsTheCountdown)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    // -i then -m: the maintenance menu; without -r the version has no revision.
    Launch("-i -m -t");
    ASSERT_TRUE(ScreenShows("Automatically start in")) << Screen();
    EXPECT_NE(Screen().find("1 Start version 15.02.01"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("15.02.01.4567"), std::string::npos) << Screen();
    Send("Down");
    ASSERT_TRUE(WaitFor([&] { return Screen().find("Automatically start in") == std::string::npos; })) << Screen();
    // Still waiting for a choice after the countdown would have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(7500));
    EXPECT_TRUE(work.Read("status").empty());
    Send("4"); // Exit to shell
    EXPECT_EQ(ExitStatus(), "2");
}
