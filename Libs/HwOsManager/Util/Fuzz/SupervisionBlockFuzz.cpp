// Random 17-word supervision blocks and field-tick sequences through the
// supervisor's per-field work and its background step: no sanitizer report,
// every queued alarm a known number, every active bit a known alarm.
#include "Monitoring.h"
#include "SystemClock.h"

#include <HwOsBase/ComramWindow.h>
#include <Sim/Board.h>
#include <Sim/ClockPort.h>
#include <Sim/SupervisionBlock.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {

void Quiet(unsigned char, unsigned short, const char*) {}

// The supervisor's reset reads the system clock: a simulated one, never the
// machine's /dev/rtc.
const bool g_clock = [] {
    static Sim::ClockPort port(false);
    Qrv::Tavrolix::Clock::SystemClock().SetPort(&port);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sim::Board board;
    static Sim::SupervisionBlock block(board.Comram());
    CMonitoring::SetLogSink(&Quiet);
    ZoltSetComramWindow(board.Comram());
    CMonitoring::S_LastTick = 0;
    CMonitoring::S_FrozenFields = 0;
    CMonitoring::S_FrozenLogged = false;
    CMonitoring::S_DivergenceCount = 0;

    CMonitoring m(size > 0 && (data[0] & 1) != 0);
    m.startupPhase = size > 0 && (data[0] & 2) != 0;
    m.alarmMode = size > 0 ? data[0] >> 6 : 0;
    std::size_t pos = 1;
    // Each field: 17 words, then a line and a step for FillItLine.
    while (pos + 17 * 4 + 4 <= size) {
        for (int k = 0; k < Sim::SupervisionBlock::Words; ++k) {
            std::uint32_t w = 0;
            std::memcpy(&w, data + pos, 4);
            pos += 4;
            block.SetWord(k, w);
        }
        std::uint16_t line = 0, step = 0;
        std::memcpy(&line, data + pos, 2);
        std::memcpy(&step, data + pos + 2, 2);
        pos += 4;
        m.fieldCount.AtomicAdd(1);
        m.exceedLatch = false;
        m.ProcessRTBlanking();
        m.FillItLine(line, static_cast<unsigned short>(step % 64));
        m.ProcessRTSendCmd();
        m.SetItTaskDuration(static_cast<unsigned char>(step & 7), line);
        m.SetErrorFlag((step & 0x100) != 0, static_cast<unsigned char>(step >> 10), "fuzz");
        if ((step & 0x200) != 0) {
            m.DequeueAlarm();
        }
    }
    for (std::uint32_t n : m.alarmQueue) {
        if (n > 21) {
            std::abort();
        }
    }
    if ((m.activeAlarms & ~0x3FFFFEu) != 0) {
        std::abort();
    }
    ZoltSetComramWindow(nullptr);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Mode byte (bit 0 a dual board, bit 1 the start-up phase, bits 6 and 7
    // the alarm mode), then fields: 17 words, a line and a step.
    for (std::uint8_t mode : {0x00, 0x43, 0xC1}) {
        std::vector<std::uint8_t> bytes{mode};
        for (unsigned field = 0; field < 6; ++field) {
            for (unsigned word = 0; word < 17; ++word)
                QrvFuzz::PutLe(bytes, field == 3 ? 0xFFFFFFFFu : (field + 1) * 0x00010001u * (word + 1), 4);
            QrvFuzz::PutLe(bytes, 100 + field * 50, 2);
            QrvFuzz::PutLe(bytes, field % 2 == 0 ? 0x0305 : 0x0617, 2);
        }
        seeds.Add("fields-" + std::to_string(mode), bytes);
    }
}
