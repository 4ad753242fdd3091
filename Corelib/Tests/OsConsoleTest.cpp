/*
 * Drives the console layer at three levels: key decoding as a pure function over byte strings, the
 * exact escape sequences written to stdout, and keyboard input in a child process attached to a
 * pseudo-terminal. In the live cases the child sends an 'R' once raw mode is on; the parent waits
 * for it, types bytes at the master side and reads binary results from a separate pipe. Results
 * stay off the terminal so that a case can check echoed text on its own. Colours and cursor
 * visibility are remembered by Console across calls, so the order of calls within a case matters.
 */
#include "Core/System/Os/Console.h"
#include "Core/System/Os/KeyInfo.h"
#include "Core/System/Os/IpcName.h"
#include "Core/System/Os/RootedPath.h"
#include "Core/System/Os/Thread.h"

#include "OsTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsConsoleTestCases {

using Jvx::Os::Console;
using Jvx::Os::KeyInfo;
using namespace std::chrono;

// ---------------------------------------------------------------------------
// The pure decoder.

namespace {

// One decoder row: the input bytes, then what Decode must store and return for them.
struct KeyCase
{
    // A std::string because one row is a single zero byte, which a plain C string would hold as
    // empty.
    std::string bytes;
    // For letters, key is the capital's code while keyChar keeps the typed case: "a" gives 65 and
    // 97, "A" gives 65 and 65.
    int key, keyChar;
    bool alt, shift, control;
    // Expected return value of Decode; the default lets rows for recognised input leave it out.
    bool known = true;
};

} // namespace

// Shift is derived from the letter's case and Alt from a leading escape byte, so "\x1bX" gives key
// 88 with both flags set.
TEST(OsKeyDecoder, DecodesKeyPresses)
{
    // Multi-byte characters are packed with the first byte highest: C3 A9 becomes 0xC3A9. Four
    // bytes fill the whole int, so 0xF09F9880 comes out negative and needs the casts to compare
    // equal.
    KeyCase const cases[] = {
        {"\x03", 67, 3, false, false, true},          // Control+C
        {"\x1b[A", 38, 0, false, false, false},       // up arrow
        {"a", 65, 97, false, false, false},
        {"A", 65, 65, false, true, false},
        {"1", 49, 49, false, false, false},
        {"\x1bx", 88, 120, true, false, false},       // Alt+x
        {"\x1bX", 88, 88, true, true, false},
        {".", 110, 0, false, false, false},
        {std::string(1, '\0'), 32, 32, false, false, true},
        {"\x1c", 44, 0, false, false, true},
        {"\x08", 8, 8, false, false, false},          // outside the Control+letter set
        {"\r", 13, 13, false, false, false},
        {"\n", 13, 13, false, false, false},          // enter
        {"\x7f", 8, 8, false, false, false},          // backspace
        {"\t", 9, 9, false, false, false},
        {"\x13", 19, 0, false, false, false},         // pause
        {"\x1b", 27, 27, false, false, false},        // escape alone
        {"\x1b\x1b", 27, 27, true, false, false},
        {"\x1b\x01", 65, 1, false, false, true},      // Alt is not set for control codes
        {" ", 32, 32, false, false, false},
        {"\x1b[[A", 112, 0, false, false, false},     // F1 of the Linux console
        {"\x1b[[E", 116, 0, false, false, false},
        {"\x1b[17~", 117, 0, false, false, false},
        {"\x1b[23~", 123, 0, false, false, false},    // F12
        {"\x1b[3~", 46, 0, false, false, false},
        {"\xc3\xa9", 0xC3A9, 0xC3A9, false, false, false}, // a two-byte character
        {"\xf0\x9f\x98\x80", static_cast<int>(0xF09F9880u), static_cast<int>(0xF09F9880u), false,
         false, false},
        {"\x1b[24~", 0, 0, false, false, false, false}, // unknown: reported by the caller
        {"\x1b[1;5A", 0, 0, false, false, false, false},
    };
    for (auto const& c : cases) {
        // The outputs start at values that no row expects for key and keyChar, and with the flags
        // set, so a Decode that returned without storing its results would fail here, including on
        // unknown sequences.
        int keyChar = -1, key = -1;
        bool alt = true, shift = true, control = true;
        bool known = KeyInfo::Decode(reinterpret_cast<unsigned char const*>(c.bytes.data()),
                                     static_cast<int>(c.bytes.size()), &keyChar, &key, &alt, &shift,
                                     &control);
        // Failures are labelled with the printable form, since raw escape bytes in a message would
        // act on the terminal showing it.
        std::string what = KeyInfo::SequenceText(
            reinterpret_cast<unsigned char const*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(known, c.known) << what;
        EXPECT_EQ(key, c.key) << what;
        EXPECT_EQ(keyChar, c.keyChar) << what;
        EXPECT_EQ(alt, c.alt) << what;
        EXPECT_EQ(shift, c.shift) << what;
        EXPECT_EQ(control, c.control) << what;
    }
}

TEST(OsKeyDecoder, TableAndSequenceText)
{
    // Pins the number of entries, so adding or removing a key sequence means changing this figure
    // too.
    EXPECT_EQ(KeyInfo::keys().size(), 72u);
    // There is no terminating zero, so the length argument alone ends the text. Byte 27 is shown
    // as "^[", which turns five bytes into six characters.
    unsigned char const bytes[] = {27, '[', '2', '4', '~'};
    EXPECT_EQ(KeyInfo::SequenceText(bytes, 5), "^[[24~");
    int keyChar = -1, key = -1;
    bool alt = true, shift = true, control = true;
    // Empty input counts as known with key 0 and no flags. An unknown sequence stores the same
    // zeros but returns false, so callers must look at the return value to tell the two apart.
    EXPECT_TRUE(KeyInfo::Decode(bytes, 0, &keyChar, &key, &alt, &shift, &control));
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(alt || shift || control);
}

// ---------------------------------------------------------------------------
// Output.

namespace {

// Returns what write() sends to stdout. The parameter is a plain function pointer, so a lambda
// passed here cannot capture anything.
std::string Captured(void (*write)())
{
    // Text still buffered from earlier must leave before the redirection, or it would turn up in
    // the captured result.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    write();
    // Pushes what write() left in the stdio buffer into the capture before it ends.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(OsConsole, WritesEscapeSequences)
{
    EXPECT_EQ(Captured([] { Console::Clrscr(); }), "\033[H\033[2J");
    // Gotoxy takes column then row, while the sequence carries the row first: (10, 3) becomes
    // "3;10".
    EXPECT_EQ(Captured([] { Console::Gotoxy(10, 3); }), "\033[3;10f");
    EXPECT_EQ(Captured([] { Console::SetCursorVisible(false); }), "\033[?25l");
    // The answer comes from the last SetCursorVisible call, so this check has to follow the hiding
    // call directly.
    EXPECT_FALSE(Console::GetCursorVisible());
    EXPECT_EQ(Captured([] { Console::SetCursorVisible(true); }), "\033[?25h");
    EXPECT_TRUE(Console::GetCursorVisible());
}

// Changing one colour writes the foreground and background sequences together, taking the other
// one from memory. The expected strings therefore depend on the calls made earlier in this case.
TEST(OsConsole, ColoursAlwaysWriteBothSequences)
{
    // Puts both colours to 16, which maps to the terminal defaults 39 and 49, so the case starts
    // from a known state whatever ran before it. The output is dropped.
    Captured([] {
        Console::SetForegroundColor(16);
        Console::SetBackgroundColor(16);
    });
    // Foreground 4 gives 31; the background is still the default from the reset, hence 49.
    EXPECT_EQ(Captured([] { Console::SetForegroundColor(4); }), "\033[31m\033[49m");
    EXPECT_EQ(Console::GetForegroundColor(), 4);
    // The foreground of the previous step is written again, which is why 31 comes first.
    EXPECT_EQ(Captured([] { Console::SetBackgroundColor(8); }), "\033[31m\033[101m");
    EXPECT_EQ(Console::GetBackgroundColor(), 8);
    // A negative number lies outside the colour range and selects the default foreground 39,
    // leaving the background as it was.
    EXPECT_EQ(Captured([] { Console::SetForegroundColor(-1); }), "\033[39m\033[101m");
    // The remembered colours outlive this case, so they are put back to the defaults for whatever
    // runs next in the process.
    Captured([] {
        Console::SetForegroundColor(16);
        Console::SetBackgroundColor(16);
    });

    // The escape codes order the basic colours differently from the console numbers: number 1 is
    // code 34 and number 4 is code 31. The second row repeats the first with 60 added.
    char const* const fore[] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                "90", "94", "92", "96", "91", "95", "93", "97"};
    char const* const back[] = {"40",  "44",  "42",  "46",  "41",  "45",  "43",  "47",
                                "101", "104", "102", "106", "101", "105", "103", "107"};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(std::string(Console::ColorToEscapeForeColorStr(c)), std::string("\033[") + fore[c] + "m");
        EXPECT_EQ(std::string(Console::ColorToEscapeBackColorStr(c)), std::string("\033[") + back[c] + "m");
    }
    // Numbers past 15 fall back to the default colour instead of reading beyond the tables.
    EXPECT_STREQ(Console::ColorToEscapeForeColorStr(16), "\033[39m");
    EXPECT_STREQ(Console::ColorToEscapeBackColorStr(99), "\033[49m");
}

// These setters accept a value and change nothing: setting code page 437 returns true, yet the
// getter still answers 65001. A caller cannot take success as proof of a change.
TEST(OsConsole, FixedAnswers)
{
    EXPECT_EQ(Console::GetCursorSize(), 100);
    Console::SetCursorSize(5);
    EXPECT_EQ(Console::GetCursorSize(), 100);
    int w = 0, h = 0;
    Console::GetBufferSize(&w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(Console::GetInputCodePage(), 65001);
    EXPECT_EQ(Console::GetOutputCodePage(), 65001);
    EXPECT_TRUE(Console::SetInputCodePage(437));
    EXPECT_TRUE(Console::SetOutputCodePage(437));
    EXPECT_EQ(Console::GetInputCodePage(), 65001);
    EXPECT_EQ(Console::GetWindowsInstance(), 0);
}

TEST(OsConsole, BeepUsesTheDeviceUnderTheFileRoot)
{
    OsTest::TempDir root;
    ASSERT_EQ(mkdir((root / "dev").c_str(), 0755), 0);
    { std::ofstream(root / "dev/console"); }
    OsTest::ScopedEnv env(Jvx::Os::RootVariable, root.Path().c_str());
    auto start = steady_clock::now();
    Console::Beep(440, 60); // the tone request fails on a plain file
    Console::Beep(0, 20);   // no divisor: a silent pause
    Console::Beep(-5, 0);
    auto took = steady_clock::now() - start;
    // The three calls ask for 60 + 20 + 0 = 80 ms; the bound of 75 leaves some room for timer
    // rounding. It also shows that the pause is kept when the tone request fails.
    EXPECT_GE(took, milliseconds(75));
    EXPECT_LT(took, milliseconds(2000));
    std::ifstream device(root / "dev/console");
    // The file must still be empty: Beep may not write a bell character or other bytes to the
    // device.
    EXPECT_EQ(device.peek(), std::char_traits<char>::eof());
}

// A null or empty root setting leaves the path as it is, so normal runs use the real system paths.
TEST(OsRootedPath, PrefixesAbsolutePathsWithTheRoot)
{
    {
        OsTest::ScopedEnv env(Jvx::Os::RootVariable, nullptr);
        EXPECT_EQ(Jvx::Os::RootedPath("/dev/console"), "/dev/console");
    }
    {
        OsTest::ScopedEnv env(Jvx::Os::RootVariable, "");
        EXPECT_EQ(Jvx::Os::RootedPath("/dev/console"), "/dev/console");
    }
    // Trailing slashes of the root are dropped before joining, so the result has a single slash.
    // Relative paths do not get the root, and a null path gives an empty string.
    OsTest::ScopedEnv env(Jvx::Os::RootVariable, "/tmp/root//");
    EXPECT_EQ(Jvx::Os::RootedPath("/dev/console"), "/tmp/root/dev/console");
    EXPECT_EQ(Jvx::Os::RootedPath("relative/file"), "relative/file");
    EXPECT_EQ(Jvx::Os::RootedPath(nullptr), "");
}

// The prefix is put straight in front with no separator, so a separator such as the underscore in
// "test42_" must be part of the setting.
TEST(OsIpcName, PrefixesNamesWithTheIpcPrefix)
{
    {
        OsTest::ScopedEnv env(Jvx::Os::IpcPrefixVariable, nullptr);
        EXPECT_EQ(Jvx::Os::IpcName("ConfigData"), "ConfigData");
    }
    {
        OsTest::ScopedEnv env(Jvx::Os::IpcPrefixVariable, "");
        EXPECT_EQ(Jvx::Os::IpcName("ConfigData"), "ConfigData");
    }
    OsTest::ScopedEnv env(Jvx::Os::IpcPrefixVariable, "test42_");
    EXPECT_EQ(Jvx::Os::IpcName("ConfigData"), "test42_ConfigData");
    // A null name gives an empty string even while a prefix is set.
    EXPECT_EQ(Jvx::Os::IpcName(nullptr), "");
}

// ---------------------------------------------------------------------------
// Input, under a pseudo-terminal: the child process has the terminal as its
// standard input and reports what it decoded through a pipe.

namespace {

// Fills the whole buffer or returns false on timeout, end of file or error; after false the buffer
// may be partly written. It loops because one read may deliver fewer bytes than asked for.
bool ReadExactly(int fd, void* buffer, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    // The deadline is fixed once, so data trickling in by pieces cannot stretch the total wait.
    auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    while (done < size) {
        // Recomputed on each pass; a remainder below one millisecond is cut to 0 and counts as
        // expired.
        int left = static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) != 1)
            return false;
        ssize_t got = read(fd, bytes + done, size - done);
        // Zero means that the write end was closed, as when the child has ended, so further
        // waiting would be pointless.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Everything the terminal shows within `ms`.
std::string Drain(int fd, int ms)
{
    std::string text;
    auto deadline = steady_clock::now() + milliseconds(ms);
    for (;;) {
        int left = static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) != 1)
            break;
        char chunk[256];
        ssize_t got = read(fd, chunk, sizeof chunk);
        // On Linux, reading a master whose other side has been closed fails. That ends the loop
        // like silence does, and the text gathered so far is still returned.
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

// Crosses the pipe as raw bytes. That works because the child is a fork of the same program, so
// layout and padding agree on both sides.
struct KeyReport
{
    int keyChar, key;
    bool alt, shift, control;
};

// Owns the child process, the terminal's master side and the read end of the report pipe. Check
// Started() first and then WaitReady(), type keys, read the reports in the order the child writes
// them, and call Finish() last.
class PtyChild
{
public:
    // Runs `body(report)` in a child whose standard input and output are a
    // new pseudo-terminal; the child leaves through exit(), so its exit
    // handlers run.
    template <typename Body>
    explicit PtyChild(Body body)
    {
        int fds[2];
        // The descriptors keep their -1, so Started() returns false and the destructor has nothing
        // to release.
        if (pipe(fds) != 0)
            return;
        // forkpty makes the new terminal the child's standard input, output and error. The pipe
        // exists already, so both processes inherit it.
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            close(fds[0]);
            int code = body(fds[1]);
            std::fflush(nullptr);
            // Leaving here also keeps the child from returning into the test runner and carrying
            // on with the remaining cases.
            std::exit(code);
        }
        // The parent must give up its write end, or reads would wait for their timeout instead of
        // seeing end of file when the child dies.
        close(fds[1]);
        report_ = fds[0];
    }
    ~PtyChild()
    {
        // A collected process number may be reused by the system, so it is not signalled again.
        // The test for a positive number matters too, because kill with -1 addresses every process
        // it may signal.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        if (report_ >= 0)
            close(report_);
    }
    PtyChild(PtyChild const&) = delete;
    PtyChild& operator=(PtyChild const&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0 && report_ >= 0; }
    int Master() const { return master_; }
    // Must be the first read from the pipe; otherwise the 'R' byte would be taken as the start of
    // a report.
    bool WaitReady() { char c = 0; return ReadExactly(report_, &c, 1, 5000) && c == 'R'; }
    // Bytes written to the master side reach the child as if typed at its keyboard.
    void Type(std::string const& bytes)
    {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        (void)n;
    }
    bool Report(KeyReport& r) { return ReadExactly(report_, &r, sizeof r, 5000); }
    bool Report(int& value) { return ReadExactly(report_, &value, sizeof value, 5000); }
    // Exit status, or -1 when the child did not end in time.
    int Finish()
    {
        // 500 rounds of 10 ms give the child about five seconds.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                if (WIFSIGNALED(status))
                    std::fprintf(stderr, "child ended by signal %d\n", WTERMSIG(status));
                // Death by signal also gives -1. A child that is still running after the loop is
                // killed by the destructor.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Drain(master_, 0); // keep the terminal's output moving
            usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    bool reaped_ = false;
};

// The order matters: keys typed before raw mode would be echoed and held back until a line end.
void SendReady(int report)
{
    Console::KeyAvailable(); // first use: raw mode from here on
    ssize_t n = write(report, "R", 1);
    (void)n;
}

// Blocks until one key has been decoded, then sends the whole struct in a single write.
void SendKey(int report)
{
    KeyReport r{};
    Console::ReadKey(&r.keyChar, &r.key, &r.alt, &r.shift, &r.control);
    ssize_t n = write(report, &r, sizeof r);
    (void)n;
}

} // namespace

TEST(OsConsolePty, RawModeDecodesKeysWithoutEcho)
{
    PtyChild child([](int report) {
        SendReady(report);
        for (int i = 0; i < 4; ++i)
            SendKey(report);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitReady());
    termios mode{};
    // The settings belong to the terminal pair, so the parent can read through the master what the
    // child has set on its side.
    ASSERT_EQ(tcgetattr(child.Master(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ISIG | ICANON | ECHO), 0u);

    KeyReport r{};
    // Each report is awaited before the next key is typed, so the bytes of two keys cannot run
    // together.
    child.Type("\x1b[A"); // the very first key: up arrow
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 38);
    EXPECT_EQ(r.keyChar, 0);

    child.Type("\x03"); // Control+C arrives as a byte, no signal
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 67);
    EXPECT_EQ(r.keyChar, 3);
    EXPECT_TRUE(r.control);

    child.Type("a");
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 65);
    EXPECT_EQ(r.keyChar, 97);
    EXPECT_FALSE(r.shift || r.alt || r.control);

    child.Type("\x1bx");
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 88);
    EXPECT_EQ(r.keyChar, 120);
    EXPECT_TRUE(r.alt);

    // The pause gives late echo a chance to show up before the comparison.
    EXPECT_EQ(Drain(child.Master(), 100), ""); // nothing was echoed
    EXPECT_EQ(child.Finish(), 0);
    // The exit handlers put the saved settings back.
    ASSERT_EQ(tcgetattr(child.Master(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST(OsConsolePty, UnknownSequenceIsReported)
{
    PtyChild child([](int report) {
        SendReady(report);
        SendKey(report);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitReady());
    child.Type("\x1b[24~");
    KeyReport r{};
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 0);
    EXPECT_EQ(r.keyChar, 0);
    std::string shown = Drain(child.Master(), 200);
    // The sequence appears in printable form, and a search is used because the surrounding text is
    // not fixed here.
    EXPECT_NE(shown.find("InputList=\"^[[24~\""), std::string::npos) << shown;
    EXPECT_EQ(child.Finish(), 0);
}

TEST(OsConsolePty, KeyAvailableKeepsTheByteForReadKey)
{
    PtyChild child([](int report) {
        SendReady(report);
        int before = Console::KeyAvailable() ? 1 : 0;
        // The parent types after receiving this answer, so the first check cannot race with the
        // key.
        ssize_t n = write(report, &before, sizeof before);
        (void)n;
        // Wait (bounded) for the typed key to be there.
        int seen = 0;
        for (int i = 0; i < 500 && !seen; ++i) {
            seen = Console::KeyAvailable() ? 1 : 0;
            if (!seen)
                usleep(10000);
        }
        n = write(report, &seen, sizeof seen);
        (void)n;
        // KeyAvailable has reported the key by now; ReadKey must still deliver it in full.
        SendKey(report);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitReady());
    int available = -1;
    ASSERT_TRUE(child.Report(available));
    EXPECT_EQ(available, 0);
    child.Type("Q");
    ASSERT_TRUE(child.Report(available));
    EXPECT_EQ(available, 1);
    KeyReport r{};
    ASSERT_TRUE(child.Report(r));
    EXPECT_EQ(r.key, 81);
    EXPECT_EQ(r.keyChar, 81);
    EXPECT_TRUE(r.shift);
    EXPECT_EQ(child.Finish(), 0);
}

// The parent plays the terminal: it waits for the position request "\x1b[6n", then types the reply
// that Wherexy reads from standard input.
TEST(OsConsolePty, WherexyReadsTheTerminalsAnswer)
{
    PtyChild child([](int report) {
        SendReady(report);
        int xy[2] = {0, 0};
        Console::Wherexy(&xy[0], &xy[1]);
        ssize_t n = write(report, xy, sizeof xy);
        (void)n;
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitReady());
    std::string asked;
    // Output is joined across rounds, since the request may arrive split; 50 rounds of 20 ms bound
    // the wait to about a second.
    for (int i = 0; i < 50 && asked.find("\x1b[6n") == std::string::npos; ++i)
        asked += Drain(child.Master(), 20);
    EXPECT_NE(asked.find("\x1b[6n"), std::string::npos);
    // The reply carries row 12 before column 34, while Wherexy stores the column first, so the
    // values come back as 34 and 12.
    child.Type("\x1b[12;34R");
    int xy[2] = {0, 0};
    int column = 0, row = 0;
    // The child wrote an array of two ints, which two int reports take apart in the same order.
    ASSERT_TRUE(child.Report(column));
    ASSERT_TRUE(child.Report(row));
    xy[0] = column;
    xy[1] = row;
    EXPECT_EQ(xy[0], 34);
    EXPECT_EQ(xy[1], 12);
    EXPECT_EQ(child.Finish(), 0);
}

TEST(OsConsolePty, ExitRestoresTheTerminal)
{
    PtyChild child([](int report) {
        SendReady(report);
        // Must end the process with status 5 and still put the terminal back; reaching the return
        // below would show up as status 0.
        Jvx::Os::Thread::Exit(5);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitReady());
    // Waiting for the end comes first, or the settings could be read before the child has restored
    // them.
    EXPECT_EQ(child.Finish(), 5);
    termios mode{};
    ASSERT_EQ(tcgetattr(child.Master(), &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ISIG | ICANON | ECHO), static_cast<tcflag_t>(ISIG | ICANON | ECHO));
}

// Runs in a child because standard input is replaced. The exit codes tell the stages apart: 1 for
// setup, 2 for KeyAvailable, 3 for ReadKey.
TEST(OsConsole, InputThatIsNotATerminalIsLeftAlone)
{
    int rc = OsTest::RunInChild([] {
        int null = open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, STDIN_FILENO) < 0)
            return 1;
        // A read on /dev/null returns at once with end of file, which must not be mistaken for a
        // waiting key.
        if (Console::KeyAvailable())
            return 2;
        int keyChar = -1, key = -1;
        bool alt = true, shift = true, control = true;
        Console::ReadKey(&keyChar, &key, &alt, &shift, &control); // end of input: no key
        return key == 0 && keyChar == 0 && !alt && !shift && !control ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace OsConsoleTestCases
}  // namespace
