// The simulated microcode's mailbox engine: records, scripts and the
// dispatch of posted commands to the families.
#include "Sim/Microcode.h"

#include <HwOsBase/ComRam.h>

#include <algorithm>
#include <array>

namespace Sim {

namespace {

// Answers the commands posted to the board's mailbox zones and records them. Dispatch is the one
// path for a post: it logs it in a ring of fixed-size slots, then answers by the command's script
// if that settles it, otherwise by the handler registered with Handle, or with UnknownCommand. A
// delivery hook later adds the answered bytes to the zone's newest record. Apart from this, a poll
// hook runs the registered polls under the Polls lock, while m_lock guards records, scripts and
// handlers.
constexpr std::size_t RecordLimit = 4096;
constexpr std::size_t RecordedBytes = COMRAM_ZONE_SIZE - Microcode::ParamsOffset;

} // namespace

// Fixed arrays let the whole ring be allocated once in the constructor, so filling a slot
// allocates nothing.
struct Microcode::Recorded {
    std::size_t zone = 0;
    std::uint8_t command = 0;
    std::uint8_t flag = 0;
    std::uint16_t paramsSize = 0;
    std::uint16_t answeredSize = 0; // 0 until the answer was delivered
    std::array<std::uint8_t, RecordedBytes> params{};
    std::array<std::uint8_t, RecordedBytes> answered{};

    Call ToCall() const
    {
        Call call;
        call.zone = zone;
        call.command = command;
        call.flag = flag;
        call.params.assign(params.begin(), params.begin() + paramsSize);
        call.answered.assign(answered.begin(), answered.begin() + answeredSize);
        return call;
    }
};

// The board keeps the poll hook for its whole life; the hook reaches the
// engine only while it exists.
struct Microcode::Polls {
    std::mutex lock;
    bool alive = true;
    std::vector<std::pair<const void*, std::function<void()>>> polls;
};

// Offsets count from the start of the zone, so ParamsOffset + 2 is params[2]. Bytes before the
// parameters or past their end read as 0, also inside the wider readers.
std::uint8_t Microcode::Call::U8(std::size_t offset) const
{
    if (offset < ParamsOffset || offset - ParamsOffset >= params.size())
        return 0;
    return params[offset - ParamsOffset];
}

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Microcode::Call::U16(std::size_t offset) const
{
    return static_cast<std::uint16_t>(U8(offset) | (U8(offset + 1) << 8));
}

std::uint32_t Microcode::Call::U32(std::size_t offset) const
{
    return std::uint32_t(U16(offset)) | (std::uint32_t(U16(offset + 2)) << 16);
}

std::uint32_t Microcode::Call::U32BigEndian(std::size_t offset) const
{
    return (std::uint32_t(U8(offset)) << 24) | (std::uint32_t(U8(offset + 1)) << 16) |
           (std::uint32_t(U8(offset + 2)) << 8) | U8(offset + 3);
}

Microcode::Microcode(Board& board)
    : m_board(board), m_records(RecordLimit), m_polls(std::make_shared<Polls>())
{
    // Commands with no handler come here too, so they are recorded and can be scripted.
    m_board.SetFallbackHandler(
        [this](std::size_t zone, const std::vector<std::uint8_t>& posted) { return Dispatch(zone, posted); });
    // The answer goes to the zone's last post (a new post replaces one in
    // work): its bytes as they stood then are kept beside those posted.
    m_board.SetDeliveryHook([this](std::size_t zone, const std::vector<std::uint8_t>& bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        // k = 1 is the newest record, and the search stops at the first one of this zone, matching
        // or not, so an older post does not take a later answer.
        for (std::size_t k = 1; k <= m_recordCount; ++k) {
            Recorded& it = m_records[(m_recordNext + RecordLimit - k) % RecordLimit];
            if (it.zone == zone) {
                if (bytes.size() > ParamsOffset && it.command == bytes[0] && it.answeredSize == 0) {
                    const std::size_t n = std::min(bytes.size() - ParamsOffset, RecordedBytes);
                    std::copy_n(bytes.begin() + ParamsOffset, n, it.answered.begin());
                    it.answeredSize = static_cast<std::uint16_t>(n);
                }
                break;
            }
        }
    });
    // The hook may outlive the engine; a weak pointer lets it find that out without touching
    // `this`.
    std::weak_ptr<Polls> polls = m_polls;
    m_board.AddPollHook([polls](Board&) {
        auto shared = polls.lock();
        if (!shared)
            return;
        // Held while the polls run, which lets RemovePolls and the destructor wait for the pass. A
        // poll that called AddPoll or RemovePolls would block on itself.
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->alive)
            return;
        for (auto& [key, poll] : shared->polls)
            poll();
    });
}

// Stops the polls first, then takes back the board's handlers and hooks that capture `this`.
Microcode::~Microcode()
{
    {
        std::lock_guard<std::mutex> guard(m_polls->lock);
        m_polls->alive = false;
        m_polls->polls.clear();
    }
    // Collected first so that SetCommandHandler runs without m_lock: it waits for a handler in
    // progress, and that handler may need the lock in Dispatch.
    std::vector<std::uint8_t> commands;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& [command, family] : m_families)
            commands.push_back(command);
    }
    for (std::uint8_t command : commands)
        m_board.SetCommandHandler(command, nullptr);
    m_board.SetFallbackHandler(nullptr);
    m_board.SetDeliveryHook(nullptr);
}

SharedRam::Cell Microcode::At(std::size_t offset)
{
    return SharedRam::Cell(reinterpret_cast<std::uint8_t*>(m_board.Comram())[offset % COMRAM_SIZE]);
}

// Each byte of the shared RAM is written with release and read with acquire
// ordering (not relaxed accesses and a separate fence), so that the race
// detector sees the same order the processors do; a run that passes the
// window's end goes on at its start, as single bytes do.
void Microcode::Write(std::size_t offset, const void* bytes, std::size_t length)
{
    auto* window = reinterpret_cast<std::uint8_t*>(m_board.Comram());
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        const std::size_t at = offset % COMRAM_SIZE;
        // A run stops at the window's end: 10 bytes from 4 before it go as 4 and then 6.
        const std::size_t run = std::min<std::size_t>(length, COMRAM_SIZE - at);
        SharedRam::CopyIn(window + at, from, run, std::memory_order_release);
        from += run;
        offset += run;
        length -= run;
    }
}

void Microcode::Read(std::size_t offset, void* bytes, std::size_t length)
{
    const auto* window = reinterpret_cast<const std::uint8_t*>(m_board.Comram());
    auto* to = static_cast<std::uint8_t*>(bytes);
    while (length > 0) {
        const std::size_t at = offset % COMRAM_SIZE;
        const std::size_t run = std::min<std::size_t>(length, COMRAM_SIZE - at);
        SharedRam::CopyOut(to, window + at, run, std::memory_order_acquire);
        to += run;
        offset += run;
        length -= run;
    }
}

void Microcode::WriteU32BigEndian(std::size_t offset, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    Write(offset, bytes, sizeof bytes);
}

// Little-endian, so a value stored by WriteU32BigEndian comes back with its bytes reversed.
std::uint32_t Microcode::ReadU32(std::size_t offset)
{
    std::uint8_t bytes[4];
    Read(offset, bytes, sizeof bytes);
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

// An empty `family` removes the command; a post that slips in before the board's handler is gone
// gets UnknownCommand unless it is scripted.
void Microcode::Handle(std::uint8_t command, Family family)
{
    // Asked before the move, which leaves `family` unspecified.
    const bool handled = static_cast<bool>(family);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (handled)
            m_families[command] = std::move(family);
        else
            m_families.erase(command);
    }
    // Waits for a handler of this command that is answering right now.
    if (handled)
        m_board.SetCommandHandler(command, [this](std::size_t zone, const std::vector<std::uint8_t>& posted) {
            return Dispatch(zone, posted);
        });
    else
        m_board.SetCommandHandler(command, nullptr);
}

void Microcode::AddPoll(const void* key, std::function<void()> poll)
{
    std::lock_guard<std::mutex> guard(m_polls->lock);
    m_polls->polls.emplace_back(key, std::move(poll));
}

void Microcode::RemovePolls(const void* key)
{
    // Taking the lock waits for a pass that is running the poll.
    std::lock_guard<std::mutex> guard(m_polls->lock);
    auto& polls = m_polls->polls;
    polls.erase(std::remove_if(polls.begin(), polls.end(), [key](const auto& entry) { return entry.first == key; }),
                polls.end());
}

void Microcode::SetScript(std::uint8_t command, const Script& script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_scripts[command] = script;
}

void Microcode::ClearScript(std::uint8_t command)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_scripts.erase(command);
}

// Oldest first: k counts back from m_recordNext, so with three records and next at 3, k = 3 is
// slot 0 and k = 1 is slot 2.
std::vector<Microcode::Call> Microcode::Records() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Call> calls;
    calls.reserve(m_recordCount);
    for (std::size_t k = m_recordCount; k > 0; --k)
        calls.push_back(m_records[(m_recordNext + RecordLimit - k) % RecordLimit].ToCall());
    return calls;
}

std::vector<Microcode::Call> Microcode::RecordsOf(std::uint8_t command) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Call> calls;
    for (std::size_t k = m_recordCount; k > 0; --k) {
        const Recorded& recorded = m_records[(m_recordNext + RecordLimit - k) % RecordLimit];
        if (recorded.command == command)
            calls.push_back(recorded.ToCall());
    }
    return calls;
}

// Resets the count alone; the slots keep their bytes until later posts overwrite them.
void Microcode::ClearRecords()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_recordCount = 0;
}

Board::Reply Microcode::Answer(std::vector<std::uint8_t> data, unsigned offset)
{
    Board::Reply reply;
    reply.status = Ok;
    reply.data = std::move(data);
    reply.offset = offset;
    return reply;
}

Board::Reply Microcode::Error(std::uint8_t status)
{
    Board::Reply reply;
    reply.status = status;
    return reply;
}

Board::Reply Microcode::Dispatch(std::size_t zone, const std::vector<std::uint8_t>& posted)
{
    Call call;
    call.zone = zone;
    // A post too short for a field gives 0 for it.
    call.command = posted.size() > 0 ? posted[0] : 0;
    call.flag = posted.size() > 3 ? posted[3] : 0;
    if (posted.size() > ParamsOffset)
        call.params.assign(posted.begin() + ParamsOffset, posted.end());
    // Copies, taken under the lock and used after it, so a handler may run long or call back into
    // the engine without m_lock being held.
    Family family;
    std::optional<Script> script;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Recorded& recorded = m_records[m_recordNext];
        recorded.zone = call.zone;
        recorded.command = call.command;
        recorded.flag = call.flag;
        recorded.paramsSize = static_cast<std::uint16_t>(std::min(call.params.size(), RecordedBytes));
        std::copy_n(call.params.begin(), recorded.paramsSize, recorded.params.begin());
        // Marks the answer as still due, which the delivery hook checks; the slot may hold an
        // older post's size.
        recorded.answeredSize = 0;
        m_recordNext = (m_recordNext + 1) % RecordLimit;
        m_recordCount = std::min(m_recordCount + 1, RecordLimit);
        auto found = m_families.find(call.command);
        if (found != m_families.end())
            family = found->second;
        auto scripted = m_scripts.find(call.command);
        if (scripted != m_scripts.end())
            script = scripted->second;
    }
    Board::Reply reply;
    // Order of precedence: silent, stuck, a set status, a set reply, then the handler, which is
    // not called when an earlier one applies.
    if (script && script->silent) {
        reply.silent = true;
        return reply;
    }
    if (script && script->stuck) {
        reply.status = COMRAM_STATUS_BUSY;
        reply.delayMs = StuckMs;
        return reply;
    }
    if (script && script->status)
        reply = Error(*script->status);
    else if (script && script->reply)
        reply = Answer(*script->reply);
    else
        reply = family ? family(call) : Error(UnknownCommand);
    // Added to the handler's own delay rather than replacing it; a stuck script has returned
    // above, so its delayMs is not used.
    if (script)
        reply.delayMs += script->delayMs;
    return reply;
}

} // namespace Sim
