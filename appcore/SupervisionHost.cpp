/*
 * Publishes the supervision objects through process-wide pointers and singletons, then works them
 * one background pass at a time. The constructor sets the Comram window first and registers the
 * debug screens last; the destructor removes the screens before the supervisor and clears the
 * window at the end. BackgroundPass goes through the published pointers, not the owned members,
 * and skips the work of one that is null. The board is held by reference, so it must outlive the
 * host.
 */
#include "SupervisionHost.h"

#include <DebugCharacters.h>
#include <HwOsBase/ComramWindow.h>
#include <LogMenuScreen.h>
#include <LogViewerScreen.h>
#include <Monitoring.h>
#include <ParameterStore/Config.h>
#include <RTMonitoring.h>
#include <Sim/Board.h>
#include <Sim/ClockPort.h>
#include <Sim/SupervisionBlock.h>
#include <SysLogServer.h>
#include <SystemClock.h>
#include <TimeMeasure.h>

#include <string>

namespace {

using Qrv::Tavrolix::Monitoring::RTMonitoring;
namespace Tasks = Qrv::Tavrolix::Monitoring;

constexpr unsigned FieldPeriodMs = 20;
// The simulated microcode logs a line on its channel 1 every this many passes.
constexpr unsigned MicrocodeLogEvery = 100;

} // namespace

struct SupervisionHost::State {
    explicit State(Sim::Board& b) : board(b), block(b.Comram()) {}
    Sim::Board& board;
    Sim::SupervisionBlock block;
    Sim::ClockPort clock;
    CConfig config;
    // True only when this host published its own config; a config found already in place is used
    // and left published at the end.
    bool ownsConfig = false;
    std::unique_ptr<CTimeMeasure> measure;
    std::unique_ptr<CMonitoring> monitoring;
    std::unique_ptr<CLogViewerScreen> viewer;
    std::unique_ptr<CLogMenuScreen> logMenu;
    unsigned passes = 0;
    std::uint32_t sequence = 0;
};

SupervisionHost::SupervisionHost(Sim::Board& board) : m(std::make_unique<State>(board))
{
    ZoltSetComramWindow(board.Comram());
    board.SetPipeActive(true);
    CSysLogServer::GetInstance().EnableUCodeLog(board.Proxy());
    // Set before Start, so that this first value cannot overwrite a later tick.
    m->block.SetWord(0, 1);
    m->block.Start(FieldPeriodMs);
    if (GL_pConfig_O == nullptr) {
        GL_pConfig_O = &m->config;
        m->ownsConfig = true;
    }
    Qrv::Tavrolix::Clock::SystemClock().SetPort(&m->clock);
    m->measure = std::make_unique<CTimeMeasure>();
    gpMeasure = m->measure.get();
    m->monitoring = std::make_unique<CMonitoring>(true);
    GL_pMonitoring_O = m->monitoring.get();
    DebugCharacters::GetInstance();
    m->viewer = std::make_unique<CLogViewerScreen>(CSysLogServer::GetInstance());
    m->viewer->NewAddDebugScreen(4, 0, 1, "Log Viewer");
    m->logMenu = std::make_unique<CLogMenuScreen>(CSysLogServer::GetInstance());
    m->logMenu->NewAddDebugScreen(4, 0, 2, "Log Managing Menu");
}

SupervisionHost::~SupervisionHost()
{
    // The last write comes while the clock port, measure and config are still published.
    if (m->monitoring) {
        m->monitoring->Write2File(0, true);
    }
    m->logMenu.reset();
    m->viewer.reset();
    // Cleared before the objects are destroyed, so that a later null test does not find a dangling
    // pointer.
    GL_pMonitoring_O = nullptr;
    gpMeasure = nullptr;
    m->monitoring.reset();
    m->measure.reset();
    Qrv::Tavrolix::Clock::SystemClock().SetPort(nullptr);
    if (m->ownsConfig) {
        GL_pConfig_O = nullptr;
    }
    m->block.Stop();
    CSysLogServer::GetInstance().DisableUCodeLog();
    ZoltSetComramWindow(nullptr);
}

void SupervisionHost::BackgroundPass()
{
    RTMonitoring::OnTaskStart(Tasks::BgTask);
    // Read once, so that the start and the end of the measurement reach the same object.
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr) {
        measure->startBkg("BgTask", true);
    }
    DebugCharacters::DebugMemoryBgLevel2('r');
    if (CMonitoring* monitoring = GL_pMonitoring_O) {
        monitoring->BgTask();
        // The application takes the queued alarms, oldest first.
        while (monitoring->alarmQueue[0] != 0) {
            const std::uint32_t n = monitoring->alarmQueue[0];
            // Alarm numbers start at 1: alarm 3 takes alarmText[2], and a number above AlarmSlots
            // is logged with an empty text.
            const char* text = n >= 1 && n <= static_cast<std::uint32_t>(CMonitoring::AlarmSlots)
                                   ? monitoring->alarmText[n - 1]
                                   : "";
            CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CMonitoring::LogChannel, 1, 0, 0, 0,
                                                                    "Alarm %u taken: %s", n, text);
            // Slot 0 must change here, or the loop would log the same alarm forever.
            monitoring->DequeueAlarm();
        }
    }
    // Counted before the test, so the first record comes on pass 100 with sequence 1, the next on
    // pass 200 with 2.
    if (++m->passes % MicrocodeLogEvery == 0) {
        const std::string text = "field tick " + std::to_string(m->block.Word(0));
        m->board.WriteLogRecord(1, 2, m->block.Word(0), ++m->sequence, text);
    }
    DebugCharacters::DebugMemoryBgLevel2('z');
    if (measure != nullptr) {
        measure->endBkg();
    }
    RTMonitoring::OnTaskStop(Tasks::BgTask);
}
