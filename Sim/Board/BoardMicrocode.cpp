// The board's own activity: the microcode responder on the command zones,
// the genlock field clock, the DSP serial ports' far end and the codec
// board's management buses.
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

#include <ThreadFault.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Sim {

namespace {

constexpr std::size_t Zones[3] = {COMRAM_MAILBOX_OFFSET, COMRAM_ZONE1_OFFSET, COMRAM_ZONE2_OFFSET};
constexpr std::uint8_t SystemVersionCommand = 160;

std::uint32_t NowMs()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Shared bytes are reached as atomics: the PC side and the microcode race
// on them by design, each hand-over going through a status byte.
SharedRam::Cell Byte(_MMAP_COMRAM* window, std::size_t offset)
{
    return SharedRam::Cell(reinterpret_cast<std::uint8_t*>(window)[offset]);
}

std::vector<std::uint8_t> DefaultSystemVersion()
{
    std::vector<std::uint8_t> record(168, 0);
    for (std::size_t word = 0; word < 10; ++word)
        record[word * 4] = static_cast<std::uint8_t>(word + 1);
    const char text[] = "simulated main board microcode";
    std::memcpy(record.data() + 40, text, sizeof text);
    return record;
}

Board::Reply SystemVersionReply(const std::vector<std::uint8_t>& record)
{
    Board::Reply reply;
    reply.status = 0;
    reply.data = record;
    reply.offset = 4; // the 168-byte record lies from byte 4 of the mailbox
    return reply;
}

} // namespace

void Board::Start(bool realTimeGenlock)
{
    if (m_running.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_replies.count(SystemVersionCommand) == 0)
            m_replies[SystemVersionCommand] = SystemVersionReply(DefaultSystemVersion());
    }
    // A thread of the board that lets an exception out stops, as the
    // microcode's would: the fault is the program's to report.
    m_responder = std::thread([this] { QrvPlatform::RunThreadBody("sim-microcode", [this] { ResponderLoop(); }); });
    pthread_setname_np(m_responder.native_handle(), "sim-microcode");
    std::string scheduling = "genlock stepped by hand, microcode responder at normal priority";
    if (realTimeGenlock) {
        {
            // The clock runs from here: the first lines are due from now on.
            std::lock_guard<std::mutex> clock(m_clock);
            m_clockRunning = true;
            if (!m_genlockStopped.load()) {
                Anchor(m_absoluteLine, MonotonicNs());
                m_onClock = true;
            }
        }
        m_genlock = std::thread([this] { QrvPlatform::RunThreadBody("sim-genlock", [this] { GenlockLoop(); }); });
        pthread_setname_np(m_genlock.native_handle(), "sim-genlock");
        // The genlock asks for the policy at once; the responder, in the
        // same process, takes the same at its next pass.
        const int refused = AskRealTime(m_genlock.native_handle(), m_refuseRealTime.load());
        m_responderRealTime.store(refused == 0);
        const std::string fifo = "SCHED_FIFO priority " + std::to_string(RealTimePriority);
        scheduling = refused == 0 ? "genlock and microcode responder at " + fifo
                                  : "genlock and microcode responder at normal priority (" + fifo +
                                        " refused: " + std::strerror(refused) + ")";
    }
    std::lock_guard<std::mutex> clock(m_clock);
    m_schedulingReport = scheduling;
    m_startNs = MonotonicNs();
}

void Board::Stop()
{
    if (!m_running.exchange(false))
        return;
    m_changed.notify_all();
    WakeLineWaiters();
    if (m_responder.joinable())
        m_responder.join();
    if (m_genlock.joinable())
        m_genlock.join();
    m_responderRealTime.store(false);
    std::lock_guard<std::mutex> clock(m_clock);
    m_schedulingReport = "not running";
}

std::string Board::SchedulingReport() const
{
    std::lock_guard<std::mutex> clock(m_clock);
    return m_schedulingReport;
}

void Board::ResponderLoop()
{
    // A responder that spins (a benchmark's, on a core of its own) never
    // does so above everything else: it drops to normal priority while it
    // spins and takes the real-time policy back when polite again.
    bool realTime = false;
    // Polite passes follow the PC's work, as a microcode polling its zones
    // between its other tasks: soon after a post (in a burst the PC posts its
    // next command within about 100 us of the answer) a pass every
    // EagerPeriod; while a delayed answer is due every DuePeriod; after the
    // field's first interrupt, which starts the PC's work of the field (its
    // real-time work, then its background pass, whose posts come a few
    // hundred microseconds later), a pass every InterruptPeriod for
    // InterruptSpan; otherwise an idle board looks once a millisecond, with
    // the poll hooks. A real microcode polls all the time: a post of the PC,
    // which polls for the answer with no pause, is taken within
    // InterruptPeriod after the field's interrupt and within a millisecond
    // at other times.
    using Clock = std::chrono::steady_clock;
    constexpr auto HookPeriod = std::chrono::milliseconds(1);
    constexpr auto EagerPeriod = std::chrono::microseconds(50);
    constexpr auto EagerSpan = std::chrono::microseconds(500);
    constexpr auto DuePeriod = std::chrono::microseconds(200);
    constexpr auto InterruptPeriod = std::chrono::microseconds(100);
    constexpr auto InterruptSpan = std::chrono::microseconds(500);
    // Steady time of a CLOCK_MONOTONIC reading (the same clock here).
    auto steady = [](std::int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); };
    auto lastHooks = Clock::now() - HookPeriod;
    auto lastPost = lastHooks - EagerSpan;
    while (m_running.load()) {
        const bool spinning = m_spinning.load(std::memory_order_relaxed);
        const bool wanted = m_responderRealTime.load(std::memory_order_relaxed) && !spinning;
        if (wanted != realTime) {
            if (wanted)
                AskRealTime(pthread_self(), false);
            else
                UseNormalPriority(pthread_self());
            realTime = wanted;
        }
        // The zones every pass; the poll hooks' slower work (rings, the
        // debug mailbox, the console) once a millisecond at most, so that
        // the board's real-time thread stays a small load.
        const auto now = std::chrono::steady_clock::now();
        const bool hooks = spinning || now - lastHooks >= HookPeriod;
        if (hooks)
            lastHooks = now;
        const PassWork work = RespondPass(hooks);
        if (spinning)
            continue;
        if (work.tookPost)
            lastPost = now;
        if (now - lastPost < EagerSpan) {
            std::this_thread::sleep_for(EagerPeriod);
            continue;
        }
        if (work.answerDue) {
            std::this_thread::sleep_for(DuePeriod);
            continue;
        }
        // The next pass after the field's interrupt still to come, in this
        // field or the next; the idle look when it is earlier.
        Clock::time_point wake = lastHooks + HookPeriod;
        const auto [thisField, nextField] = FirstInterruptDueNs();
        if (thisField != 0) {
            const auto after = Clock::now();
            for (const std::int64_t due : {thisField, nextField}) {
                const Clock::time_point start = steady(due);
                if (after >= start + InterruptSpan)
                    continue;
                const auto passes = after < start ? 0 : (after - start) / InterruptPeriod;
                wake = std::min(wake, start + InterruptPeriod * (passes + 1));
                break;
            }
        }
        std::this_thread::sleep_until(wake);
    }
}

void Board::ScriptReply(std::uint8_t command, const Reply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[command] = reply;
}

void Board::SetCommandHandler(std::uint8_t command, CommandHandler handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (handler)
        m_handlers[command] = std::move(handler);
    else
        m_handlers.erase(command);
}

void Board::SetFallbackHandler(CommandHandler handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fallback = std::move(handler);
}

void Board::SetDefaultReply(const Reply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_defaultReply = reply;
}

void Board::SetSystemVersion(const std::vector<std::uint8_t>& record168)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[SystemVersionCommand] = SystemVersionReply(record168);
}

std::vector<std::pair<std::size_t, std::uint8_t>> Board::PostedCommands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_posted;
}

void Board::SetDeliveryHook(DeliveryHook hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_delivered = std::move(hook);
}

void Board::AddPollHook(std::function<void(Board&)> hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A new list: a pass running the old one keeps it.
    auto hooks = std::make_shared<std::vector<std::function<void(Board&)>>>(*m_pollHooks);
    hooks->push_back(std::move(hook));
    m_pollHooks = std::move(hooks);
}

void Board::EndSilence(std::uint8_t command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Pending& pending : m_pending)
        if (pending.silent && pending.silentCommand == command)
            pending.silent = false;
}

void Board::HoldNextAnswer(std::size_t zone)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (zone < 3)
        m_pending[zone].holdNext = true;
}

void Board::ReleaseAnswerData(std::size_t zone)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (zone < 3 && m_pending[zone].release == Pending::Release::None)
        m_pending[zone].release = Pending::Release::Data;
}

void Board::ReleaseAnswer(std::size_t zone)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (zone < 3)
        m_pending[zone].release = Pending::Release::Whole;
}

void Board::RespondOnce()
{
    RespondPass(true);
}

Board::PassWork Board::RespondPass(bool withHooks)
{
    PassWork work;
    std::shared_ptr<const std::vector<std::function<void(Board&)>>> hooks;
    bool busy = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (withHooks)
            hooks = m_pollHooks;
        const std::uint8_t reset = Byte(m_comram, COMRAM_RESET_OFFSET).load(std::memory_order_acquire);
        if (reset == 1) {
            // The processor restarts: nothing it had taken is answered.
            if (!m_inReset)
                for (Pending& pending : m_pending)
                    pending = Pending{};
            m_inReset = true;
        } else if (m_inReset) {
            m_inReset = false;
            m_resetPulses.fetch_add(1);
        }
        // A processor held in reset answers nothing.
        if (!m_inReset) {
            if (Byte(m_comram, COMRAM_DOORBELL_OFFSET).exchange(0, std::memory_order_acq_rel) == 1)
                m_doorbells.fetch_add(1);
            const std::uint32_t now = NowMs();
            for (std::size_t z = 0; z < 3; ++z) {
                const std::size_t zone = Zones[z];
                Pending& pending = m_pending[z];
                // The answer's two parts: the delivery hook and the data,
                // then the status, which hands the zone back.
                auto writeData = [&] {
                    const Reply& reply = pending.reply;
                    if (m_delivered) {
                        std::vector<std::uint8_t> standing(COMRAM_ZONE_SIZE);
                        for (std::size_t i = 0; i < standing.size(); ++i)
                            standing[i] = Byte(m_comram, zone + i).load(std::memory_order_relaxed);
                        m_delivered(z, standing);
                    }
                    const std::size_t room = COMRAM_ZONE_SIZE - std::min<std::size_t>(reply.offset, COMRAM_ZONE_SIZE);
                    const std::size_t n = std::min(reply.data.size(), room);
                    for (std::size_t i = 0; i < n; ++i)
                        Byte(m_comram, zone + reply.offset + i).store(reply.data[i], std::memory_order_relaxed);
                };
                auto writeStatus = [&] {
                    Byte(m_comram, zone + COMRAM_ZONE_STATUS).store(pending.reply.status, std::memory_order_release);
                    pending.active = false;
                    pending.held = false;
                };
                if (pending.active && pending.held) {
                    // Busy with the held post: no other is taken.
                    if (pending.release != Pending::Release::None && !pending.dataWritten) {
                        writeData();
                        pending.dataWritten = true;
                    }
                    if (pending.release == Pending::Release::Whole)
                        writeStatus();
                    pending.release = Pending::Release::None;
                    work.answerDue = work.answerDue || pending.active;
                    continue;
                }
                const std::uint8_t status = Byte(m_comram, zone + COMRAM_ZONE_STATUS).load(std::memory_order_acquire);
                const std::uint8_t command = Byte(m_comram, zone + COMRAM_ZONE_COMMAND).load();
                if (status != COMRAM_STATUS_PENDING || command != pending.silentCommand)
                    pending.silent = false;
                if (status == COMRAM_STATUS_PENDING && !pending.silent) {
                    // Counted before the post's status moves on, so whoever
                    // sees the post taken sees the pass counted.
                    if (!busy)
                        m_busyPasses.fetch_add(1, std::memory_order_relaxed);
                    busy = true;
                    // A new post replaces whatever was still in work.
                    Trim(m_posted);
                    m_posted.emplace_back(zone, command);
                    auto handler = m_handlers.find(command);
                    auto scripted = m_replies.find(command);
                    const CommandHandler* answer = handler != m_handlers.end() ? &handler->second
                                                   : scripted == m_replies.end() && m_fallback ? &m_fallback
                                                                                               : nullptr;
                    if (answer != nullptr) {
                        std::vector<std::uint8_t> posted(COMRAM_ZONE_SIZE);
                        for (std::size_t i = 0; i < posted.size(); ++i)
                            posted[i] = Byte(m_comram, zone + i).load(std::memory_order_relaxed);
                        pending.reply = (*answer)(z, posted);
                    } else {
                        pending.reply = scripted != m_replies.end() ? scripted->second : m_defaultReply;
                    }
                    if (pending.reply.silent) {
                        pending.silent = true;
                        pending.silentCommand = command;
                        pending.active = false;
                    } else {
                        pending.dueMs = now + pending.reply.delayMs;
                        pending.active = true;
                        pending.held = pending.holdNext;
                        pending.holdNext = false;
                        pending.dataWritten = false;
                        pending.release = Pending::Release::None;
                        Byte(m_comram, zone + COMRAM_ZONE_STATUS).store(COMRAM_STATUS_BUSY, std::memory_order_release);
                    }
                }
                if (pending.active && !pending.held && static_cast<std::int32_t>(now - pending.dueMs) >= 0) {
                    writeData();
                    writeStatus();
                }
                work.answerDue = work.answerDue || pending.active;
            }
        }
    }
    m_responderPasses.fetch_add(1, std::memory_order_relaxed);
    if (hooks)
        for (const auto& hook : *hooks)
            hook(*this);
    work.tookPost = busy;
    return work;
}

// ------------------------------------------------------------ DSP serial

void Board::PushSerial(unsigned port, const std::vector<std::uint8_t>& bytes)
{
    if (port >= DSPUART_NB_PORT)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_serial[port].rx.insert(m_serial[port].rx.end(), bytes.begin(), bytes.end());
    }
    m_changed.notify_all();
}

std::vector<std::uint8_t> Board::TakeSerial(unsigned port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (port >= DSPUART_NB_PORT)
        return {};
    std::vector<std::uint8_t> sent;
    sent.swap(m_serial[port].tx);
    return sent;
}

std::vector<std::string> Board::PrintkLines() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_printk;
}

std::vector<std::string> Board::TakePrintkLines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> lines;
    lines.swap(m_printk);
    return lines;
}

// --------------------------------------------------------------- port bus

void Board::AttachPortModel(std::uint16_t first, std::uint16_t last, PortModel* model)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_portModels.push_back({{first, last}, model});
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> Board::PortWrites() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_portWrites;
}

void Board::ClearPortWrites()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_portWrites.clear();
}

std::uint8_t Board::UartIn(ManagementBus& bus, unsigned reg)
{
    UartModel& uart = bus.uart;
    switch (reg) {
    case 2:
        return uart.txStuck ? 0x00 : 0x01;
    case 4: {
        if (uart.received.empty())
            return 0;
        const std::uint8_t byte = uart.received.front();
        uart.received.pop_front();
        return byte;
    }
    case 5:
        return static_cast<std::uint8_t>(std::min<std::size_t>(uart.received.size(), 0x7F) | (uart.overflow ? 0x80 : 0));
    default:
        return 0;
    }
}

void Board::UartOut(ManagementBus& bus, unsigned reg, std::uint8_t value)
{
    UartModel& uart = bus.uart;
    switch (reg) {
    case 0:
    case 1:
        uart.configuration.push_back(value);
        break;
    case 2:
        uart.sent.push_back(value);
        break;
    case 3:
        ++uart.txControlWrites;
        break;
    case 6:
        // 0x40 then 0x81 empties the receive FIFO and clears the overflow.
        if (value == 0x81 && !uart.control.empty() && uart.control.back() == 0x40) {
            uart.received.clear();
            uart.overflow = false;
        }
        uart.control.push_back(value);
        break;
    default:
        break;
    }
}

std::uint8_t Board::BusIn(ManagementBus& bus, std::uint16_t port)
{
    if (port == bus.indexPort)
        return bus.index;
    if (bus.index >= bus.uartBase && bus.index <= bus.uartBase + 6)
        return UartIn(bus, bus.index - bus.uartBase);
    return bus.registers[bus.index];
}

void Board::BusOut(ManagementBus& bus, std::uint16_t port, std::uint8_t value)
{
    if (port == bus.indexPort) {
        bus.index = value;
        return;
    }
    if (bus.index >= bus.uartBase && bus.index <= bus.uartBase + 6)
        UartOut(bus, bus.index - bus.uartBase, value);
    else
        bus.registers[bus.index] = value;
    if (bus.onWrite)
        bus.onWrite(bus, bus.index, value);
}

std::uint8_t Board::InB(std::uint16_t port)
{
    PortModel* model = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (port == m_kj4Bus.indexPort || port == m_kj4Bus.dataPort)
            return BusIn(m_kj4Bus, port);
        if (port == m_switchBus.indexPort || port == m_switchBus.dataPort)
            return BusIn(m_switchBus, port);
        for (auto& [range, attached] : m_portModels)
            if (port >= range.first && port <= range.second)
                model = attached;
    }
    return model != nullptr ? model->In(port) : 0xFF;
}

void Board::OutB(std::uint16_t port, std::uint8_t value)
{
    PortModel* model = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Trim(m_portWrites);
        m_portWrites.emplace_back(port, value);
        if (port == m_kj4Bus.indexPort || port == m_kj4Bus.dataPort)
            return BusOut(m_kj4Bus, port, value);
        if (port == m_switchBus.indexPort || port == m_switchBus.dataPort)
            return BusOut(m_switchBus, port, value);
        for (auto& [range, attached] : m_portModels)
            if (port >= range.first && port <= range.second)
                model = attached;
    }
    if (model != nullptr)
        model->Out(port, value);
}

} // namespace Sim
