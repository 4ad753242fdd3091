/*
 * Sets up the simulated board's shared memory window and plays the board's side of the log area
 * inside it: a byte ring with read and write positions, and a mailbox holding one command. The
 * window is handed to a ComramProxy, and the methods that change the log area store into it under
 * that proxy's lock. WriteLogRecord lays out a record and passes it to WriteRaw, which copies it
 * into the ring and then publishes the new write position. RespondToLogCommand goes the other way,
 * moving a waiting command from the mailbox into m_commands. A stall flag for each of these two
 * paths makes it refuse without touching the window.
 */
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

#include <HwOsBase/ProcessRT.h>
#include <Sim/PriorityInheritance.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace Sim {

namespace {


constexpr std::size_t LogArea = offsetof(_MMAP_COMRAM, SysLog);
constexpr std::size_t Mailbox = LogArea + offsetof(SYSLOG_DATA, command);
constexpr std::size_t Control = LogArea + offsetof(SYSLOG_DATA, channel);
constexpr std::size_t Pipe = LogArea + offsetof(SYSLOG_DATA, pipe);

// The log area's bytes and words, reached as the board's side does (see
// SharedRam).
std::uint8_t* At(_MMAP_COMRAM* window, std::size_t offset)
{
    return reinterpret_cast<std::uint8_t*>(window) + offset;
}

// Most significant byte first, whatever the host's byte order: 0x01020304 is stored as 01 02 03
// 04.
void PutBigEndian(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

} // namespace

Board::Board()
{
    // The board's lock and its clock's are taken by the hub's real-time
    // thread (ports, ioctls, the line counter) as by threads of normal
    // priority.
    InheritPriority(m_lock);
    InheritPriority(m_clock);
    // Page-aligned like a mapped window.
    void* block = std::aligned_alloc(4096, sizeof(_MMAP_COMRAM));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::memset(block, 0, sizeof(_MMAP_COMRAM));
    m_comram = static_cast<_MMAP_COMRAM*>(block);
    // 0xFF marks the mailbox as empty. The zero fill alone would leave command 0 there, which
    // RespondToLogCommand would take as a waiting command.
    SharedRam::Store(At(m_comram, Mailbox + offsetof(SYSLOG_CMD_CONTROL, command)), 0xFF);
    m_proxy = std::make_shared<ComramProxy>(m_comram);
    m_ioWindow = std::make_unique<std::uint8_t[]>(IoWindowSize);
    std::memset(m_ioWindow.get(), 0, IoWindowSize);
    SetGeneration(Generation::Older);
    // The genlock is programmed for the hub's two lines from the start.
    m_interruptLines = {CProcessRT::BlankingLine, CProcessRT::CommandLine};
    // Reserved up front so that tx can grow to SerialRingCapacity without allocating during a
    // transfer.
    for (auto& port : m_serial)
        port.tx.reserve(SerialRingCapacity);
    TakeRoom(m_ioctlLog);
    TakeRoom(m_posted);
    TakeRoom(m_portWrites);
}

Board::~Board()
{
    // The order matters: stop the board first, then withdraw the window from the proxy under its
    // lock, and free the memory last, so that nobody reaches it through the proxy afterwards.
    Stop();
    {
        ComramProxy::LockedComram lock(*m_proxy);
        lock.Set(nullptr);
    }
    std::free(m_comram);
}

void Board::SetPipeActive(bool active)
{
    ComramProxy::LockedComram lock(*m_proxy);
    SharedRam::Store(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, pipeActive)), active ? 1 : 0);
}

bool Board::ReaderAttached() const
{
    return SharedRam::Load(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, readerAttached))) != 0;
}

std::uint32_t Board::WritePosition() const
{
    return SharedRam::Load32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition)));
}

std::uint32_t Board::ReadPosition() const
{
    return SharedRam::Load32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, readPosition)));
}

// Stores both positions under one lock and exactly as given, even past the pipe's end; PipeRoom
// and WriteRaw reduce them modulo SYSLOG_PIPE_SIZE when they use them.
void Board::SetPositions(std::uint32_t read, std::uint32_t write)
{
    ComramProxy::LockedComram lock(*m_proxy);
    SharedRam::Store32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, readPosition)), read);
    SharedRam::Store32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition)), write);
}

void Board::SetWritePosition(std::uint32_t position)
{
    ComramProxy::LockedComram lock(*m_proxy);
    SharedRam::Store32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition)), position);
}

// One byte always stays unused, because equal positions mean an empty pipe and a full one would
// look the same. With read 10 and write 4, used is SYSLOG_PIPE_SIZE - 6, which leaves room for 5
// bytes.
std::uint32_t Board::PipeRoom() const
{
    const std::uint32_t read = ReadPosition() % SYSLOG_PIPE_SIZE;
    const std::uint32_t write = WritePosition() % SYSLOG_PIPE_SIZE;
    const std::uint32_t used = write >= read ? write - read : write + SYSLOG_PIPE_SIZE - read;
    return SYSLOG_PIPE_SIZE - 1 - used;
}

// All or nothing: a stalled writer, too little room or a lock not obtained returns false with the
// pipe unchanged.
bool Board::WriteRaw(const std::uint8_t* bytes, std::size_t length, bool waitForReader)
{
    if (m_writerStalled || length > PipeRoom()) {
        return false;
    }
    ComramProxy::LockedComram lock(*m_proxy, waitForReader);
    // The lock may come back without ownership, so this must be checked before any store.
    if (!lock.Owns()) {
        return false;
    }
    std::uint32_t write = WritePosition() % SYSLOG_PIPE_SIZE;
    for (std::size_t i = 0; i < length; ++i) {
        SharedRam::Store(At(m_comram, Pipe + write), bytes[i]);
        // Wraps at the end of the pipe, so a record may lie partly at its end and partly at its
        // start.
        write = (write + 1) % SYSLOG_PIPE_SIZE;
    }
    // The position moves only once the bytes are in place.
    SharedRam::Store32(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition)), write);
    // Each successful write turns the pipe active again, even after SetPipeActive(false).
    SharedRam::Store(At(m_comram, Control + offsetof(SYSLOG_CHANNEL_CONTROL, pipeActive)), 1);
    return true;
}

bool Board::WriteLogRecord(std::uint32_t channel, std::uint32_t criticity, std::uint32_t fieldStamp,
                           std::uint32_t sequence, std::string_view text, bool waitForReader)
{
    // Keeps the copy below within the record buffer; longer text is refused, not cut.
    if (text.size() > SYSLOG_PACKET_TEXT_SIZE) {
        return false;
    }
    std::uint8_t record[sizeof(SYSLOG_PACKET)];
    // The size counts the head and the actual text only, and just that many bytes go into the
    // pipe, so records vary in length.
    const auto size = static_cast<std::uint32_t>(SYSLOG_PACKET_HEAD_SIZE + text.size());
    PutBigEndian(record, size);
    PutBigEndian(record + 4, channel);
    PutBigEndian(record + 8, criticity);
    PutBigEndian(record + 12, fieldStamp);
    PutBigEndian(record + 16, sequence);
    std::memcpy(record + SYSLOG_PACKET_HEAD_SIZE, text.data(), text.size());
    return WriteRaw(record, size, waitForReader);
}

// Takes at most one command per call; false means the responder is stalled or the mailbox is
// empty.
bool Board::RespondToLogCommand()
{
    if (m_responderStalled) {
        return false;
    }
    ComramProxy::LockedComram lock(*m_proxy);
    std::uint8_t* command = At(m_comram, Mailbox + offsetof(SYSLOG_CMD_CONTROL, command));
    if (SharedRam::Load(command) == 0xFF) {
        return false;
    }
    SYSLOG_CMD_CONTROL taken{};
    taken.command = SharedRam::Load(command);
    taken.commandParameter = SharedRam::Load(At(m_comram, Mailbox + offsetof(SYSLOG_CMD_CONTROL, commandParameter)));
    taken.value1 = SharedRam::Load32(At(m_comram, Mailbox + offsetof(SYSLOG_CMD_CONTROL, value1)));
    taken.value2 = SharedRam::Load32(At(m_comram, Mailbox + offsetof(SYSLOG_CMD_CONTROL, value2)));
    m_commands.push_back(taken);
    // Freed only after all the fields are copied, since an empty mailbox may be filled with the
    // next command.
    SharedRam::Store(command, 0xFF);
    return true;
}

} // namespace Sim
