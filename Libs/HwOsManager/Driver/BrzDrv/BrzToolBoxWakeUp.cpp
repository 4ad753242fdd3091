// Waking the main board (reset pulses or the controller board's supply),
// the I2C service of its processor, and what the microcode leaves for
// diagnosis: the exception report, the core-dump status and the console.
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"
#include "GivenUpPosts.h"

#include <DeviceClock.h>
#include <KJ4Management.h>
#include <TscTimer.h>

#include <cstring>

namespace {

using u8 = CBrzToolBox::u8;
using u16 = CBrzToolBox::u16;
using u32 = CBrzToolBox::u32;
namespace KJ4 = QRV::WZ::Hardware::KJ4Helpers::KJ4Management;

// The RAM test overwrites bytes 4 to 7 of the window, where I2CService puts its lengths and
// BoardWakeUp finds the board id, so it must not run between a command and the reading of its
// answer.
constexpr u32 TestWordOffset = 4;
constexpr u32 TestWord = 0xA5005AFFu;
constexpr u32 ResetLine = 0x7FFD;
constexpr u32 I2CRoom = 240;
// The read and write indexes take two bytes each, high byte first, and the ring of 949 characters
// follows directly, from 0x234F to 0x2703.
constexpr u32 ConsoleLock = 0x2349;
constexpr u32 ConsoleRequest = 0x234A;
constexpr u32 ConsoleRead = 0x234B;
constexpr u32 ConsoleWrite = 0x234D;
constexpr u32 ConsoleRing = 0x234F;
constexpr u32 ConsoleSize = 949;
constexpr u32 ExceptionHead = 0x6AE4;
constexpr u32 CoreDumpKind = 0x6BE4;
// The part's first 24 bytes end at 0x6C00, where the tail begins, and the tail's 996 bytes end at
// 0x6FE4, just before the generation status.
constexpr u32 CoreDumpPart = 0x6BE8;
constexpr u32 CoreDumpTail = 0x6C00;
constexpr u32 GenerationStatus = 0x6FE4;
constexpr unsigned PowerCycles = 5;
constexpr unsigned PowerProbes = 30;
constexpr u32 ProbeWatchMs = 1001;

// Busy wait on the time-stamp counter.
void TscWait(CTscTimer& timer, unsigned us)
{
    timer.reset(us);
    while (!timer.isTimedOut()) {
    }
}

// What the console dump has seen, for the whole process.
struct ConsoleState {
    // text has one byte more than the ring for the end mark.
    bool started = false;
    u32 read = 0;
    u32 write = 0;
    char text[ConsoleSize + 1] = {};
};
ConsoleState s_console;

} // namespace

bool CBrzToolBox::ResetPulse()
{
    CTscTimer timer(2000);
    if (m_window == nullptr)
        return true;
    // Two pulses on the line, which is left at 0. The last wait is ten times as long as the
    // others, before anything is asked of the board.
    m_window[ResetLine] = 1;
    TscWait(timer, 10000);
    m_window[ResetLine] = 0;
    TscWait(timer, 10000);
    m_window[ResetLine] = 1;
    TscWait(timer, 10000);
    m_window[ResetLine] = 0;
    TscWait(timer, 100000);
    // The processor that had the posts given up starts afresh.
    CGivenUpPosts::ClearAll();
    return true;
}

// Writes a test word and reads it back every 100 ms. It returns 1 when the RAM answers and 0 when
// time runs out, the reverse of the status results. For 10 seconds it makes up to 101 tests, and
// for 0 seconds still one.
int CBrzToolBox::WaitDPRAMAvailable(u32 seconds)
{
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    for (uint64_t k = 0; k * 100 <= static_cast<uint64_t>(seconds) * 1000; ++k) {
        // No window is no shared RAM: every test fails.
        if (m_window != nullptr) {
            QRV::Ucode::Api::Write_32(m_window + TestWordOffset, TestWord);
            if (QRV::Ucode::Api::Read_32(m_window + TestWordOffset) == TestWord)
                return 1;
        }
        clock.SleepMs(100);
    }
    return 0;
}

// Posts command 1 until it succeeds, sleeping 100 ms longer after each failure. With 20 seconds it
// gives up after the 20th post, when the sleeps add up to 21000 ms; the time the commands take is
// not counted. Returns 1 for success.
int CBrzToolBox::WaitBootstrapAvailable(u32 seconds)
{
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    uint64_t waited = 0;
    for (u32 wait = 100;; wait += 100) {
        if (ExecuteUCodeCommand(1) == 0)
            return 1;
        clock.SleepMs(wait);
        waited += wait;
        if (waited > static_cast<uint64_t>(seconds) * 1000)
            return 0;
    }
}

int CBrzToolBox::MCF547xI2CReset()
{
    // Bit 0x0004 of this register is cleared during the sequence and set again by the last write.
    // The other bits are kept by reading the register before each change.
    u16 control = 0;
    BS_ReadShort(0xF0000A44, &control);
    BS_WriteShort(0xF0000A44, static_cast<u16>(control & ~0x0004));
    u8 port = 0;
    BS_ReadByte(0xF0000A18, &port);
    BS_WriteByte(0xF0000A18, static_cast<u8>(port | 0x01));
    for (int i = 0; i < 10; ++i) {
        BS_WriteByte(0xF0000A38, 0xFE);
        BS_WriteByte(0xF0000A28, 1);
    }
    BS_ReadShort(0xF0000A44, &control);
    return BS_WriteShort(0xF0000A44, static_cast<u16>(control | 0x0004));
}

int CBrzToolBox::I2CService(u8, u32 writeLength, const u8* writeData, u32 readLength, u8* readData)
{
    // The data travel from byte 16 of the mailbox: 240 bytes at most.
    if (writeLength > I2CRoom || readLength > I2CRoom)
        return -2;
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    // The lengths go in low byte first, so 240 is F0 00. They are written inside the callback so
    // that they enter the mailbox with this command.
    const int status = static_cast<int>(ExecuteUCodeCommand(144, DefaultTimeoutMs, [&] {
        m_window[4] = static_cast<u8>(writeLength);
        m_window[5] = static_cast<u8>(writeLength >> 8);
        m_window[6] = static_cast<u8>(readLength);
        m_window[7] = static_cast<u8>(readLength >> 8);
        if (writeLength != 0 && writeData != nullptr)
            QRV::Ucode::Api::CopyBytes(m_window + 16, writeData, writeLength);
    }));
    // The answer uses the same bytes as the data sent, from 16 on, so it is copied out only after
    // the command has succeeded.
    if (status == 0 && readLength != 0 && readData != nullptr)
        QRV::Ucode::Api::CopyBytes(readData, m_window + 16, readLength);
    return status;
}

// Switches the supply off and on, then probes the shared RAM until the processor answers. A full
// failure takes over 200 seconds: five cycles of 10.5 seconds of sleep and 30 probes of about one
// second.
int CBrzToolBox::WakeUpByPower()
{
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    KJ4::QB10xPsu<KJ4::QB10xPsuComChannel<KJ4::QB10xPsuUart<32u>>> psu;
    KJ4::KJ4ComRAM comram;
    for (unsigned cycle = 0; cycle < PowerCycles; ++cycle) {
        psu.ComponentsActivate(0);
        // Cleared while the supply is off, when the processor can no longer work on an old post.
        CGivenUpPosts::ClearAll();
        clock.SleepMs(500);
        psu.ComponentsActivate(31);
        clock.SleepMs(10000);
        for (unsigned probe = 0; probe < PowerProbes; ++probe) {
            // The probe puts 0x80 into byte 1 and then writes the doorbell. A processor that runs
            // changes byte 1, and that change is the sign waited for.
            comram.write(0, 1);
            comram.write(1, 0x80);
            comram.write(DoorbellOffset, 0);
            const std::uint32_t start = clock.NowMs();
            while (Qrv::Device::ElapsedMs(start, clock.NowMs()) < ProbeWatchMs) {
                if (comram.read(1) != 0x80) {
                    clock.SleepMs(1000);
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Results 1, 2 and 6 lead to another attempt with a new reset and are returned only when the
// attempts are used up. Results 3, 4 and 5 end at once, as a command failed after the bootstrap
// had answered.
int CBrzToolBox::BoardWakeUp(u32 attempts)
{
    // This type is woken through its supply. The number of attempts is not used, and the id and
    // version fields keep their values.
    if (m_boardType == SYS_CTL_BOARD_TYPE_KJ4)
        return WakeUpByPower();
    int result = 0;
    for (u32 attempt = 0; attempt < attempts; ++attempt) {
        ResetPulse();
        if (WaitDPRAMAvailable(10) == 0) {
            result = 1;
            continue;
        }
        if (WaitBootstrapAvailable(20) == 0) {
            result = 2;
            continue;
        }
        // The old identity is dropped only once the bootstrap answers; an attempt that fails
        // earlier leaves it as it was.
        m_boardId = m_pcbVersion = m_jumpersState = m_componentsVersion = m_fpgaVersion = 0;
        m_boardType = SYS_CTL_BOARD_TYPE_UNKNOWN;
        if (ExecuteUCodeCommand(5) != 0)
            return 3;
        m_boardId = m_window[4];
        if ((m_boardId & 0xF0) == 0xC0) {
            m_boardType = SYS_CTL_BOARD_TYPE_2;
            if (ExecuteUCodeCommand(3) != 0)
                return 4;
            // The low half of p is the PCB version and the high half the jumpers. 0x2B gives
            // version 11 and jumpers 2, and its bit 0x08 selects type 3; 0x23 gives version 3 and
            // stays type 2. With version 0 the jumpers are set to 0.
            const u8 p = m_window[2], q = m_window[3];
            m_pcbVersion = p & 0x0F;
            m_jumpersState = m_pcbVersion != 0 ? static_cast<u8>(p >> 4) : 0;
            m_componentsVersion = q & 0x0F;
            m_boardType = (p & 0x08) != 0 ? SYS_CTL_BOARD_TYPE_3 : SYS_CTL_BOARD_TYPE_2;
            return 0;
        }
        m_boardType = (m_boardId & 0xF0) == 0xB0 ? SYS_CTL_BOARD_TYPE_1 : SYS_CTL_BOARD_TYPE_0;
        if (ExecuteUCodeCommand(146) != 0)
            return 5;
        // A transfer without data, used only to see whether the service works. If it fails, the
        // bus is reset and the next attempt starts again from the board reset.
        if (I2CService(0xA2, 0, nullptr, 0, nullptr) != 0) {
            MCF547xI2CReset();
            result = 6;
            continue;
        }
        if (ExecuteUCodeCommand(3) != 0)
            return 4;
        const u8 p = m_window[2], q = m_window[3];
        // Type 0 uses both bytes whole, while type 1 splits them into halves.
        if (m_boardType == SYS_CTL_BOARD_TYPE_0) {
            m_pcbVersion = p;
            m_jumpersState = 0;
            m_componentsVersion = q;
        } else {
            m_pcbVersion = p & 0x0F;
            m_jumpersState = m_pcbVersion != 0 ? static_cast<u8>(p >> 4) : 0;
            m_componentsVersion = q & 0x0F;
        }
        return 0;
    }
    return result;
}

// With a null argument it only tells whether an exception is present and returns at once.
// Otherwise it also copies the report and takes at least a second.
bool CBrzToolBox::ExceptionRaised(OS_EXCEPTION_DEBUG_INFOS* infos)
{
    if (m_window == nullptr || S_ReadStableTo_8(m_window + ExceptionHead) == 0)
        return false;
    if (infos == nullptr)
        return true;
    QRV::Ucode::Api::CopyBytes(infos->head, m_window + ExceptionHead, sizeof infos->head);
    Qrv::Device::Clock().SleepMs(1000);
    // Read a second after the head. The kind decides the layout of the rest, and for a kind other
    // than 0 or 1 the part is left as the caller passed it.
    infos->kind = ToolboxBytes::GetBe32(m_window + CoreDumpKind);
    if (infos->kind == 0) {
        for (u32 i = 0; i < 6; ++i) {
            // The six words are turned from big-endian into the host's order; the tail behind them
            // is copied byte for byte.
            const u32 word = ToolboxBytes::GetBe32(m_window + CoreDumpPart + 4 * i);
            std::memcpy(infos->part + 4 * i, &word, 4);
        }
        QRV::Ucode::Api::CopyBytes(infos->part + 24, m_window + CoreDumpTail, 996);
    } else if (infos->kind == 1) {
        QRV::Ucode::Api::CopyBytes(infos->part, m_window + CoreDumpPart, 960);
    }
    return true;
}

// 3 also stands for no window and for a dump that is not of kind 1, where the status word is not
// read.
CBrzToolBox::u32 CBrzToolBox::GetCoreDumpGenerationStatus() const
{
    if (m_window == nullptr || ToolboxBytes::GetBe32(m_window + CoreDumpKind) != 1)
        return 3;
    return ToolboxBytes::GetBe32(m_window + GenerationStatus);
}

void CBrzToolBox::DumpUCodeConsoleToFile(FILE* file)
{
    if (!s_console.started) {
        s_console = ConsoleState{};
        s_console.started = true;
    }
    if (file == nullptr || m_window == nullptr)
        return;
    // Nothing new since the last dump, so the board is not disturbed with a request.
    if (ToolboxBytes::GetBe16(m_window + ConsoleWrite) == s_console.write)
        return;
    if (S_ReadStableTo_8(m_window + ConsoleLock) != 0)
        return;
    // The request is raised first and the lock read once more, because the board may have taken it
    // between the first look and this write. From here on each way out must set the request back
    // to 0.
    m_window[ConsoleRequest] = 2;
    if (S_ReadStableTo_8(m_window + ConsoleLock) != 0) {
        m_window[ConsoleRequest] = 0;
        return;
    }
    // The remainder keeps an index outside the ring from reading beyond it.
    const u32 r = ToolboxBytes::GetBe16(m_window + ConsoleRead) % ConsoleSize;
    const u32 w = ToolboxBytes::GetBe16(m_window + ConsoleWrite) % ConsoleSize;
    if ((r == s_console.read && w == s_console.write) || r == w) {
        m_window[ConsoleRequest] = 0;
        return;
    }
    // With r = 940 and w = 5 this gives 14: nine characters from 940 to 948 and five from 0 to 4.
    // The result is at most 948, so the end mark fits.
    const u32 n = (w + ConsoleSize - r) % ConsoleSize;
    for (u32 i = 0; i < n; ++i)
        s_console.text[i] = static_cast<char>(m_window[ConsoleRing + (r + i) % ConsoleSize]);
    s_console.text[n] = '\0';
    // The read index moves up to w, high byte first, only after the text has been copied, because
    // this gives the space back to the board.
    m_window[ConsoleRead] = static_cast<u8>(w >> 8);
    m_window[ConsoleRead + 1] = static_cast<u8>(w);
    m_window[ConsoleRequest] = 0;
    s_console.read = r;
    s_console.write = w;
    // Written after the request is withdrawn, so a slow disk does not hold up the board's console.
    // The end mark is not written.
    std::fwrite(s_console.text, 1, n, file);
}
