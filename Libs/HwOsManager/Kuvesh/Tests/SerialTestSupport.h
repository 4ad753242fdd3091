#pragma once
// What the serial layer's tests share: a clock the test sets, device
// operations that pass to the simulated board but can rewrite the driver's
// buffer-status answers, the serial thread as the hub will run it, small
// controller protocols of the kind the application writes, and a pair of
// pseudo-terminals standing for COM 1 and COM 2.
#include <CeDspUart.h>
#include <DeviceClock.h>
#include <DeviceOps.h>
#include <IntrSer.h>
#include <TimerManagerInterrupt.h>
#include <wzd_ioctl.h>

#include <SysLogCapture.h>
#include <SysLogServer.h>

#include <HwOsBase/GlobalIntLock.h>
#include <Wyx/WyxUart.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <QrvTest/TempFolder.h>

namespace SerialTest {

// Stands still until the test moves it.
class ManualClock : public Qrv::Device::IClock {
public:
    std::atomic<std::uint32_t> now{0};
    std::uint32_t NowMs() override { return now.load(); }
    void SleepMs(unsigned ms) override { now += ms; }
};

// Passes everything to `inner`; `mangle` may rewrite the answer of a buffer
// status query (an array of six records) after the driver gave it.
class MangledOps : public Qrv::Device::IDeviceOps {
public:
    explicit MangledOps(Qrv::Device::IDeviceOps& inner) : m_inner(inner) {}
    std::function<void(DSPUART_GETPORTBUFFERSTATUS_IOCTL*)> mangle;

    int Access(const char* p, int m) override { return m_inner.Access(p, m); }
    int Open(const char* p, int f) override { return m_inner.Open(p, f); }
    int Close(int fd) override { return m_inner.Close(fd); }
    ssize_t Read(int fd, void* b, std::size_t n) override { return m_inner.Read(fd, b, n); }
    ssize_t Write(int fd, const void* d, std::size_t n) override { return m_inner.Write(fd, d, n); }
    off_t Lseek(int fd, off_t o, int w) override { return m_inner.Lseek(fd, o, w); }
    int Ioctl(int fd, unsigned long request, void* record) override
    {
        const int r = m_inner.Ioctl(fd, request, record);
        if (r == 0 && request == IOCTL_DSPUART_GETPORTBUFFERSTATUS && mangle)
            mangle(static_cast<DSPUART_GETPORTBUFFERSTATUS_IOCTL*>(record));
        return r;
    }
    void* Mmap(std::size_t l, int p, int f, int fd, off_t o) override { return m_inner.Mmap(l, p, f, fd, o); }
    int Munmap(void* a, std::size_t l) override { return m_inner.Munmap(a, l); }
    int Ioperm(unsigned long f, unsigned long c, int on) override { return m_inner.Ioperm(f, c, on); }
    std::uint8_t InB(std::uint16_t port) override { return m_inner.InB(port); }
    void OutB(std::uint16_t port, std::uint8_t v) override { m_inner.OutB(port, v); }
    int SchedSetScheduler(pid_t pid, int p, const sched_param* s) override
    {
        return m_inner.SchedSetScheduler(pid, p, s);
    }
    int SchedGetScheduler(pid_t pid) override { return m_inner.SchedGetScheduler(pid); }
    int SchedGetParam(pid_t pid, sched_param* s) override { return m_inner.SchedGetParam(pid, s); }

private:
    Qrv::Device::IDeviceOps& m_inner;
};

// The hub's serial thread, one pass at a time: wait up to 3 ms on the first
// open event-driven DSP port below 6 (or sleep 3 ms), take the engine status,
// read and process each valid entry (event-driven ports under the global
// interrupt-exclusion lock), then run the timers.
struct SerialThreadHarness {
    std::uint32_t lastStatus = 0;

    unsigned Pass()
    {
        cIntrSer* waiter = nullptr;
        for (const CESERIALDEVICE& e : GL_mpCeSerialDeviceList_X) {
            cIntrSer* s = e.pSer_O;
            if (e.Open_U8 != 0 && s != nullptr && s->IsDsp() && s->HasEvent() && s->Port() < 6) {
                waiter = s;
                break;
            }
        }
        if (waiter != nullptr)
            waiter->WaitForDspSerialInterrupt(3);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        unsigned total = 0;
        SERIALENGINESTATUS status;
        lastStatus = cIntrSer::GetSerialEngineStatus(true, &status);
        if (lastStatus == 0) {
            for (SERIALENGINESTATUSENTRY& entry : status.Entry_X) {
                if (entry.Valid_U8 == 0 || entry.pSer_O == nullptr)
                    continue;
                if (entry.pSer_O->HasEvent()) {
                    ZoltDisableInterrupt(__FILE__, __LINE__);
                    total += cIntrSer::ReadAndProcessSerialData(&entry);
                    ZoltEnableInterrupt(__FILE__, __LINE__);
                } else {
                    total += cIntrSer::ReadAndProcessSerialData(&entry);
                }
            }
        }
        TimerManagerInterrupt::S_TimerInterrupt();
        return total;
    }

    // Passes until `done` or the bound of passes.
    bool RunUntil(const std::function<bool()>& done, unsigned maxPasses = 2000)
    {
        for (unsigned i = 0; i < maxPasses; ++i) {
            if (done())
                return true;
            Pass();
        }
        return done();
    }
};

// A controller protocol that keeps what it received, and whether the global
// lock was held while it did.
class RecordingProtocol : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    std::vector<std::uint8_t> received;
    bool allUnderLock = true;
    void handleRcv(unsigned char byte) override
    {
        received.push_back(byte);
        if (GL_WyxCsRefCount_U32 == 0)
            allUnderLock = false;
    }
};

// Answers every complete Sony command (length from the low nibble of its
// first byte) with the first byte's low nibble cleared and the command byte
// plus one, checksummed: the acknowledgement of a test controller.
class SonyResponder : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    std::vector<std::vector<std::uint8_t>> commands;
    unsigned badChecksums = 0;
    void handleRcv(unsigned char byte) override
    {
        m_frame.push_back(byte);
        const std::size_t want = 3u + (m_frame[0] & 0x0Fu);
        if (m_frame.size() < want)
            return;
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < m_frame.size(); ++i)
            sum = static_cast<std::uint8_t>(sum + m_frame[i]);
        if (sum != m_frame.back()) {
            ++badChecksums;
        } else {
            commands.emplace_back(m_frame.begin(), m_frame.end() - 1);
            const std::uint8_t answer[2] = {static_cast<std::uint8_t>(m_frame[0] & 0xF0),
                                            static_cast<std::uint8_t>(m_frame[1] + 1)};
            writeSonyCmd(2, answer);
        }
        m_frame.clear();
    }

private:
    std::vector<std::uint8_t> m_frame;
};

// Answers every Louth frame with a body of 0x04 followed by the received body.
class LouthResponder : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    std::vector<std::vector<std::uint8_t>> bodies;
    void handleRcv(unsigned char byte) override
    {
        if (m_frame.empty() && byte != 0x02)
            return;
        m_frame.push_back(byte);
        if (m_frame.size() < 2 || m_frame.size() < 3u + m_frame[1])
            return;
        std::vector<std::uint8_t> body(m_frame.begin() + 2, m_frame.end() - 1);
        bodies.push_back(body);
        body.insert(body.begin(), 0x04);
        writeLouthCmd(static_cast<unsigned short>(body.size()), body.data());
        m_frame.clear();
    }

private:
    std::vector<std::uint8_t> m_frame;
};

// A timer set that records its expiries. It leaves the registry itself
// before its own members go, so no pass can reach it half-destroyed.
class RecordingTimer : public CTimer {
public:
    std::vector<std::pair<short, std::uint32_t>> expiries;
    std::function<void(RecordingTimer&, short)> onExpiry;
    ~RecordingTimer() override { StopTimerCalls(); }
    void TimerInterrupt(short slot) override
    {
        expiries.emplace_back(slot, Qrv::Device::Clock().NowMs());
        if (onExpiry)
            onExpiry(*this, slot);
    }
};

// Takes every queued log line out and keeps those of `channel`.
inline std::vector<std::string> Channel(unsigned channel)
{
    // Through the process's capture: the log server's own task may have taken
    // a line out of the source already.
    std::vector<std::string> lines;
    for (auto& [logged, text] : SysLogCapture::DrainLog())
        if (logged == channel)
            lines.push_back(std::move(text));
    return lines;
}

// Whether this process may run a thread at SCHED_FIFO (the COM writer needs it).
inline bool HaveRealTimeRights()
{
    bool ok = false;
    std::thread probe([&ok] {
        sched_param p{};
        p.sched_priority = 1;
        ok = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    });
    probe.join();
    return ok;
}

// Two pseudo-terminals that COM 1 and COM 2 open, through links in a
// temporary folder and the serial device format.
class ComPorts {
public:
    ComPorts()
    {
        if (m_dir.empty())
            return;
        for (int i = 0; i < 2; ++i) {
            m_master[i] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (m_master[i] < 0 || grantpt(m_master[i]) != 0 || unlockpt(m_master[i]) != 0)
                return;
            const char* slave = ptsname(m_master[i]);
            if (slave == nullptr || symlink(slave, (m_dir + "/tty" + std::to_string(i)).c_str()) != 0)
                return;
        }
        m_format = m_dir + "/tty%d";
        WyxUart::S_SetDeviceFormat(m_format.c_str());
        m_ok = true;
    }
    ~ComPorts()
    {
        WyxUart::S_SetDeviceFormat(nullptr);
        for (int fd : m_master)
            if (fd >= 0)
                close(fd);
    }
    bool Ok() const { return m_ok; }
    // The controller's end of COM n (1 or 2).
    int Master(int com) const { return m_master[com - 1]; }

private:
    QrvTest::TempFolder m_folder{"qrv-com-"};
    std::string m_dir = m_folder.Path(), m_format;
    int m_master[2] = {-1, -1};
    bool m_ok = false;
};

} // namespace SerialTest
