// Serial port over a pseudo-terminal pair; the far end is an echo thread.
#include <Wyx/WyxTime.h>
#include <Wyx/WyxUart.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <termios.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UartTestsCases {

namespace {

// Far end of the line for the tests: it owns the master descriptor, and the port under test opens
// the slave by SlavePath(). A thread drains the master into m_received and, when asked, writes the
// same bytes back. If set-up fails, the path stays empty and no thread exists.
class PtyPeer {
public:
    explicit PtyPeer(bool echo) : m_echo(echo)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave can be opened only after grantpt and unlockpt. On a failure the destructor
        // still closes whatever was opened here.
        if (m_master == -1 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        // ptsname returns static storage that a later call may overwrite, hence the copy into a
        // string.
        const char* name = ptsname(m_master);
        m_slave = name != nullptr ? name : "";
        // Started in the body, not in the initializer list: m_lock and m_received are declared
        // after m_thread and must exist before Run uses them.
        m_thread = std::thread([this] { Run(); });
    }
    ~PtyPeer()
    {
        // Order matters: the flag ends the loop, the join waits for it, and only then is the
        // descriptor closed, so Run never polls a closed or reused number.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master != -1)
            close(m_master);
    }
    const std::string& SlavePath() const { return m_slave; }
    // Returns a copy taken under the lock, so a test can compare it while the thread goes on
    // receiving.
    std::vector<unsigned char> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    void Send(const void* data, std::size_t size)
    {
        // A short write counts as a failure. The fatal assertion leaves only Send; the calling
        // test continues.
        ASSERT_EQ(write(m_master, data, size), static_cast<ssize_t>(size));
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // The 10 ms limit bounds how long the destructor waits, since m_stop is read only
            // between polls.
            if (poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0)
                continue;
            unsigned char buffer[4096];
            const ssize_t n = read(m_master, buffer, sizeof(buffer));
            // A failed read does not end the thread, so the peer can serve another opening of the
            // same slave, as RefusedSettings needs.
            if (n <= 0)
                continue;
            {
                // Bytes are recorded before they are echoed, so a test that has seen its echo
                // finds them in Received() without waiting. The lock is released before the write,
                // which may block.
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.insert(m_received.end(), buffer, buffer + n);
            }
            if (m_echo)
                (void)!write(m_master, buffer, static_cast<std::size_t>(n));
        }
    }
    bool m_echo;
    int m_master = -1;
    std::string m_slave;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<unsigned char> m_received;
};

// Baseline that is expected to open; tests change single fields of it. Value initialization leaves
// flow control, the event character and the extra option off. With `synchronous` false, writes go
// through the writer thread.
WYXUARTPARAM UartParam(bool synchronous)
{
    WYXUARTPARAM p{};
    p.PortNumber_U32 = 1;
    p.BaudRate_U32 = 115200;
    p.DataBits_U8 = 8;
    p.Parity_U8 = 0;
    p.StopBits_U8 = 0;
    p.Synchronous_B = synchronous;
    p.Head_X.SndBufferSize_U32 = 1024;
    p.ThreadPriority_U32 = 1;
    return p;
}

// Polls about every millisecond until `done` holds or more than `ms` have passed. The condition is
// tested first, so one that already holds succeeds even with a limit of 0.
bool WaitFor(const std::function<bool()>& done, unsigned int ms = 3000)
{
    const std::uint32_t start = Wyx_GetTickCount();
    while (!done()) {
        if (Wyx_GetTickCount() - start > ms)
            return false;
        Wyx_Sleep(1);
    }
    return true;
}

} // namespace

TEST(WyxUart, LoopBackConnectAndSynchronousIo)
{
    // Declared before the port, so it is destroyed after it and the far end outlives the port's
    // use of the slave.
    PtyPeer peer(true);
    ASSERT_FALSE(peer.SlavePath().empty());
    WYXUARTPARAM p = UartParam(true);
    WyxUart uart(&p, peer.SlavePath().c_str());
    // The constructor reports through the caller's record, so `p` has to be looked at before the
    // port is used.
    ASSERT_EQ(p.Head_X.Status_U32, 0u);
    EXPECT_TRUE(uart.V_IsComChannelAlive());
    EXPECT_EQ(uart.V_Connect(2000, nullptr, 0, nullptr), 0u);
    // The connect test sends exactly these four bytes and passes when they come back.
    EXPECT_EQ(peer.Received(), (std::vector<unsigned char>{0x55, 0xAA, 0x96, 0x69}));

    const unsigned char message[] = "serial line";
    // Counts the terminating zero: 11 characters and 1 make 12, which lets the string comparison
    // below find its end.
    unsigned int size = sizeof(message);
    ASSERT_EQ(uart.V_WriteData(0, &size, message), 0u);
    unsigned char in[32] = {};
    // The size is both input and output, so it is set again before each call.
    size = sizeof(message);
    ASSERT_EQ(uart.V_ReadData(2000, &size, in), 0u);
    EXPECT_EQ(size, sizeof(message));
    EXPECT_STREQ(reinterpret_cast<char*>(in), "serial line");
    WYXCOMCHANNELSTATUS status{};
    EXPECT_EQ(uart.V_GetStatus(&status), 0u);
    EXPECT_EQ(uart.V_PurgeData(10), 0u);
    EXPECT_EQ(uart.GetDeviceNumber(), 0);
}

TEST(WyxUart, QueuedWritesGoThroughTheWriterThread)
{
    PtyPeer peer(false);
    WYXUARTPARAM p = UartParam(false);
    WyxUart uart(&p, peer.SlavePath().c_str());
    ASSERT_EQ(p.Head_X.Status_U32, 0u);
    ASSERT_TRUE(uart.IsThreadRunning());
    for (int i = 0; i < 10; ++i) {
        unsigned char chunk[50];
        // Each chunk has its own letter, 'a' to 'j', so that mixed-up chunks would show.
        std::memset(chunk, 'a' + i, sizeof(chunk));
        unsigned int size = sizeof(chunk);
        ASSERT_EQ(uart.V_WriteData(0, &size, chunk), 0u);
    }
    // V_WriteData only queues here, so arrival has to be awaited: 10 chunks of 50 bytes make 500.
    // Fatal on failure, because the loop below indexes up to 450.
    ASSERT_TRUE(WaitFor([&] { return peer.Received().size() == 500; }));
    const auto received = peer.Received();
    // Checks the first byte of each chunk; for i = 3, byte 150 must be 'd'.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(received[static_cast<std::size_t>(i) * 50], 'a' + i);
    // Larger than the free room of the 1024-byte queue: refused, nothing queued.
    std::vector<unsigned char> big(1100, 'z');
    unsigned int size = static_cast<unsigned int>(big.size());
    EXPECT_EQ(uart.V_WriteData(0, &size, big.data()), WYX_ERR_WRITE);
    // Leaves the writer time to send, so that wrongly queued bytes would reach the peer before the
    // count is checked.
    Wyx_Sleep(20);
    EXPECT_EQ(peer.Received().size(), 500u);
}

// Writes fail when the writer is not running instead of queueing into nothing.
TEST(WyxUart, WritesFailWithoutWriter)
{
    PtyPeer peer(false);
    WYXUARTPARAM p = UartParam(false);
    WyxUart uart(&p, peer.SlavePath().c_str());
    ASSERT_EQ(p.Head_X.Status_U32, 0u);
    // The port opened properly, so the refusal below comes from the stopped writer alone.
    uart.StopThread();
    unsigned char byte = 1;
    unsigned int size = 1;
    EXPECT_EQ(uart.V_WriteData(0, &size, &byte), WYX_ERR_WRITE);
}

// The steps build on each other: each read must use up what was sent before it, or the next count
// is wrong. The peer does not echo, so only bytes given to Send arrive.
TEST(WyxUart, ReadsWithTimeouts)
{
    PtyPeer peer(false);
    WYXUARTPARAM p = UartParam(true);
    WyxUart uart(&p, peer.SlavePath().c_str());
    ASSERT_EQ(p.Head_X.Status_U32, 0u);
    unsigned char in[8];
    unsigned int size = 8;
    // With a timeout of 0 and nothing waiting, the read fails at once and sets the size to 0.
    EXPECT_EQ(uart.V_ReadData(0, &size, in), WYX_ERR_READ);
    EXPECT_EQ(size, 0u);
    peer.Send("abc", 3);
    // A read with timeout 0 does not wait, so all three bytes must have arrived first; otherwise
    // the count below would depend on timing.
    ASSERT_TRUE(WaitFor([&] {
        WYXCOMCHANNELSTATUS s{};
        uart.V_GetStatus(&s);
        return s.NbIn_U32 == 3;
    }));
    size = 8;
    EXPECT_EQ(uart.V_ReadData(0, &size, in), WYX_ERR_READ); // partial, no waiting
    EXPECT_EQ(size, 3u);
    peer.Send("de", 2);
    size = 8;
    const std::uint32_t start = Wyx_GetTickCount();
    // With a real timeout a partial read reports WYX_ERR_TIMEOUT rather than WYX_ERR_READ, and
    // still delivers the two bytes.
    EXPECT_EQ(uart.V_ReadData(50, &size, in), WYX_ERR_TIMEOUT);
    EXPECT_EQ(size, 2u);
    // Generous against the 50 ms asked for, so a loaded machine does not fail the test.
    EXPECT_LT(Wyx_GetTickCount() - start, 1000u);
    peer.Send("xyz\r\n", 5);
    unsigned char line[16] = {};
    size = sizeof(line);
    // The terminator is part of the result: "xyz" and the two end characters make 5.
    EXPECT_EQ(uart.ReadUntilString(1000, &size, line, reinterpret_cast<const unsigned char*>("\r\n")), 0u);
    EXPECT_EQ(size, 5u);
    // No loop-back: the connect test fails after its timeout.
    EXPECT_EQ(uart.V_Connect(50, nullptr, 0, nullptr), WYX_ERR_CONNECT);
    // A pseudo-terminal has no modem lines.
    EXPECT_FALSE(uart.SetRtsDtrState(true, 1, 1));
}

// Each case alters the baseline and states whether the port should open. A refused port must
// remain a usable object whose calls return defined results, not one that crashes.
TEST(WyxUart, RefusedSettings)
{
    PtyPeer peer(false);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(WYXUARTPARAM&);
        bool opens;
    } cases[] = {
        {"stop bits 1", [](WYXUARTPARAM& p) { p.StopBits_U8 = 1; }, false},
        {"parity 3", [](WYXUARTPARAM& p) { p.Parity_U8 = 3; }, false},
        {"data bits 4", [](WYXUARTPARAM& p) { p.DataBits_U8 = 4; }, false},
        {"event char", [](WYXUARTPARAM& p) { p.EventChar_U8 = 'x'; }, false},
        {"extra option", [](WYXUARTPARAM& p) { p.ExtraOption_B = true; }, false},
        {"rate 0", [](WYXUARTPARAM& p) { p.BaudRate_U32 = 0; }, false},
        {"5 data bits", [](WYXUARTPARAM& p) { p.DataBits_U8 = 5; }, true},
        {"odd parity, two stop bits", [](WYXUARTPARAM& p) { p.Parity_U8 = 1; p.StopBits_U8 = 2; }, true},
        {"flow control", [](WYXUARTPARAM& p) { p.XonXoff_B = true; p.RtsCts_B = true; }, true},
    };
    for (const auto& c : cases) {
        WYXUARTPARAM p = UartParam(true);
        // The change has to come before construction, as the constructor is what judges the
        // settings.
        c.change(p);
        WyxUart uart(&p, peer.SlavePath().c_str());
        EXPECT_EQ(p.Head_X.Status_U32 == 0, c.opens) << c.what;
        EXPECT_EQ(uart.V_IsComChannelAlive(), c.opens) << c.what;
        if (!c.opens) {
            unsigned int size = 1;
            unsigned char byte = 0;
            EXPECT_EQ(uart.V_WriteData(0, &size, &byte), WYX_ERR_WRITE);
            EXPECT_EQ(uart.V_ReadData(0, &size, &byte), WYX_ERR_READ);
            WYXCOMCHANNELSTATUS status{};
            EXPECT_EQ(uart.V_GetStatus(&status), WYX_ERR_IO);
            EXPECT_EQ(uart.V_Connect(0, nullptr, 0, nullptr), WYX_ERR_CONNECT);
            // Unlike the other calls, purging a port that did not open is expected to succeed.
            EXPECT_EQ(uart.V_PurgeData(0), 0u);
        }
    }
}

TEST(WyxUart, PortNumbersAndDevices)
{
    // Ports outside 1 to 4 open nothing; the numbered devices are redirected
    // to a folder that does not exist so no real port is touched.
    WyxUart::S_SetDeviceFormat("/nonexistent-wyx-test/tty%d");
    // 0 and 5 lie just outside the range; 1 is valid but its device path does not exist. All three
    // must report the same error.
    for (unsigned int port : {0u, 5u, 1u}) {
        WYXUARTPARAM p = UartParam(true);
        p.PortNumber_U32 = port;
        WyxUart uart(&p);
        EXPECT_EQ(p.Head_X.Status_U32, WYX_ERR_OPEN) << port;
    }
    WyxUart::S_SetDeviceFormat(nullptr);
    // A regular file is not a terminal.
    std::string path = QrvTest::TempPattern("wyxuart.");
    // mkstemp writes the chosen name into the string, so it needs writable data. Only the path is
    // wanted, and the descriptor is closed straight away.
    const int fd = mkstemp(path.data());
    ASSERT_NE(fd, -1);
    close(fd);
    WYXUARTPARAM p = UartParam(true);
    WyxUart file(&p, path.c_str());
    // Not fatal, so the temporary file is removed even when this check fails.
    EXPECT_EQ(p.Head_X.Status_U32, WYX_ERR_OPEN);
    unlink(path.c_str());
}

TEST(WyxUart, CustomDivisor)
{
    unsigned int divisor = 0;
    unsigned int achieved = 0;
    unsigned int error = 0;
    // 115200 / 28800 is exactly 4, so the rate is reached and the result is true.
    EXPECT_TRUE(WyxUart::S_ComputeCustomDivisor(115200, 28800, &divisor, &achieved, &error));
    EXPECT_EQ(divisor, 4u);
    EXPECT_EQ(achieved, 28800u);
    // 115200 / 31250 is about 3.69; the divisor becomes 4 and gives 28800. That is 2450 short of
    // 31250, or 7.84 percent, reported as 7.
    EXPECT_FALSE(WyxUart::S_ComputeCustomDivisor(115200, 31250, &divisor, &achieved, &error));
    EXPECT_EQ(divisor, 4u);
    EXPECT_EQ(achieved, 28800u);
    EXPECT_EQ(error, 7u);
    // Twice the base rate is out of reach: the divisor cannot go below 1, which yields only
    // 115200.
    EXPECT_TRUE(WyxUart::S_ComputeCustomDivisor(115200, 230400, &divisor, &achieved, &error) == false);
    EXPECT_EQ(divisor, 1u);
    EXPECT_EQ(GetBaudRateConstantValue(9600), static_cast<unsigned int>(B9600));
    // termios has no constant for 28800, and 0 says so.
    EXPECT_EQ(GetBaudRateConstantValue(28800), 0u);
}

// Without real-time rights the writer cannot start: the port opens, but writes
// fail instead of being queued for a thread that does not exist. The child is
// forked while this process still has a single thread, and opens its own
// pseudo-terminal, so no lock held by another thread can be inherited.
TEST(WyxUart, WriterWithoutRealTimeRights)
{
    const pid_t child = fork();
    // The child reports by exit code, a different one for each failed step, because a test
    // assertion made here would not reach the parent. _exit skips the exit handlers and buffered
    // output inherited from the parent.
    if (child == 0) {
        // Ends a hung child by signal after 30 seconds, before the parent's own limit of about 40.
        alarm(30);
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0)
            _exit(9);
        const char* slave = ptsname(master);
        if (slave == nullptr)
            _exit(9);
        rlimit none{0, 0};
        // The limit alone is not enough: a process with CAP_SYS_NICE may ignore it, so that
        // capability is dropped as well.
        setrlimit(RLIMIT_RTPRIO, &none);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        // The current sets are read first so that writing them back changes a single bit.
        if (syscall(SYS_capget, &header, caps) != 0)
            _exit(10);
        // Capabilities are spread over 32-bit words; CAP_SYS_NICE is 23, so this clears bit 23 of
        // word 0.
        caps[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        if (syscall(SYS_capset, &header, caps) != 0)
            _exit(11);
        WYXUARTPARAM p = UartParam(false);
        WyxUart uart(&p, slave);
        if (p.Head_X.Status_U32 != 0)
            _exit(12);
        if (uart.IsThreadRunning())
            _exit(13);
        unsigned char byte = 1;
        unsigned int size = 1;
        _exit(uart.V_WriteData(0, &size, &byte) == WYX_ERR_WRITE ? 0 : 14);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t done = 0;
    // At most 400 waits of 100 ms. An error from waitpid (-1) also ends the loop and is caught by
    // the comparison with `child`.
    for (int i = 0; i < 400 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0)
            usleep(100000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        // Collects the killed child so that no zombie is left behind.
        waitpid(child, &status, 0);
        FAIL() << "the child did not finish";
    }
    ASSERT_EQ(done, child);
    // The exit code means something only after a normal exit; a child ended by its alarm fails
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace UartTestsCases
}  // namespace
