// Drives the setupwizard program in a tmux session and reads its screen.
// Commands only go to a journal (QRV_INSTALLER_DRY_RUN) and every fixed path
// lies below a temporary root.
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/TextSteps.h"
#include "TestSupport.h"
#include "ZoltLinuxTools/SystemRunner.h"

#include <QrvTest/KilledExtraction.h>
#include <curses.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SetupWizardTmuxTestsCases {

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
        LaunchProgram(QRV_SETUPWIZARD_PATH, "QRV_INSTALLER_DRY_RUN=" + (work / "journal"), args);
    }

    // The program with a fast start countdown: one of its seconds lasts
    // kCountdownMs (no disk is offered: the device list names no file).
    static constexpr int kCountdownMs = 40;
    void LaunchWithFastCountdown(const std::string& args)
    {
        LaunchProgram(QRV_SETUPWIZARD_TESTHOST_PATH,
                      "QRV_TEST_JOURNAL=" + (work / "journal") + " QRV_INSTALLER_DEVICES=" + (work / "no-disk.img") +
                          " QRV_TEST_COUNTDOWN_MS=" + std::to_string(kCountdownMs),
                      args);
    }

    // Starts the program in a new tmux session (an earlier one is ended) of
    // `columns` x `lines`.
    void LaunchProgram(const std::string& program, const std::string& environment, const std::string& args,
                       int columns = 80, int lines = 25)
    {
        Capture("tmux -L " + socket_ + " kill-session -t wiz 2>/dev/null");
        std::remove((work / "status").c_str());
        const std::string inner = "cd " + work.Path() + " && env QRV_ROOT=" + root.Path() + " " + environment + " " +
                                  program + " " + args + "; echo $? > " + (work / "status") + "; sleep 60";
        const std::string cmd = "tmux -L " + socket_ + " new-session -d -s wiz -x " + std::to_string(columns) + " -y " +
                                std::to_string(lines) + " '" + inner + "'";
        // Ending the last session ends its server, which may still be going
        // away ("server exited unexpectedly"): try again for a while.
        int status = -1;
        for (int attempt = 0; attempt < 50 && status != 0; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            status = std::system(cmd.c_str());
        }
        ASSERT_EQ(status, 0);
    }

    std::string Screen() { return Capture("tmux -L " + socket_ + " capture-pane -p -t wiz"); }
    // The words on the screen, each run of blanks and line ends one blank:
    // a text wrapped by the program, or by the terminal after it ended,
    // reads as one line.
    std::string ScreenWords()
    {
        const std::string screen = Capture("tmux -L " + socket_ + " capture-pane -p -J -t wiz");
        std::string words;
        for (const char c : screen) {
            const bool blank = c == ' ' || c == '\n' || c == '\t';
            if (!blank) {
                words.push_back(c);
            } else if (!words.empty() && words.back() != ' ') {
                words.push_back(' ');
            }
        }
        return words;
    }

    void Resize(int columns, int lines)
    {
        Capture("tmux -L " + socket_ + " resize-window -t wiz -x " + std::to_string(columns) + " -y " +
                std::to_string(lines));
    }

    // The program's process: the child of the session's shell; 0 while
    // there is none.
    pid_t ProgramPid()
    {
        const std::string shell = Capture("tmux -L " + socket_ + " display -p -t wiz '#{pane_pid}'");
        const long pid = std::strtol(shell.c_str(), nullptr, 10);
        if (pid <= 0) {
            return 0;
        }
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        long child = 0;
        return children >> child ? static_cast<pid_t>(child) : 0;
    }

    // Whether the program waits for a key: its main thread blocked in a read
    // of the terminal (or a poll of it). The thread's system call file opens
    // for its owner, but only a tracer reads it, which a ptrace scope can
    // forbid: the thread's state then tells that it sleeps, in that read or
    // not. True when nothing can be seen (the program is gone), so that the
    // keys are sent anyway.
    bool ProgramWaitsForAKey()
    {
        const pid_t pid = ProgramPid();
        if (pid <= 0) {
            return false;
        }
        const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
        std::ifstream in(task + "/syscall");
        std::string line;
        if (!std::getline(in, line)) {
            std::ifstream stat(task + "/stat");
            std::string fields;
            if (!std::getline(stat, fields)) {
                return true;
            }
            // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses.
            const size_t name = fields.rfind(')');
            return name == std::string::npos || name + 2 >= fields.size() || fields[name + 2] == 'S';
        }
        std::istringstream fields(line);
        long number = -1;
        std::string firstArgument;
        if (!(fields >> number >> firstArgument)) {
            return false; // "running"
        }
        // read(0, ...) or one of the waits curses uses for a timed read.
        const auto timedWait = [number] {
#ifdef SYS_poll
            if (number == SYS_poll) {
                return true;
            }
#endif
#ifdef SYS_select
            if (number == SYS_select) {
                return true;
            }
#endif
            return number == SYS_ppoll || number == SYS_pselect6;
        };
        return (number == SYS_read && firstArgument == "0x0") || timedWait();
    }
    // Types the keys once the program waits for one: each of its waits drops
    // what was typed before it, as an operator's keys typed while a step works
    // are dropped.
    void Send(const std::string& keys)
    {
        WaitFor([&] { return ProgramWaitsForAKey(); });
        Type(keys);
    }
    // Types the keys at once, whatever the program is doing.
    void Type(const std::string& keys) { Capture("tmux -L " + socket_ + " send-keys -t wiz " + keys); }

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
    // On the screen as it is, or on the screen unwrapped (below).
    bool ScreenShows(const std::string& text, double seconds = 10)
    {
        return WaitFor(
            [&] { return Screen().find(text) != std::string::npos || Unwrapped().find(text) != std::string::npos; },
            seconds);
    }
    // The screen's rows trimmed and joined by one space each: a text the
    // program wrapped at the pane's width reads whole there, wherever its
    // breaks fell (the paths in it are as long as the temporary folder's).
    std::string Unwrapped()
    {
        std::string joined;
        std::istringstream rows(Screen());
        for (std::string row; std::getline(rows, row);) {
            const std::size_t first = row.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            joined += (joined.empty() ? "" : " ") + row.substr(first, row.find_last_not_of(' ') + 1 - first);
        }
        return joined;
    }
    // Whether the screen comes to show only the line of the size needed, as
    // the program says it at the start (wrapped at the terminal's width),
    // with `hidden` no longer on it.
    bool CoveredBySizeLine(int columns, int lines, const std::string& hidden)
    {
        using Qrv::Tavrolix::InstallerWizard::WizardStep;
        std::string expected;
        for (const std::string& row : WizardStep::WrapText(WizardStep::TooSmallNotice(columns, lines), columns)) {
            expected += row + "\n";
        }
        return WaitFor([&] {
            const std::string screen = Screen();
            return screen.rfind(expected, 0) == 0 && screen.find(hidden) == std::string::npos;
        });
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
    // A dry run says so in the title line.
    EXPECT_NE(screen.find("Tavrolix Install and Rescue   [dry run]"), std::string::npos) << screen;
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

    // Shutdown asks first; "n" switches nothing off.
    Send("8");
    ASSERT_TRUE(ScreenShows("The server will be switched off. Continue? (y/n)")) << Screen();
    EXPECT_NE(Screen().find("<Y> yes, <N> no"), std::string::npos) << Screen();
    Send("n");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    EXPECT_EQ(work.Read("journal"), "");
    // "y" runs "halt" as root (into the journal here) and comes back.
    Send("8");
    ASSERT_TRUE(ScreenShows("The server will be switched off. Continue? (y/n)")) << Screen();
    Send("y");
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
    // Without the timer: the start entry with the revision, and no countdown.
    Launch("--show-revisions");
    ASSERT_TRUE(ScreenShows("1 Start version 15.02.01.4567")) << Screen();
    EXPECT_EQ(Screen().find("Automatically start in"), std::string::npos) << Screen();
    Send("4"); // Exit to shell
    ASSERT_EQ(ExitStatus(), "2") << Screen();

    LaunchWithFastCountdown("--timer --show-revisions");
    EXPECT_EQ(ExitStatus(), "0") << Screen();
    EXPECT_TRUE(work.Read("journal").empty());
    EXPECT_NE(work.Read("installer.log").find("StartStep selected item: 1\n"), std::string::npos)
        << work.Read("installer.log");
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
    EXPECT_TRUE(work.Read("status").empty());
    Send("4"); // Exit to shell
    EXPECT_EQ(ExitStatus(), "2");
}

namespace {

// The install script of the fake packages: it records its arguments, makes
// the version directory with its manifest and network files, and the
// "current" link when there is none yet.
const char* const kFakeInstallScript =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" >> install-args\n"
    "v=\"$4/$3\"\n"
    "mkdir -p \"$v/etc/network\" \"$4/boot/syslinux\"\n"
    "printf '{\"name\":\"%s\",\"version\":\"%s\",\"revision\":\"%s\"}' \"$2\" \"${3%.*}\" \"${3##*.}\" > \"$v/Version.json\"\n"
    "case \"$3\" in 15.03.*) a=10.1.2.50 ;; *) a=10.1.2.3 ;; esac\n"
    "printf 'auto pc_lan_1\\niface pc_lan_1 inet static\\n    address %s\\n    netmask 255.255.0.0\\n"
    "    gateway 10.1.0.1\\n' \"$a\" > \"$v/etc/network/interfaces\"\n"
    "echo Tavrolix > \"$v/etc/hostname\"\n"
    "printf '127.0.0.1\\tlocalhost\\n127.0.1.1\\tTavrolix\\n' > \"$v/etc/hosts\"\n"
    ": > \"$v/etc/resolv.conf\"\n"
    "[ -e \"$4/current\" ] || ln -s \"$3\" \"$4/current\"\n";

// Stops the test when the text does not appear.
#define AT(...) ASSERT_NO_FATAL_FAILURE(At(__VA_ARGS__))

class InstallFlow : public WizardSession {
protected:
    void SetUp() override
    {
        WizardSession::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root: disk reads switch to user 0";
        }
        // A fresh machine booted from the key: no installed system yet.
        std::filesystem::remove_all(root / "mnt/SYS");
        Boot("BOOT_IMAGE=/boot/vmlinuz initrd=/boot/initrd");
        Key();
        for (const char* image : {"a.img", "b.img"}) {
            MakeImage(work / image, 9437184LL * 512); // 4.5 GiB, sparse
        }
    }

    // The installation key, mounted, with its boot files and two packages.
    void Key()
    {
        root.Write("etc/mtab", "/dev/sdkey1 " + root.Path() + "/mnt/USB vfat ro 0 0\n");
        root.Write("mnt/USB/data/bootLinux.config", "DEFAULT TavrolixLinux\n");
        root.Write("mnt/USB/data/QRVTavrolix.jpg", "jpg");
        root.MakeDir("mnt/USB/Packages");
        for (const char* version : {"15.02.01.4567", "15.03.00.1"}) {
            MakeArchive(root / (std::string("mnt/USB/Packages/Tavrolix_") + version + ".tar.gz"), false,
                        {{"./Version.json", "{}", "", -1}, {"./Install.sh", kFakeInstallScript, "", -1}});
        }
    }

    void Run(const std::string& args, const std::string& environment = "")
    {
        LaunchProgram(QRV_SETUPWIZARD_TESTHOST_PATH,
                      "QRV_TEST_JOURNAL=" + (work / "journal") + " QRV_INSTALLER_DEVICES=" + (work / "a.img") + ":" +
                          (work / "b.img") + " " + environment,
                      args);
    }

    // The program's process, once it is the installer the session started.
    pid_t InstallerPid()
    {
        const pid_t pid = ProgramPid();
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        comm >> name;
        EXPECT_EQ(name.rfind("setupwizard", 0), 0u) << name;
        return pid;
    }

    // Waits for the text, then sends the keys.
    void At(const std::string& text, const std::string& keys, double seconds = 20)
    {
        ASSERT_TRUE(ScreenShows(text, seconds)) << "waiting for: " << text << "\n"
                                                << Screen() << "\n"
                                                << work.Read("installer.log");
        Send(keys);
    }

    std::string Versions() { return root / "mnt/SYS/Versions"; }

    // From the start menu to the package choice of "Format and Install" on
    // the second disk; `packageKeys` choose the package.
    void FormatAndInstallUpToThePackage(const std::string& packageKeys)
    {
        AT("Tavrolix Install and Rescue", "2");
        AT("<ENTER> to continue the installation anyway", "Enter");
        AT("Select the target disk:", "Down Enter");
        AT("Select the package to install:", packageKeys, 30);
    }
};

} // namespace

TEST_F(InstallFlow, FormatInstallAnotherVersionAndSwitch)
{
    const std::string image = work / "b.img";

    // 1. Format and install the older package on the second image disk.
    Run("");
    AT("Tavrolix Install and Rescue", "2");
    // The hardware check's warning stays until a key is pressed, and says what continuing means.
    ASSERT_TRUE(ScreenShows("Incompatible Zolt board to install Tavrolix")) << Screen();
    EXPECT_NE(Screen().find("Continuing installs Tavrolix anyway, on hardware it does not support."), std::string::npos)
        << Screen();
    AT("<ENTER> to continue the installation anyway", "Enter");
    // Each disk with its size.
    ASSERT_TRUE(ScreenShows("Select the target disk:")) << Screen();
    EXPECT_NE(Screen().find(work / "a.img" + " 4.8 GB"), std::string::npos) << Screen();
    AT("Select the target disk:", "Down Enter");
    // The package comes before the format question: nothing is erased yet,
    // and nothing is marked installed on a disk a format erases.
    AT("Select the package to install:", "Down", 30);
    ASSERT_TRUE(ScreenShows("15.02.01  Linux")) << Screen();
    EXPECT_EQ(Screen().find("(installed"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("<ESC> return to the main menu"), std::string::npos) << Screen();
    Send("Enter");
    // The question names the disk, its size, what is lost and the package.
    ASSERT_TRUE(ScreenShows("Continue? (y/n)")) << Screen();
    EXPECT_NE(Screen().find("Disk: " + image + " ("), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("4.8 GB)"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("All partitions of this disk will be erased, with all their data."), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Then Tavrolix 15.02.01 (Linux) is installed on it."), std::string::npos) << Screen();
    Send("y");
    // The network form shows what the installed system's files hold; no
    // warning about the boot entry came before it (Debian's syslinux cannot
    // save a default entry: the boot menu's default line is written).
    ASSERT_TRUE(ScreenShows("<ENTER> to apply configuration", 90)) << Screen() << work.Read("installer.log");
    EXPECT_EQ(work.Read("installer.log").find("Syslinux change default entry"), std::string::npos)
        << work.Read("installer.log");
    EXPECT_NE(work.Read("installer.log").find("\t|\t0\t|\tDefault boot entry: TavrolixLinux"), std::string::npos)
        << work.Read("installer.log");
    EXPECT_EQ(root.Read("mnt/DOS/boot/syslinux/syslinux.cfg"), "DEFAULT TavrolixLinux\n");
    EXPECT_NE(Screen().find("10.1.2.3"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("192.168.1.1"), std::string::npos) << Screen();
    // Too small a terminal covers the form with the line the program
    // starts with; what is typed meanwhile is not taken.
    Resize(80, 23);
    ASSERT_TRUE(CoveredBySizeLine(80, 23, "IP Address:")) << Screen();
    Send("x Enter");
    // A resize draws the form again whole, with what it holds.
    for (const auto& [columns, lines] : {std::pair {110, 32}, std::pair {80, 25}}) {
        Resize(columns, lines);
        ASSERT_TRUE(WaitFor([&] {
            const std::string screen = Screen();
            return std::count(screen.begin(), screen.end(), '\n') == lines &&
                   screen.find("<ENTER> to apply configuration") != std::string::npos &&
                   screen.find("IP Address: 10.1.2.3") != std::string::npos &&
                   screen.find("Settings of Tavrolix 15.02.01 (Linux), the active version.") != std::string::npos;
        })) << columns << "x" << lines << "\n" << Screen();
        // The "x" typed under the notice is in no field.
        EXPECT_EQ(Screen().find("Tavrolixx"), std::string::npos) << Screen();
    }
    // The mode field says how it changes, in plain text.
    Send("Tab");
    ASSERT_TRUE(ScreenShows("Mode:       static   <SPACE> changes")) << Screen();
    // A letter in an address field is refused in words, said until the next
    // key (a move to another field); a bad mask is said, and the reason goes
    // with a change of mode.
    Send("Tab x");
    ASSERT_TRUE(ScreenShows("An address takes digits and dots only.")) << Screen();
    Send("Tab");
    ASSERT_TRUE(WaitFor([&] { return Screen().find("An address takes digits and dots only.") == std::string::npos; }))
        << Screen();
    EXPECT_NE(Screen().find("IP Address: 10.1.2.3 "), std::string::npos) << Screen();
    Send("BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
    Send("255.0.255.0 Enter");
    AT("Invalid net mask", "BTab BTab Space");
    ASSERT_TRUE(WaitFor([&] { return Screen().find("Invalid net mask") == std::string::npos; })) << Screen();
    EXPECT_EQ(Screen().find("IP Address:"), std::string::npos) << Screen();
    Send("Space Tab Tab BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
    Send("255.255.0.0");
    // A host name that starts with a digit is refused.
    AT("Submask:    255.255.0.0  ", "BTab BTab BTab BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
    Send("1abc Enter");
    AT("Invalid hostname, here are the main constraints:", "BSpace BSpace BSpace BSpace");
    Send("studio-a Enter");
    AT("Installation is done, remove the USB key then press <ENTER>", "Enter");
    ASSERT_EQ(ExitStatus(30), "2") << Screen() << work.Read("installer.log");

    std::string journal = work.Read("journal");
    for (const std::string& line : {"run mkfs.fat -F 16 -n DOS " + image + "1", "run mkfs.ext4 -L LINUX -O ^64bit " + image + "2",
                                    "run mkswap -L SWAP " + image + "3", "run root syslinux -i -d /boot/syslinux " + image + "1",
                                    "run root ./Install.sh " + root.Path() + "/mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz",
                                    std::string("reboot")}) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    }
    // The other disk was only looked at.
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(work / "a.img") != std::string::npos) {
            EXPECT_EQ(line.rfind("run udevadm info", 0), 0U) << line;
        }
    }
    EXPECT_EQ(work.Read("install-args"), root.Path() + "/mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz\nTavrolix\n"
                                                       "15.02.01.4567\n" + Versions() + "\n");
    std::string log = work.Read("installer.log");
    EXPECT_NE(log.find("Installation succeed!"), std::string::npos) << log;
    // Every line says something: the package brings no network script, which is said in words.
    EXPECT_NE(log.find("\t|\t2\t|\tThe network settings script of the installed system"), std::string::npos) << log;
    std::istringstream logLines(log);
    for (std::string line; std::getline(logLines, line);) {
        EXPECT_TRUE(line.size() > 3 && line.compare(line.size() - 3, 3, "\t|\t") != 0) << "[" << line << "]\n" << log;
    }
    EXPECT_EQ(root.Read("mnt/SYS/Versions/15.02.01.4567/etc/hostname"), "studio-a\n");
    EXPECT_NE(root.Read("mnt/SYS/Versions/15.02.01.4567/etc/network/interfaces").find("address 10.1.2.3"), std::string::npos);
    EXPECT_NE(root.Read("mnt/SYS/Versions/15.02.01.4567/etc/hosts").find("127.0.1.1\tstudio-a"), std::string::npos);

    // 2. A plain installation of the newer package: the disk is ready.
    std::remove((work / "install-args").c_str());
    Run("");
    // First, clearing the configuration lines: this disk's new DOS
    // partition holds none, which is said without a question.
    AT("Tavrolix Install and Rescue", "4");
    AT("Select the target disk:", "Down Enter");
    ASSERT_TRUE(ScreenShows("there is nothing to clear.", 30)) << Screen();
    EXPECT_NE(Unwrapped().find("There are no configuration lines on " + image + ":"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("(y/n)"), std::string::npos) << Screen();
    Send("Enter");
    EXPECT_EQ(work.Read("installer.log").find("Error"), std::string::npos) << work.Read("installer.log");
    AT("Tavrolix Install and Rescue", "1");
    AT("Incompatible Zolt board to install Tavrolix", "Enter");
    AT("Select the target disk:", "Down Enter");
    // The versions the disk holds are marked.
    ASSERT_TRUE(ScreenShows("Select the package to install:", 30)) << Screen();
    ASSERT_TRUE(ScreenShows("15.02.01  Linux  (installed, active)")) << Screen();
    EXPECT_EQ(Screen().find("15.03.00  Linux  (installed"), std::string::npos) << Screen();
    Send("Enter");
    // The form names the version whose settings it edits: the active one, not the one just installed beside it.
    ASSERT_TRUE(ScreenShows("<ENTER> to apply configuration", 60)) << Screen();
    EXPECT_NE(Screen().find("Settings of the active version Tavrolix 15.02.01 (Linux); Tavrolix"), std::string::npos)
        << Screen();
    EXPECT_NE(Screen().find("15.03.00 (Linux) keeps its package's settings until made active."), std::string::npos)
        << Screen();
    Send("Enter");
    AT("Installation is done, remove the USB key then press <ENTER>", "Enter");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();
    EXPECT_NE(work.Read("install-args").find("15.03.00.1"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(Versions() + "/15.03.00.1"));

    // 3. From the maintenance menu, the newer version becomes current.
    Run("-m -r");
    AT("Tavrolix Maintenance", "2");
    AT("1 Change active version", "1");
    AT("Select the target disk:", "Down Enter");
    AT("Select the version :", "Down Enter", 30);
    // Enter on the current version is answered in words, and chooses nothing.
    ASSERT_TRUE(ScreenShows("Tavrolix 15.02.01.4567 (Linux) is the current version, the one that")) << Screen();
    EXPECT_NE(Screen().find("runs: choose another version."), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("15.02.01.4567  Linux  (current)"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Select the version :"), std::string::npos) << Screen();
    // A move clears the answer; up to the other version.
    Send("Up");
    ASSERT_TRUE(WaitFor([&] { return Screen().find("is the current version") == std::string::npos; })) << Screen();
    Send("Enter");
    // The new active version brings its own network settings: shown, and
    // the form is offered before the restart.
    ASSERT_TRUE(ScreenShows("Change these network settings before the restart? (y/n)", 30)) << Screen();
    std::string screen = Screen();
    EXPECT_NE(screen.find("Change current version to 15.03.00.1 succeed!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Tavrolix 15.03.00.1 (Linux) is now the active version"), std::string::npos) << screen;
    EXPECT_NE(screen.find("PC Lan 1: address 10.1.2.50, mask 255.255.0.0, gateway 10.1.0.1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Host name: Tavrolix"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("The default boot entry could not be changed"), std::string::npos) << screen;
    Send("y");
    ASSERT_TRUE(ScreenShows("<ENTER> to apply configuration", 30)) << Screen();
    EXPECT_NE(Screen().find("10.1.2.50"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Settings of Tavrolix 15.03.00 (Linux), the active version."), std::string::npos) << Screen();
    Send("Enter");
    AT("The network settings are saved, press <ENTER> to reboot", "Enter", 30);
    ASSERT_EQ(ExitStatus(30), "2") << Screen();
    EXPECT_EQ(std::filesystem::read_symlink(Versions() + "/current").string(), Versions() + "/15.03.00.1");
    EXPECT_NE(root.Read("mnt/SYS/Versions/boot/syslinux/syslinux.cfg").find("CONFIG /Versions/15.03.00.1/"), std::string::npos);
    log = work.Read("installer.log");
    EXPECT_NE(log.find("Change current version succeed!"), std::string::npos) << log;
    EXPECT_NE(log.find("Network settings of the new version edited"), std::string::npos) << log;
    journal = work.Read("journal");
    EXPECT_EQ(journal.rfind("reboot"), journal.size() - std::string("reboot\n").size()) << journal;
}

// Keys typed while a step works answer none of the screens that follow: two
// <ENTER>s and a "y" typed while the package's Install.sh runs neither apply
// the network form nor answer the last question, and nor does what is typed
// under the size notice meanwhile.
TEST_F(InstallFlow, KeysTypedWhileAStepWorksAnswerNothing)
{
    // The script says when it runs, and goes on once the test has typed.
    const std::string waiting = std::string("#!/bin/sh\n") + ": > script-runs\n"
                                "i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n" +
                                (kFakeInstallScript + std::string("#!/bin/sh\n").size());
    MakeArchive(root / "mnt/USB/Packages/Tavrolix_15.03.00.1.tar.gz", false,
                {{"./Version.json", "{}", "", -1}, {"./Install.sh", waiting, "", -1}});
    Run("");
    ASSERT_NO_FATAL_FAILURE(FormatAndInstallUpToThePackage("Enter"));
    AT("Continue? (y/n)", "y", 30);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(work / "script-runs"); }, 90))
        << Screen() << work.Read("installer.log");
    ASSERT_TRUE(ScreenShows("Installation in progress")) << Screen();
    Type("Enter Enter y");
    // Under the notice the step cannot be seen: what is typed is not its.
    Resize(80, 23);
    ASSERT_TRUE(CoveredBySizeLine(80, 23, "Installation in progress")) << Screen();
    Type("x Enter");
    Resize(80, 25);
    ASSERT_TRUE(ScreenShows("Installation in progress")) << Screen();
    work.Write("go", "");
    // The form is shown and waits: what is typed now goes into its first
    // field, the host name.
    AT("<ENTER> to apply configuration", "z", 60);
    ASSERT_TRUE(ScreenShows("Tavrolixz")) << Screen();
    EXPECT_EQ(Screen().find("Tavrolixx"), std::string::npos) << Screen();
    EXPECT_EQ(work.Read("journal").find("reboot"), std::string::npos) << work.Read("journal");
    Send("BSpace Enter");
    AT("Installation is done, remove the USB key then press <ENTER>", "Enter");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();
    EXPECT_EQ(root.Read("mnt/SYS/Versions/15.03.00.1/etc/hostname"), "Tavrolix\n");
    const std::string journal = work.Read("journal");
    EXPECT_EQ(journal.find("reboot"), journal.size() - std::string("reboot\n").size()) << journal;
}

// Whatever "Format and Install" needs from the key is checked before its
// question: each missing piece leaves the disk image and the journal untouched.
TEST_F(InstallFlow, NothingIsWrittenWhenTheKeyLacksAPiece)
{
    const std::string image = work / "b.img";
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* said;
    } cases[] = {
        // Nothing missing, and the question answered "n".
        {"answered no", [] {}, "Nothing was erased."},
        {"key not mounted", [&] { root.Write("etc/mtab", ""); }, "The installation key is not mounted on /mnt/USB"},
        {"damaged package",
         [&] {
             std::filesystem::remove(root / "mnt/USB/Packages/Tavrolix_15.03.00.1.tar.gz");
             // A gzip stream cut in its header.
             root.Write("mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz", std::string("\x1f\x8b\x08\0cut", 7));
         },
         "is damaged"},
        // Names beyond ASCII are shown as the characters they are.
        {"two microcode names that are one on the key's FAT",
         [&] {
             std::filesystem::remove(root / "mnt/USB/Packages/Tavrolix_15.03.00.1.tar.gz");
             // libarchive writes them as UTF-8 from a UTF-8 locale.
             const std::string before = std::setlocale(LC_CTYPE, nullptr);
             std::setlocale(LC_CTYPE, "C.UTF-8");
             MakeArchive(root / "mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz", false,
                         {{"./Version.json", "{}", "", -1},
                          {"./Install.sh", kFakeInstallScript, "", -1},
                          {"./apps/const/zolt/\xc3\x84.bin", "one", "", -1},
                          {"./apps/const/zolt/\xc3\xa4.bin", "two", "", -1}});
             std::setlocale(LC_CTYPE, before.c_str());
         },
         "holds apps/const/zolt/\xc3\x84.bin and apps/const/zolt/\xc3\xa4.bin, which are one name on a FAT file system"},
        {"no boot menu", [&] { std::filesystem::remove(root / "mnt/USB/data/bootLinux.config"); }, "bootLinux.config is missing."},
        // A disk that cannot be written is refused with the cause before the
        // question, and the log holds no failure of a step never tried.
        {"read-only disk", [&] { ASSERT_EQ(std::system(("chattr +i '" + image + "'").c_str()), 0); },
         "cannot be written:"},
    };
    struct Unlock {
        std::string path;
        ~Unlock() { (void)!std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()); }
    } unlock {image};
    for (const auto& c : cases) {
        Key(); // each case spoils one piece of a complete key
        c.spoil();
        std::remove((work / "journal").c_str());
        Run("");
        AT("Tavrolix Install and Rescue", "2");
        AT("<ENTER> to continue the installation anyway", "Enter");
        AT("Select the target disk:", "Down Enter");
        if (std::string(c.name) != "key not mounted") {
            AT("Select the package to install:", "Enter", 30);
        }
        if (std::string(c.name) == "answered no") {
            AT("Continue? (y/n)", "n", 30);
        }
        ASSERT_TRUE(ScreenShows(c.said, 30)) << c.name << "\n" << Screen();
        EXPECT_NE(Unwrapped().find("not touched"), std::string::npos) << Screen();
        EXPECT_EQ(Screen().find("Continue? (y/n)"), std::string::npos) << Screen();
        AT("<ENTER> return to the main menu", "Enter");
        AT("Tavrolix Install and Rescue", "5"); // exit to shell
        ASSERT_EQ(ExitStatus(30), "2") << Screen();
        const std::string journal = work.Read("journal");
        for (const char* word : {"mkfs", "mount", "syslinux", "Install.sh", "dd "}) {
            EXPECT_EQ(journal.find(word), std::string::npos) << c.name << ": " << word << "\n" << journal;
        }
        std::ifstream in(image, std::ios::binary);
        std::string sector(512, '\1');
        in.read(sector.data(), 512);
        EXPECT_EQ(sector, std::string(512, '\0')) << c.name;
        EXPECT_EQ(work.Read("installer.log").find("Fail "), std::string::npos) << c.name << "\n" << work.Read("installer.log");
        if (std::string(c.name) == "read-only disk") {
            EXPECT_NE(work.Read("installer.log").find("cannot be written: Operation not permitted."), std::string::npos)
                << work.Read("installer.log");
        }
    }
}

// A disk formatted once keeps its DOS partition when formatted again on a
// server without a board identity (taken as the older generation): its DOS
// boot menu is needed, and the refusal says why; with it, the format runs.
TEST_F(InstallFlow, ASecondFormatKeepsTheDosPartitionAndSaysWhy)
{
    const std::string image = work / "b.img";
    const auto format = [&] {
        Run("");
        FormatAndInstallUpToThePackage("Down Enter");
    };
    format();
    AT("Continue? (y/n)", "y", 30);
    AT("<ENTER> to apply configuration", "Enter", 90);
    AT("Installation is done, remove the USB key then press <ENTER>", "Enter");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();

    format();
    ASSERT_TRUE(ScreenShows("not touched", 30)) << Screen();
    const std::string screen = Screen();
    const std::string said = Unwrapped();
    EXPECT_NE(said.find("bootDosLinux.config is missing."), std::string::npos) << screen;
    EXPECT_NE(said.find("older generation, as no board identity could be read."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Continue? (y/n)"), std::string::npos) << screen;
    AT("<ENTER> return to the main menu", "Enter");
    AT("Tavrolix Install and Rescue", "5");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();

    root.Write("mnt/USB/data/bootDosLinux.config", "DEFAULT TavrolixDos\n");
    std::remove((work / "journal").c_str());
    format();
    ASSERT_TRUE(ScreenShows("Continue? (y/n)", 30)) << Screen();
    EXPECT_NE(Screen().find("The Linux and swap partitions will be erased"), std::string::npos) << Screen();
    Send("y");
    // The image runner's mounts are plain folders: the version installed
    // before is still seen, and it is the one that runs.
    AT("Install it again over it (y/n) ?", "y", 90);
    AT("<ENTER> to apply configuration", "Enter", 90);
    AT("Installation is done, remove the USB key then press <ENTER>", "Enter");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();
    const std::string journal = work.Read("journal");
    EXPECT_EQ(journal.find("mkfs.fat"), std::string::npos) << journal;
    EXPECT_NE(journal.find("run mkfs.ext4 -L LINUX -O ^64bit " + image + "2"), std::string::npos) << journal;
}

// A stop signal from outside during a format (an interrupt, a kill, the
// terminal hanging up): the screen stays, the format finishes, and the
// program then ends (status 128 + the signal) without starting the
// installation, saying that the disk was formatted and holds none.
TEST_F(InstallFlow, AStopSignalDuringAFormatFinishesItThenQuits)
{
    for (const auto& [signal, name] :
         {std::pair {SIGINT, "SIGINT"}, std::pair {SIGTERM, "SIGTERM"}, std::pair {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        // A new disk each time: one formatted before would keep its DOS partition.
        std::remove((work / "journal").c_str());
        std::remove((work / "b.img").c_str());
        MakeImage(work / "b.img", 9437184LL * 512);
        std::filesystem::remove_all(root / "mnt/DOS");
        std::filesystem::remove_all(root / "mnt/SYS");
        Run("");
        ASSERT_NO_FATAL_FAILURE(FormatAndInstallUpToThePackage("Down Enter"));
        AT("Continue? (y/n)", "y", 30);
        ASSERT_TRUE(ScreenShows("Disk partitioning", 30)) << Screen();
        const pid_t pid = InstallerPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        // Still drawn while the format goes on.
        EXPECT_TRUE(ScreenShows("Format and Install Tavrolix", 5)) << Screen();
        ASSERT_EQ(ExitStatus(90), std::to_string(128 + signal)) << Screen() << work.Read("installer.log");
        const std::string journal = work.Read("journal");
        EXPECT_NE(journal.find("run mkswap -L SWAP " + work / "b.img" + "3"), std::string::npos) << journal;
        EXPECT_NE(journal.find("syslinux -i -d /boot/syslinux " + work / "b.img" + "1"), std::string::npos) << journal;
        EXPECT_EQ(journal.find("Install.sh"), std::string::npos) << journal;
        EXPECT_EQ(journal.find("reboot"), std::string::npos) << journal;
        const std::string said = "The disk " + work / "b.img" + " was formatted and holds no installation.";
        const std::string log = work.Read("installer.log");
        EXPECT_NE(log.find(std::string("Interrupted (") + name + "): ended after the running step"), std::string::npos)
            << log;
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_TRUE(WaitFor([&] {
            return ScreenWords().find(std::string("setupwizard: interrupted by ") + name +
                                       "; it ended after the step that was running. " + said) != std::string::npos;
        })) << ScreenWords();
    }
}

// A stop signal while the package's Install.sh runs: the script is waited
// for, its installation finishes, and the program then ends (128 + the
// signal) before the next screen; no script goes on alone.
TEST_F(InstallFlow, AStopSignalDuringInstallShWaitsForTheScript)
{
    // The script says when it runs, goes on once the test has sent the
    // signal, and notes whether the installer that started it still waits.
    const std::string waiting = std::string("#!/bin/sh\n") + ": > script-runs\n"
                                "i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                "kill -0 $PPID && : > installer-waits\n" +
                                (kFakeInstallScript + std::string("#!/bin/sh\n").size());
    MakeArchive(root / "mnt/USB/Packages/Tavrolix_15.03.00.1.tar.gz", false,
                {{"./Version.json", "{}", "", -1}, {"./Install.sh", waiting, "", -1}});
    Run("");
    ASSERT_NO_FATAL_FAILURE(FormatAndInstallUpToThePackage("Enter"));
    AT("Continue? (y/n)", "y", 30);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(work / "script-runs"); }, 90))
        << Screen() << work.Read("installer.log");
    const pid_t pid = InstallerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Taken by the installer: no longer pending for it.
    EXPECT_TRUE(WaitFor([&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("ShdPnd:", 0) == 0) {
                return (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGTERM - 1))) == 0;
            }
        }
        return true;
    }));
    EXPECT_TRUE(ScreenShows("Installation in progress")) << Screen();
    work.Write("go", "");
    ASSERT_EQ(ExitStatus(60), "143") << Screen() << work.Read("installer.log");
    EXPECT_TRUE(std::filesystem::exists(work / "installer-waits"));
    EXPECT_NE(work.Read("install-args").find("15.03.00.1"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(Versions() + "/15.03.00.1"));
    EXPECT_FALSE(std::filesystem::exists(work / "Install.sh"));
    const std::string log = work.Read("installer.log");
    const size_t done = log.find("Installation succeed!");
    EXPECT_NE(done, std::string::npos) << log;
    EXPECT_GT(log.find("Interrupted (SIGTERM): ended after the running step"), done) << log;
    // The installation took the disk: nothing says it holds none.
    EXPECT_EQ(log.find("holds no installation"), std::string::npos) << log;
    EXPECT_EQ(work.Read("journal").find("reboot"), std::string::npos) << work.Read("journal");
    EXPECT_EQ(ScreenWords().find("holds no installation"), std::string::npos) << ScreenWords();
}

// A failure after the format's first write says that the disk was formatted
// and holds no installation: here the package is damaged while the disk is
// formatted, after it was checked again under the question.
TEST_F(InstallFlow, AFailureAfterTheFormatSaysTheDiskHoldsNoInstallation)
{
    const std::string mkswap = Capture("command -v mkswap");
    if (mkswap.empty()) {
        GTEST_SKIP() << "mkswap is not installed";
    }
    const std::string package = root / "mnt/USB/Packages/Tavrolix_15.03.00.1.tar.gz";
    // The format's last tool spoils the package, then does its work.
    work.Write("bin/mkswap", "#!/bin/sh\n"
                             "dd if=/dev/zero of='" + package + "' bs=1 count=32 seek=40 conv=notrunc 2>/dev/null\n"
                             "exec " + mkswap.substr(0, mkswap.find('\n')) + " \"$@\"\n");
    ASSERT_EQ(::chmod((work / "bin/mkswap").c_str(), 0755), 0);
    Run("", "PATH=" + work / "bin" + ":$PATH");
    ASSERT_NO_FATAL_FAILURE(FormatAndInstallUpToThePackage("Enter"));
    AT("Continue? (y/n)", "y", 30);
    const std::string said = "The disk " + work / "b.img" + " was formatted and holds no installation.";
    ASSERT_TRUE(WaitFor([&] { return ScreenWords().find(said) != std::string::npos; }, 90))
        << ScreenWords() << work.Read("installer.log");
    EXPECT_NE(ScreenWords().find("Package installation failed!"), std::string::npos) << ScreenWords();
    EXPECT_NE(work.Read("installer.log").find(said), std::string::npos) << work.Read("installer.log");
    EXPECT_FALSE(std::filesystem::exists(work / "install-args"));
    EXPECT_NE(work.Read("journal").find("run mkswap -L SWAP " + work / "b.img" + "3"), std::string::npos)
        << work.Read("journal");
    AT("<ENTER> return to the main menu", "Enter");
    AT("Tavrolix Install and Rescue", "5");
    ASSERT_EQ(ExitStatus(30), "2") << Screen();
}

TEST_F(WizardSession, ContactsAndLicenceTexts)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %02d", i);
        text += i == 2 ? "100% sure %d %s" : i == 3 ? std::string(100, 'x') : std::string(line);
        text += "\n";
    }
    root.Write("mnt/USB/data/contacts.txt", text);
    Launch("");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    Send("6");
    ASSERT_TRUE(ScreenShows("<ESC> return to main menu, <UP> and <DOWN> to scroll text")) << Screen();
    std::string screen = Screen();
    EXPECT_NE(screen.find("Contacts"), std::string::npos);
    EXPECT_NE(screen.find("line 01"), std::string::npos) << screen;
    EXPECT_NE(screen.find("100% sure %d %s"), std::string::npos) << screen;
    // A long line is cut to the width less one.
    EXPECT_NE(screen.find(std::string(75, 'x')), std::string::npos) << screen;
    EXPECT_EQ(screen.find(std::string(76, 'x')), std::string::npos) << screen;
    EXPECT_EQ(screen.find("line 21"), std::string::npos) << screen;
    // Two lines down, then back up to the first page.
    Send("Up Down Down");
    ASSERT_TRUE(ScreenShows("line 22")) << Screen();
    EXPECT_EQ(Screen().find("line 01"), std::string::npos) << Screen();
    Send("Up Up");
    ASSERT_TRUE(ScreenShows("line 01")) << Screen();
    EXPECT_EQ(Screen().find("line 22"), std::string::npos) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    // The same text again starts at its first line.
    Send("6");
    ASSERT_TRUE(ScreenShows("line 01")) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    // No licences file: said on the page, with the short bottom text.
    Send("7");
    ASSERT_TRUE(ScreenShows("Licenses")) << Screen();
    ASSERT_TRUE(ScreenShows("/mnt/USB/data/licenses.txt is missing.")) << Screen();
    ASSERT_TRUE(ScreenShows("<ESC> return to main menu")) << Screen();
    EXPECT_EQ(Screen().find("<UP> and <DOWN>"), std::string::npos) << Screen();
    Send("Down Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    Send("5");
    EXPECT_EQ(ExitStatus(), "2");
}

TEST_F(WizardSession, MaintenanceToolsAndBiosEntries)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("mnt/USB/HardwareMaintenance/HWMaintenance.json",
               R"([{"board":"WM4","menu":"1","label":"Other board","executable":"x"},
                   {"board":"QP873","menu":"1","label":"Firmware","description":"Updates the board firmware",
                    "executable":"tools/fw","parameters":"--all","runAsRoot":true}])");
    Launch("");
    ASSERT_TRUE(ScreenShows("5  Hardware maintenance")) << Screen();
    EXPECT_NE(Screen().find("6  Reset bios (QP873 only)"), std::string::npos) << Screen();
    Send("5");
    ASSERT_TRUE(ScreenShows("Select an Hardware Maintenance tool:")) << Screen();
    EXPECT_NE(Screen().find("Updates the board firmware"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("Other board"), std::string::npos) << Screen();
    Send("1");
    ASSERT_TRUE(WaitFor([&] { return work.Read("journal").find("/bin/sh -c") != std::string::npos; })) << Screen();
    EXPECT_NE(work.Read("journal").find("run root /bin/sh -c ''\\''" + root.Path() + "/mnt/USB/tools/fw'\\'' --all'"),
              std::string::npos)
        << work.Read("journal");
    ASSERT_TRUE(ScreenShows("Select an Hardware Maintenance tool:")) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    // The BIOS menu from the start menu; Escape writes nothing and does
    // not restart.
    Send("6");
    ASSERT_TRUE(ScreenShows("Default settings (720x400)")) << Screen();
    EXPECT_NE(Screen().find("(Legacy settings for VGA)"), std::string::npos) << Screen();
    Send("Down");
    ASSERT_TRUE(ScreenShows("(Recommended for SVGA & Multiviewers)")) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    Send("7");
    EXPECT_EQ(ExitStatus(), "2");
    EXPECT_EQ(work.Read("journal").find("reboot"), std::string::npos);
}

// With the maintenance tools and the BIOS entry the menu has ten entries:
// "1" waits for a second digit, "0" makes it the tenth and <ENTER> the first.
TEST_F(WizardSession, TenEntriesAreChosenByTypedNumbers)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("mnt/USB/HardwareMaintenance/HWMaintenance.json",
               R"([{"board":"QP873","menu":"1","label":"Firmware","executable":"a"}])");
    // The device list names no file: no disk of this machine is looked at.
    LaunchProgram(QRV_SETUPWIZARD_PATH,
                  "QRV_INSTALLER_DRY_RUN=" + (work / "journal") + " QRV_INSTALLER_DEVICES=" + (work / "no-disk.img"), "");
    ASSERT_TRUE(ScreenShows("10 Shutdown")) << Screen();
    EXPECT_NE(Screen().find("> 1  Install Tavrolix"), std::string::npos) << Screen();
    Send("1");
    Send("0");
    ASSERT_TRUE(ScreenShows("The server will be switched off. Continue? (y/n)")) << Screen();
    Send("n");
    ASSERT_TRUE(ScreenShows("10 Shutdown")) << Screen();
    EXPECT_EQ(work.Read("journal"), "");
    Send("1");
    Send("Enter");
    // The first entry: an installation, which finds no disk here.
    ASSERT_TRUE(ScreenShows("No disk found to install Tavrolix on.")) << Screen();
    Send("Enter");
    ASSERT_TRUE(ScreenShows("10 Shutdown")) << Screen();
    Send("7");
    EXPECT_EQ(ExitStatus(), "2") << Screen() << work.Read("installer.log");
    const std::string log = work.Read("installer.log");
    EXPECT_NE(log.find("StartStep selected item: 13\n"), std::string::npos) << log;
    EXPECT_LT(log.find("StartStep selected item: 13\n"), log.find("StartStep selected item: 0\n")) << log;
}

// A terminal made smaller, then large again: the whole start screen comes
// back, its bottom line included, and the current entry is kept.
TEST_F(WizardSession, StartMenuIsDrawnWholeAfterAResize)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    Launch("");
    ASSERT_TRUE(ScreenShows("8 Shutdown")) << Screen();
    const auto resize = [&](int columns, int lines) {
        Capture("tmux -L " + socket_ + " resize-window -t wiz -x " + std::to_string(columns) + " -y " +
                std::to_string(lines));
    };
    // Too small: the menu is covered by the line the program starts with,
    // and a key then chooses nothing.
    const auto shrinkAndGrow = [&] {
        resize(70, 20);
        ASSERT_TRUE(CoveredBySizeLine(70, 20, "<ENTER>")) << Screen();
        Send("Down");
        resize(90, 30);
    };
    Send("Down Down"); // on "3 Versions"
    shrinkAndGrow();
    ASSERT_TRUE(ScreenShows("<ENTER> or number to select the operation.")) << Screen();
    std::string screen = Screen();
    for (const char* text : {"Tavrolix Install and Rescue", "1 Install Tavrolix", "8 Shutdown"}) {
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    // The bottom line is on the last rows of the larger terminal.
    EXPECT_NE(screen.find("<ENTER> or number to select the operation.\n\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("<ENTER> or number to select the operation.\n\n\n"), std::string::npos) << screen;
    Send("Enter");
    ASSERT_TRUE(ScreenShows("2 Delete all unused versions")) << Screen();
    // The versions sub-menu too.
    shrinkAndGrow();
    ASSERT_TRUE(ScreenShows("<ESC> return to the main menu, <ENTER> or number to select the operation")) << Screen();
    EXPECT_NE(Screen().find("1 Delete specific version"), std::string::npos) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("<ENTER> or number to select the operation.")) << Screen();
    Send("5");
    EXPECT_EQ(ExitStatus(), "2");
}

// The start, maintenance and disk menus are drawn whole at every size from
// 80 x 24 up (a server's console has 128 columns).
TEST_F(WizardSession, MenusAreDrawnAtEverySize)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    MakeImage(work / "a.img", 9437184LL * 512);
    MakeImage(work / "b.img", 6291456LL * 512);
    const std::string devices = "QRV_TEST_JOURNAL=" + (work / "journal") + " QRV_INSTALLER_DEVICES=" + (work / "a.img") +
                                ":" + (work / "b.img");
    const std::pair<int, int> sizes[] = {{80, 24}, {109, 30}, {110, 30}, {128, 48}, {200, 60}};
    for (const auto& [columns, lines] : sizes) {
        const std::string at = std::to_string(columns) + "x" + std::to_string(lines);
        LaunchProgram(QRV_SETUPWIZARD_TESTHOST_PATH, devices, "", columns, lines);
        ASSERT_TRUE(ScreenShows("<ENTER> or number to select the operation.")) << at << "\n" << Screen();
        for (const char* entry : {"> 1 Install Tavrolix", "4 Clear configuration lines", "8 Shutdown"}) {
            EXPECT_NE(Screen().find(entry), std::string::npos) << at << ": " << entry << "\n" << Screen();
        }
        Send("4");
        ASSERT_TRUE(ScreenShows("<ESC> return to the main menu, <ENTER> to select the disk")) << at << "\n" << Screen();
        for (const std::string& disk : {"> " + work / "a.img" + " 4.8 GB", work / "b.img" + " 3.2 GB"}) {
            EXPECT_NE(Screen().find(disk), std::string::npos) << at << ": " << disk << "\n" << Screen();
        }
        Send("Escape");
        ASSERT_TRUE(ScreenShows("<ENTER> or number to select the operation.")) << at << "\n" << Screen();
        Send("5");
        ASSERT_EQ(ExitStatus(), "2") << at << "\n" << Screen();

        LaunchProgram(QRV_SETUPWIZARD_TESTHOST_PATH, devices, "-m", columns, lines);
        ASSERT_TRUE(ScreenShows("Tavrolix Maintenance")) << at << "\n" << Screen();
        for (const char* entry : {"> 1 Start version 15.02.01", "2 Versions", "7 Shutdown"}) {
            EXPECT_NE(Screen().find(entry), std::string::npos) << at << ": " << entry << "\n" << Screen();
        }
        Send("2");
        ASSERT_TRUE(ScreenShows("3 Delete all unused versions")) << at << "\n" << Screen();
        Send("Escape");
        ASSERT_TRUE(ScreenShows("7 Shutdown")) << at << "\n" << Screen();
        Send("4");
        ASSERT_EQ(ExitStatus(), "2") << at << "\n" << Screen();
    }
}

// A resize in the disk menu draws it again whole, and Escape then does what
// it does before: back to the start menu.
TEST_F(WizardSession, AResizeInTheDiskMenuKeepsItAndEscapeStillReturns)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    MakeImage(work / "a.img", 9437184LL * 512);
    MakeImage(work / "b.img", 6291456LL * 512);
    LaunchProgram(QRV_SETUPWIZARD_TESTHOST_PATH,
                  "QRV_TEST_JOURNAL=" + (work / "journal") + " QRV_INSTALLER_DEVICES=" + (work / "a.img") + ":" +
                      (work / "b.img"),
                  "", 90, 30);
    ASSERT_TRUE(ScreenShows("8 Shutdown")) << Screen();
    Send("4");
    ASSERT_TRUE(ScreenShows("Select the target disk:")) << Screen();
    Send("Down");
    // Below 80 x 24 the menu is covered by the line the program starts
    // with, and Escape meanwhile does nothing.
    Resize(79, 30);
    ASSERT_TRUE(CoveredBySizeLine(79, 30, "Select the target disk:")) << Screen();
    Send("Escape");
    for (const auto& [columns, lines] : {std::pair {80, 24}, std::pair {128, 40}}) {
        Resize(columns, lines);
        // The whole menu in one capture: a capture taken while a second resize's drawing is under
        // way may show part of it.
        ASSERT_TRUE(WaitFor([&] {
            const std::string screen = Screen();
            return std::count(screen.begin(), screen.end(), '\n') == lines &&
                   screen.find("<ESC> return to the main menu, <ENTER> to select the disk") != std::string::npos &&
                   screen.find("> " + work / "b.img") != std::string::npos &&
                   screen.find("Select the target disk:") != std::string::npos &&
                   screen.find(work / "a.img" + " 4.8 GB") != std::string::npos;
        })) << columns << "x" << lines << "\n" << Screen();
    }
    Send("Escape");
    // The start menu whole in one capture (a resize's redraw may still be under way).
    ASSERT_TRUE(WaitFor([&] {
        const std::string screen = Screen();
        return screen.find("<ENTER> or number to select the operation.") != std::string::npos &&
               screen.find("Tavrolix Install and Rescue") != std::string::npos;
    })) << Screen();
    Send("5");
    EXPECT_EQ(ExitStatus(), "2") << Screen();
}

// On a terminal, the other ways to have none to draw on: an output that is
// not the terminal, and a terminal type that is unset or unknown.
TEST_F(WizardSession, WithoutAUsableTerminalItEndsWithOneLine)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    const struct {
        const char* environment;
        const char* redirect;
        const char* why;
    } cases[] = {
        {"", ">out", "standard output is not a terminal"},
        {"TERM=qrv-no-such-terminal", "", "the terminal type \"qrv-no-such-terminal\" is unknown"},
        {"TERM=", "", "TERM is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::remove((work / "err").c_str());
        LaunchProgram(QRV_SETUPWIZARD_PATH, std::string(c.environment) + " QRV_INSTALLER_DRY_RUN=" + (work / "journal"),
                      std::string(c.redirect) + " 2>err");
        ASSERT_EQ(ExitStatus(), "2") << Screen();
        EXPECT_EQ(work.Read("err"), std::string("setupwizard: no terminal to show its screens on (") + c.why +
                                        "); start it on the server's console or in a terminal\n");
        EXPECT_EQ(work.Read("out"), "");
        EXPECT_EQ(work.Read("installer.log"), "log of an earlier run\n");
    }
}

// A run killed while it extracted into the working folder left a file of the
// user's set aside, and a part of the package's in its place: the next start
// puts it back before anything else, says so under the start menu, and logs
// what it did.
TEST_F(WizardSession, WhatAKilledRunSetAsideIsPutBackAtTheStart)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    const std::string pkg = root / "Tavrolix_15.02.01.4567.tar.gz";
    MakeArchive(pkg, false, {{"./settings.ini", std::string(100000, 'n'), "", -1}});
    work.Write("settings.ini", "MINE");
    ASSERT_TRUE(QrvTest::ExtractAndKillAtTheFirstBlock(pkg, work.Path()));
    ASSERT_NE(work.Read("settings.ini"), "MINE");
    Launch("");
    ASSERT_TRUE(ScreenShows("What a killed run left was put back in order: see installer.log.")) << Screen();
    EXPECT_EQ(work.Read("settings.ini"), "MINE");
    const std::string log = work.Read("installer.log");
    EXPECT_NE(log.find("\t|\t2\t|\tPut back " + std::filesystem::canonical(work.Path()).string() +
                       "/settings.ini, which a run killed during an extraction (process "),
              std::string::npos)
        << log;
    EXPECT_LT(log.find("Log created!"), log.find("Put back"));
    Send("5"); // Exit to shell
    EXPECT_EQ(ExitStatus(), "2") << Screen();
    for (const auto& e : std::filesystem::directory_iterator(work.Path())) {
        EXPECT_EQ(e.path().filename().string().rfind(".kept-", 0), std::string::npos) << e.path();
        EXPECT_EQ(e.path().filename().string().rfind(".extraction-", 0), std::string::npos) << e.path();
    }
}

// A stop signal (an interrupt, a kill, the terminal hanging up) while the
// menu waits for the operator ends the program at once, in order, with 128 +
// the signal.
TEST_F(WizardSession, AStopSignalAtTheMenuEndsTheProgram)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    for (const auto& [signal, name] :
         {std::pair {SIGINT, "SIGINT"}, std::pair {SIGTERM, "SIGTERM"}, std::pair {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        Launch("");
        ASSERT_TRUE(ScreenShows("8 Shutdown")) << Screen();
        const pid_t pid = ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(ExitStatus(), std::to_string(128 + signal)) << Screen();
        EXPECT_NE(work.Read("installer.log").find(std::string("Interrupted (") + name + ")"), std::string::npos)
            << work.Read("installer.log");
        EXPECT_TRUE(WaitFor([&] {
            return Screen().find(std::string("setupwizard: interrupted by ") + name) != std::string::npos;
        })) << Screen();
    }
}

TEST_F(WizardSession, EveryMaintenanceToolStaysVisible)
{
    Boot("BOOT_IMAGE=/boot/vmlinuz");
    root.Write("sys/class/dmi/id/bios_vendor", "Phoenix Technologies LTD\n");
    root.Write("mnt/USB/HardwareMaintenance/HWMaintenance.json",
               R"([{"board":"QP873","menu":"1","label":"Firmware","description":"Updates the board firmware","executable":"a"},
                   {"board":"QP873","menu":"2","label":"Diagnostics","description":"Checks the board","executable":"b"},
                   {"board":"QP873","menu":"3","label":"Fan test","description":"Runs the fans","executable":"c"}])");
    Launch("");
    ASSERT_TRUE(ScreenShows("5  Hardware maintenance")) << Screen();
    Send("5");
    ASSERT_TRUE(ScreenShows("Select an Hardware Maintenance tool:")) << Screen();
    for (const char* key : {"", "Down", "Down"}) {
        if (*key != '\0') {
            Send(key);
        }
        const char* help = std::string(key).empty() ? "Updates the board firmware" : nullptr;
        if (help != nullptr) {
            ASSERT_TRUE(ScreenShows(help)) << Screen();
        }
        const std::string screen = Screen();
        for (const char* entry : {"1 Firmware", "2 Diagnostics", "3 Fan test"}) {
            EXPECT_NE(screen.find(entry), std::string::npos) << entry << "\n" << screen;
        }
    }
    ASSERT_TRUE(ScreenShows("Runs the fans")) << Screen();
    Send("Escape");
    ASSERT_TRUE(ScreenShows("Tavrolix Install and Rescue")) << Screen();
    Send("7");
    EXPECT_EQ(ExitStatus(), "2");
}

TEST(SetupWizardCommandLine, HelpPrintsUsageWithoutStartingTheScreens)
{
    for (const char* option : {"--help", "-h"}) {
        const std::string out = Capture(std::string(QRV_SETUPWIZARD_PATH) + " " + option + " </dev/null 2>&1; echo status=$?");
        EXPECT_EQ(out.rfind("Usage: setupwizard", 0), 0U) << out;
        EXPECT_NE(out.find("--show-revisions"), std::string::npos) << out;
        EXPECT_NE(out.find("status=0"), std::string::npos) << out;
        // The settings that make a trial run safe, one line each.
        for (const char* setting : {"\n  QRV_INSTALLER_DEVICES ", "\n  QRV_INSTALLER_DRY_RUN ", "\n  QRV_ROOT ",
                                    "\n  QRV_BOARD_IDENTITY "}) {
            EXPECT_NE(out.find(setting), std::string::npos) << setting << "\n" << out;
        }
    }
}

// An option not understood (such as a dry run typed as an option) starts
// nothing: the usage goes to stderr and the status is 2.
TEST(SetupWizardCommandLine, UnknownOptionsAreRefusedBeforeAnythingStarts)
{
    TempDir work;
    for (const char* args : {"--dry-run", "-x", "-m --bogus", "stray", "-e"}) {
        const std::string out =
            Capture("cd " + work.Path() + " && QRV_INSTALLER_DRY_RUN=" + (work / "journal") + " " + QRV_SETUPWIZARD_PATH + " " +
                    args + " </dev/null 2>" + (work / "err") + "; echo status=$?");
        EXPECT_EQ(out, "status=2\n") << args;
        const std::string err = work.Read("err");
        EXPECT_EQ(err.rfind("setupwizard: ", 0), 0U) << err;
        EXPECT_NE(err.find("Usage: setupwizard"), std::string::npos) << err;
        EXPECT_EQ(work.Read("journal"), "") << args;
        EXPECT_FALSE(std::filesystem::exists(work / "installer.log")) << args;
    }
    EXPECT_NE(work.Read("err").find("option -e needs a value"), std::string::npos) << work.Read("err");
    const auto options = Qrv::Tavrolix::InstallerWizard::InstallWizard::ParseOptions;
    const char* argv[] = {"setupwizard", "--dry-run", nullptr};
    EXPECT_EQ(options(2, const_cast<char**>(argv)).error, "unknown option --dry-run");
}

// Without a terminal nothing is drawn: one line says why, status 2, as a
// refused option; the help needs none.
TEST(SetupWizardCommandLine, WithoutATerminalItEndsWithOneLine)
{
    TempDir work;
    const std::string out = Capture("cd " + work.Path() + " && QRV_INSTALLER_DRY_RUN=" + (work / "journal") + " " +
                                    QRV_SETUPWIZARD_PATH + " </dev/null >" + (work / "out") + " 2>" + (work / "err") +
                                    "; echo status=$?");
    EXPECT_EQ(out, "status=2\n");
    EXPECT_EQ(work.Read("err"), "setupwizard: no terminal to show its screens on (standard input is not a terminal); start "
                                "it on the server's console or in a terminal\n");
    EXPECT_EQ(work.Read("out"), "");
    EXPECT_EQ(work.Read("journal"), "");
    EXPECT_FALSE(std::filesystem::exists(work / "installer.log"));
}

TEST(SetupWizardCommandLine, TooSmallTerminalIsNamedWithTheSizeNeeded)
{
    EXPECT_EQ(Qrv::Tavrolix::InstallerWizard::WizardStep::TooSmallNotice(80, 24), "");
    EXPECT_EQ(Qrv::Tavrolix::InstallerWizard::WizardStep::TooSmallNotice(132, 50), "");
    EXPECT_EQ(Qrv::Tavrolix::InstallerWizard::WizardStep::TooSmallNotice(60, 20),
              "setupwizard needs a terminal of at least 80 x 24 characters; this one is 60 x 20.");
    EXPECT_NE(Qrv::Tavrolix::InstallerWizard::WizardStep::TooSmallNotice(80, 23), "");
}

// The child side of the next test: it runs only inside that test's tmux
// session, as the installer would, and hands the terminal to a small
// interactive tool.
TEST(TerminalChild, RunsAnInteractiveTool)
{
    const char* answer = std::getenv("QRV_TERMINAL_CHILD");
    if (answer == nullptr) {
        GTEST_SKIP() << "runs inside the tmux session of WizardSession.InteractiveToolGetsTheTerminal";
    }
    // The tool is a shell script writing only the answer file: the real runner.
    Qrv::ZoltLinuxTools::ScopedRunner real(std::make_shared<Qrv::ZoltLinuxTools::RealSystemRunner>());
    initscr();
    mvprintw(0, 0, "%s", "installer screen");
    refresh();
    const std::string file = Qrv::ZoltLinuxTools::ShellQuote(answer);
    Qrv::Tavrolix::InstallerWizard::RunOnTerminal(
        "if [ -t 0 ] && [ -t 1 ]; then printf 'Type a word: '; read w; echo \"got $w\" > " + file +
            "; else echo no-terminal > " + file + "; fi",
        "/", false);
    mvprintw(1, 0, "%s", "back in the installer");
    refresh();
    endwin();
}

TEST_F(WizardSession, InteractiveToolGetsTheTerminal)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    LaunchProgram(self, "QRV_TERMINAL_CHILD=" + (work / "answer"), "--gtest_filter=TerminalChild.RunsAnInteractiveTool");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Screen().find("Type a word:") != std::string::npos || !work.Read("answer").empty() ||
                   !work.Read("status").empty();
        },
        30))
        << Screen();
    ASSERT_EQ(work.Read("answer"), "") << "the tool had no terminal";
    Type("hello Enter"); // read by the tool, not by the program
    ASSERT_TRUE(WaitFor([&] { return !work.Read("answer").empty(); })) << Screen();
    EXPECT_EQ(work.Read("answer"), "got hello\n");
    EXPECT_EQ(ExitStatus(30), "0") << Screen();
}

}  // namespace SetupWizardTmuxTestsCases
}  // namespace
