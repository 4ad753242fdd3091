// The board's own activity: the microcode responder on the command zones,
// the genlock field clock, the DSP serial ports' far end and the codec
// board's management buses.
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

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
    m_responder = std::thread([this] { ResponderLoop(); });
    if (realTimeGenlock)
        m_genlock = std::thread([this] { GenlockLoop(); });
}

void Board::Stop()
{
    if (!m_running.exchange(false))
        return;
    m_changed.notify_all();
    if (m_responder.joinable())
        m_responder.join();
    if (m_genlock.joinable())
        m_genlock.join();
}

void Board::ResponderLoop()
{
    while (m_running.load()) {
        RespondOnce();
        if (!m_spinning.load(std::memory_order_relaxed))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    m_pollHooks.push_back(std::move(hook));
}

void Board::RespondOnce()
{
    std::vector<std::function<void(Board&)>> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hooks = m_pollHooks;
        const std::uint8_t reset = Byte(m_comram, COMRAM_RESET_OFFSET).load(std::memory_order_acquire);
        if (reset == 1) {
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
                const std::uint8_t status = Byte(m_comram, zone + COMRAM_ZONE_STATUS).load(std::memory_order_acquire);
                const std::uint8_t command = Byte(m_comram, zone + COMRAM_ZONE_COMMAND).load();
                if (status != COMRAM_STATUS_PENDING || command != pending.silentCommand)
                    pending.silent = false;
                if (status == COMRAM_STATUS_PENDING && !pending.silent) {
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
                        Byte(m_comram, zone + COMRAM_ZONE_STATUS).store(COMRAM_STATUS_BUSY, std::memory_order_release);
                    }
                }
                if (pending.active && static_cast<std::int32_t>(now - pending.dueMs) >= 0) {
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
                    Byte(m_comram, zone + COMRAM_ZONE_STATUS).store(reply.status, std::memory_order_release);
                    pending.active = false;
                }
            }
        }
    }
    for (auto& hook : hooks)
        hook(*this);
}

// ---------------------------------------------------------------- genlock

void Board::SetFieldRate(bool is50Hz)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_is50Hz = is50Hz;
}

void Board::AdvanceLines(unsigned lines)
{
    if (m_genlockStopped.load())
        return;
    std::uint64_t fields = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint64_t lpf = LinesPerField();
        const std::uint64_t before = m_absoluteLine / lpf;
        m_absoluteLine += lines;
        fields = m_absoluteLine / lpf - before;
    }
    m_changed.notify_all();
    RunFieldHooks(fields);
}

void Board::StopGenlock(bool stopped)
{
    m_genlockStopped.store(stopped);
}

void Board::ScriptLineAfterWait(unsigned waitedLine, unsigned lineAfter)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lineScripts.emplace_back(waitedLine, lineAfter);
}

std::uint64_t Board::JumpToLine(unsigned line)
{
    const std::uint64_t lpf = LinesPerField();
    const std::uint64_t now = m_absoluteLine;
    std::uint64_t target = now - now % lpf + line % lpf;
    if (target < now)
        target += lpf;
    m_absoluteLine = target;
    return target / lpf - now / lpf;
}

unsigned Board::CurrentLine() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<unsigned>(m_absoluteLine % LinesPerField());
}

std::uint64_t Board::FieldCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_absoluteLine / LinesPerField();
}

void Board::SetGenlockRegisters(std::uint8_t reg2, std::uint8_t reg3, std::uint8_t reg6)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_reg2 = reg2;
    m_reg3 = reg3;
    m_reg6 = reg6;
}

void Board::AddFieldHook(std::function<void(Board&)> hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fieldHooks.push_back(std::move(hook));
}

void Board::RunFieldHooks(std::uint64_t fields)
{
    if (fields == 0)
        return;
    std::vector<std::function<void(Board&)>> hooks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hooks = m_fieldHooks;
    }
    for (std::uint64_t f = 0; f < fields; ++f)
        for (auto& hook : hooks)
            hook(*this);
}

void Board::GenlockLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t done = 0;
    while (m_running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double fieldNs = m_is50Hz ? 20'000'000.0 : 1'001'000'000.0 / 60.0;
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        const auto lines = static_cast<std::uint64_t>(static_cast<double>(elapsed) / fieldNs * LinesPerField());
        // Stopped, the lines go by unseen: restarted, the clock goes on
        // from where it stood.
        if (m_genlockStopped.load()) {
            done = std::max(done, lines);
            continue;
        }
        if (lines > done) {
            AdvanceLines(static_cast<unsigned>(lines - done));
            done = lines;
        }
    }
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
