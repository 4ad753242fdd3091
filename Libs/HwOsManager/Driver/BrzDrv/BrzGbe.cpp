/*
 * Drives the GBE board through an area of the shared RAM and loads its microcode and FPGA image.
 * CBrzGbe runs one command at a time: GbeSendCommand posts it, and GbeGetCommandStatus, called
 * repeatedly, collects the answer or the timeout. RPC frames have flags of their own, and a
 * request must be taken before its answer may go out. CBrzGbeDownloader builds on the command
 * channel: command 8 carries PCI reads and writes, BoardCommand makes a mailbox exchange out of
 * such accesses, and BgTask moves the download on by one step per call.
 */
#include "BrzGbe.h"
#include "LeBytes.h"

#include <HwOsBase/StableRead.h>
#include <NqzTimer.h>
#include <ParameterStore/Config.h>
#include <QRV/Generic/StringHelpers.h>
#include <SysLogServer.h>
#include <Wyx/WyxTime.h>

#include <cstdarg>
#include <cstring>
#include <string>

using namespace QRV::Ucode::Api;

namespace {

constexpr std::uint8_t Running = 0xE0; // flag bits 5 to 7: not finished
constexpr std::uint8_t Posted = 0x80;
// Bits of the RPC flags byte: taking a request trades the first for the second, and sending the
// answer clears the second.
constexpr std::uint8_t RequestWaiting = 0x40, AnswerOwed = 0x80;

bool Tag(const volatile std::uint8_t* frame, char first, char second)
{
    return frame[0] == static_cast<std::uint8_t>(first) && frame[1] == static_cast<std::uint8_t>(second);
}

std::uint32_t ByteSum(const std::uint8_t* data, std::uint32_t n)
{
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += data[i];
    return sum;
}

bool Elapsed(unsigned long long start, unsigned ms)
{
    return GL_NqzTimer_O.IsTimeElapsed(start, GL_NqzTimer_O.TimeToTick(ms, 1000));
}

// An image file opened for reading, with its size.
// An image of the downloader; one log line names an image it cannot open.
std::FILE* OpenImage(const std::string& path, long& size)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CBrzGbe::Channel, 3, 0, 0, 0,
                                                               "GbeDownloader cannot open %s", path.c_str());
        return nullptr;
    }
    // The size is the position at the end of the file, which is then rewound. The caller owns the
    // open file and has to close it.
    std::fseek(file, 0, SEEK_END);
    size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return file;
}

void RealSleep(unsigned ms)
{
    Wyx_Sleep(ms);
}

// One sleeper serves all downloaders of the process; SetSleeper replaces it, and a null argument
// brings Wyx_Sleep back.
CBrzGbeDownloader::Sleeper g_sleeper = RealSleep;

} // namespace

// ------------------------------------------------------------------ channel

CBrzGbe::CBrzGbe()
{
    CBrzCommunicator front(nullptr); // the window of device 0
    m_window = front.ComRam();
    // Without a window the methods below skip the shared memory. With one, clearing the RPC flags
    // drops a request or an owed answer left from before.
    if (m_window != nullptr) {
        m_area = reinterpret_cast<volatile std::uint8_t*>(m_window) + AreaOffset;
        *At(RpcFlagsAt) = 0;
    }
}

void CBrzGbe::Log(unsigned channel, const char* format, ...) const
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes in as an argument of %s, so a percent sign in it is not read as a
    // format again. Text beyond 255 characters has been cut.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(channel, 3, 0, 0, 0, "%s", text);
}

// Posts a command and returns at once: 0 when it was accepted, Busy when another is still running.
// The answer pointer is kept and written to by a later status check, so the buffer must stay valid
// until the command has ended. waitFields is the patience ProcessRTSendCmd counts down.
int CBrzGbe::GbeSendCommand(std::uint32_t waitFields, std::uint32_t cmd, std::uint32_t n, void* data,
                            std::uint32_t answerLen, void* answer)
{
    if (m_area == nullptr || n > DataSize || answerLen > DataSize)
        return BadArgument;
    std::uint8_t flags = 0xFF;
    const bool read = ReadStable_8(At(FlagsAt), flags);
    int result = Busy;
    // Both sides must be free: m_busy covers a command whose result has not been collected yet,
    // the flag bits one the board has not finished. A flags byte that could not be read stably
    // counts as busy.
    if (m_busy == 0 && read && (flags & Running) == 0) {
        m_status = Busy;
        m_wait = waitFields;
        m_command = cmd;
        m_answerLen = answerLen;
        m_answer = answer;
        *At(CommandAt) = static_cast<std::uint8_t>(cmd);
        if (n != 0 && data != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            for (std::uint32_t i = 0; i < n; ++i)
                At(DataAt)[i] = bytes[i];
        }
        // The posted bit goes up after this, as the last write to the area, so that the command
        // and its data are complete when it is seen.
        m_busy = 1;
        *At(FlagsAt) = static_cast<std::uint8_t>(*At(FlagsAt) | Posted);
        result = 0;
    }
    const char* format = "GbeSendCommand %d Cmd %d is running PweSts 0x%X Rts %d mWait %d Flag 0x%X";
    for (unsigned channel : {Channel, SecondChannel})
        Log(channel, format, cmd, m_command, m_status, result, m_busy, flags);
    return result;
}

// Sends nothing: it only takes one off the remaining wait and stops at 0. The timeout itself is
// declared by the next status check.
void CBrzGbe::ProcessRTSendCmd()
{
    if (m_busy != 0 && m_wait != 0)
        --m_wait;
}

// Ends the running command if it can. The flags are looked at before the wait, so a command that
// has finished is accepted even when its wait has already reached 0.
void CBrzGbe::GbeCheckCommandStatus()
{
    if (m_busy == 0 || m_area == nullptr)
        return;
    std::uint8_t flags = 0xFF;
    const bool read = ReadStable_8(At(FlagsAt), flags);
    if (!read || (flags & Running) != 0) {
        // Clearing the running bits after the wait has run out lets the next GbeSendCommand pass
        // its flags test; otherwise the channel would stay busy for good.
        if (m_wait != 0)
            return;
        *At(FlagsAt) = static_cast<std::uint8_t>(*At(FlagsAt) & ~Running);
        m_status = TimedOut;
        m_busy = 0;
        for (unsigned channel : {Channel, SecondChannel})
            Log(channel, "GbeCheckCommandStatus Cmd %d/%d PweSts 0x%X TIMEOUT !", m_command, flags, m_status);
        return;
    }
    // The answer is fetched before m_busy falls, because a new command may then overwrite the same
    // data area.
    if (m_answerLen != 0 && m_answer != nullptr) {
        auto* to = static_cast<std::uint8_t*>(m_answer);
        for (std::uint32_t i = 0; i < m_answerLen; ++i)
            to[i] = At(DataAt)[i];
    }
    m_status = *At(StatusAt);
    m_busy = 0;
    for (unsigned channel : {Channel, SecondChannel})
        Log(channel, "GbeCheckCommandStatus Cmd %d PweSts 0x%X To %d Nb %d ptr 0x%X", m_command, m_status, m_wait,
            m_answerLen, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_answer)));
}

void CBrzGbe::ForceTimeout()
{
    m_wait = 0;
    GbeCheckCommandStatus();
}

// Return 0 means that no command is running, not that it succeeded: the outcome, TimedOut
// included, is in status. While the result is Busy, status holds the raw flags byte instead.
int CBrzGbe::GbeGetCommandStatus(std::uint32_t* cmd, std::uint32_t* status)
{
    if (cmd == nullptr || status == nullptr)
        return BadArgument;
    *cmd = m_command;
    if (m_busy != 0)
        GbeCheckCommandStatus();
    if (m_busy != 0) {
        *status = m_area != nullptr ? ReadStableTo_8(At(FlagsAt)) : 0;
        return Busy;
    }
    *status = m_status;
    return 0;
}

int CBrzGbe::GbeSetCommandStatus(std::uint32_t cmd, std::uint32_t status)
{
    const std::uint8_t flags = m_area != nullptr ? *At(FlagsAt) : 0;
    Log(Channel, "GbeSetCommandStatus to Cmd %d->%d PweSts 0x%X->0x%X mWait %d Flag 0x%X", m_command, cmd, m_status,
        status, m_busy, flags);
    if (m_area != nullptr)
        for (std::uint32_t i = 0; i < DataSize; ++i)
            At(DataAt)[i] = 0;
    // Whatever was running is abandoned: its answer is never copied, and GbeGetCommandStatus
    // reports the given command and status from now on.
    m_busy = 0;
    m_command = cmd;
    m_status = status;
    if (m_area != nullptr)
        *At(FlagsAt) = static_cast<std::uint8_t>(*At(FlagsAt) & ~Running);
    return 0;
}

// Takes a waiting request. On entry size is the room in frame; for a recognised tag it comes back
// as the length field exactly as read. If the room is too small, the part that fits is copied and
// the result is BadArgument.
int CBrzGbe::GbeGetRpcRequestFrame(std::uint32_t* size, std::uint8_t* frame)
{
    if (size == nullptr || frame == nullptr || m_area == nullptr)
        return BadArgument;
    std::uint8_t flags = 0;
    if (!ReadStable_8(At(RpcFlagsAt), flags) || (flags & RequestWaiting) == 0)
        return Busy;
    const volatile std::uint8_t* from = At(FrameAt);
    int result = BadArgument;
    const bool native = Tag(from, 'H', 'B');
    if (native || Tag(from, 'B', 'H')) {
        const std::uint16_t field = static_cast<std::uint16_t>(from[8] | (from[9] << 8));
        // The tag tells the byte order. With BH, bytes 8 and 9 holding 0x00 and 0x20 read as
        // 0x2000 and are swapped to a length of 32; with HB the field is used as it is.
        const std::uint32_t length = native ? field : static_cast<std::uint16_t>((field >> 8) | (field << 8));
        const std::uint32_t room = *size;
        *size = field;
        if (length <= FrameSize) {
            const std::uint32_t n = room < length ? room : length;
            for (std::uint32_t i = 0; i < n; ++i)
                frame[i] = from[i];
            result = room < length ? BadArgument : 0;
        }
    }
    *At(RpcFlagsAt) = static_cast<std::uint8_t>((*At(RpcFlagsAt) | AnswerOwed) & ~RequestWaiting);
    // By now the flags have changed even for a refused frame, so the request is used up and an
    // answer is owed in every case.
    return result;
}

int CBrzGbe::GbeSendRpcAnswerFrame(std::uint32_t length, std::uint8_t* frame)
{
    // At least 10 bytes are needed because the length field ends at byte 9, and that field must
    // equal length. Answers are accepted in HB order only.
    if (length == 0 || frame == nullptr || m_area == nullptr || length > FrameSize || length < 10 ||
        frame[0] != 'H' || frame[1] != 'B' || static_cast<std::uint32_t>(frame[8] | (frame[9] << 8)) != length)
        return BadArgument;
    std::uint8_t flags = 0;
    // The answer goes into the same frame area as the request, so it may be written only after the
    // request was taken and while its answer is still owed. The owed bit is cleared after the
    // copy.
    if (!ReadStable_8(At(RpcFlagsAt), flags) || (flags & RequestWaiting) != 0 || (flags & AnswerOwed) == 0)
        return Busy;
    for (std::uint32_t i = 0; i < length; ++i)
        At(FrameAt)[i] = frame[i];
    *At(RpcFlagsAt) = static_cast<std::uint8_t>(*At(RpcFlagsAt) & ~AnswerOwed);
    return 0;
}

GBEDBOPERATIONSTATE* CBrzGbe::GbeGetDbOperationState(std::uint32_t k)
{
    if (k >= DbStates || m_area == nullptr)
        return nullptr;
    // This points into the shared area itself, 12 bytes per state, so what the caller reads can
    // change under it.
    return reinterpret_cast<GBEDBOPERATIONSTATE*>(const_cast<std::uint8_t*>(At(DbStatesAt + 12 * k)));
}

void CBrzGbe::GbeSetDbOperationState(std::uint32_t k, GBEDBOPERATIONSTATE* s)
{
    if (k >= DbStates || s == nullptr || m_area == nullptr)
        return;
    std::uint8_t bytes[12];
    std::memcpy(bytes, s, sizeof bytes);
    for (unsigned i = 0; i < 12; ++i)
        At(DbStatesAt + 12 * k)[i] = bytes[i];
}

volatile std::uint8_t* CBrzGbe::GbeGetCommandDatas()
{
    return m_area != nullptr ? At(DataAt) : nullptr;
}

void CBrzGbe::GetGbeState(BRZGBESTATE* st)
{
    if (st == nullptr || m_area == nullptr)
        return;
    // Values are put together from single bytes, low byte first, so they need no alignment in the
    // area.
    auto u16 = [this](std::size_t at) { return static_cast<std::uint16_t>(*At(at) | (*At(at + 1) << 8)); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (std::uint32_t(u16(at + 2)) << 16)); };
    for (unsigned i = 0; i < 3; ++i)
        st->state[i] = *At(i);
    const std::uint8_t flags = *At(3);
    st->flags = flags & 2;
    st->valueA = u32(ValueAAt);
    st->valueB = u16(ValueBAt);
    st->valueC = u32(ValueCAt);
    st->valueD = u16(ValueDAt);
    st->valueE = u16(ValueEAt);
    st->valueF = u16(ValueFAt);
    for (unsigned k = 0; k < 2; ++k) {
        // Bit 0 of the flags tells whether the link records are filled in; without it both links
        // get state 2 and flag 0.
        if ((flags & 1) == 0) {
            st->linkState[k] = 2;
            st->linkFlag[k] = 0;
            continue;
        }
        const std::uint8_t type = *At(LinksAt + 2 * k);
        const std::uint8_t value = *At(LinksAt + 2 * k + 1);
        st->linkFlag[k] = type > 1 ? 1 : 0;
        if (type == 0) {
            st->linkState[k] = 2;
        } else if (type == 1) {
            st->linkState[k] = value == 0 ? 1 : 0;
        } else if (type == 2) {
            // Type 2 translates through the table: value 1 gives state 4, with linkFlag 1 because
            // the type is above 1. Values from 3 on give 0.
            static constexpr std::uint8_t States[] = {1, 4, 3};
            st->linkState[k] = value < 3 ? States[value] : 0;
        }
    }
}

// --------------------------------------------------------------- downloader

void CBrzGbeDownloader::SetSleeper(Sleeper sleeper)
{
    g_sleeper = sleeper != nullptr ? sleeper : RealSleep;
}

CBrzGbeDownloader* GL_pTheGbeDownloader_O = nullptr;

// Neither pointer is owned. A null config is allowed, since StepFpga then falls back on the global
// one.
CBrzGbeDownloader::CBrzGbeDownloader(CBrzGbe* gbe, const CConfig* config) : m_gbe(gbe), m_config(config) {}

CBrzGbeDownloader::~CBrzGbeDownloader()
{
    CloseFile();
}

void CBrzGbeDownloader::ResetAndDownloadGbe(std::uint32_t parameter)
{
    // This only leaves a request for BgTask. A call made during a download starts no second one,
    // because the end of the running download clears the request.
    m_request = 1;
    m_parameter = parameter;
}

void CBrzGbeDownloader::GetStateAndCompletion(GBE_DOWNLOADER_STATE* state, std::uint32_t* percent) const
{
    if (state != nullptr)
        *state = m_state;
    if (percent == nullptr)
        return;
    // While an image is loading, the percentage is the file position over the total: 50000 of
    // 200000 gives 25. With no file open, percent keeps the caller's value. The other states give
    // 100, the failed one included, so the state has to be read along with it.
    switch (m_state) {
    case GBE_DOWNLOADER_UCODE:
    case GBE_DOWNLOADER_FPGA:
        if (m_testCompletion >= 0) {
            *percent = static_cast<std::uint32_t>(m_testCompletion);
        } else if (m_file != nullptr) {
            const long position = std::ftell(m_file);
            *percent = m_total == 0 || position <= 0
                           ? 0
                           : static_cast<std::uint32_t>(static_cast<double>(position) / m_total * 100.0);
        }
        break;
    default:
        *percent = 100;
        break;
    }
}

// One PCI transfer through GBE command 8, waited for here. The record holds the operation at 0 (0
// writes, 1 reads), the address at 4, the count at 8 and the data from 12; a read's answer has its
// data at 12 too. The result is 0 on success, otherwise the refusal of the send or the command's
// status.
std::uint32_t CBrzGbeDownloader::PciAccess(std::uint8_t operation, std::uint32_t address, std::uint8_t* data,
                                           std::uint32_t n)
{
    if (m_gbe == nullptr || n > PciDataSize || (n != 0 && data == nullptr))
        return CBrzGbe::BadArgument;
    std::uint8_t record[CBrzGbe::DataSize] = {};
    record[0] = operation;
    BrzBytes::Store32(record + 4, address);
    BrzBytes::Store32(record + 8, n);
    if (operation == 0 && n != 0)
        std::memcpy(record + 12, data, n);
    std::uint8_t answer[CBrzGbe::DataSize] = {};
    const int sent = m_gbe->GbeSendCommand(CommandFields, 8, sizeof record, record,
                                           operation == 1 ? 12 + n : 0, operation == 1 ? answer : nullptr);
    if (sent != 0)
        return static_cast<std::uint32_t>(sent);
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    std::uint32_t cmd = 0, status = 0;
    // The answer buffer is on this stack, so the loop may not be left while the channel still
    // holds the command. ForceTimeout always makes it let go, either with the answer or with
    // TimedOut.
    while (m_gbe->GbeGetCommandStatus(&cmd, &status) == CBrzGbe::Busy) {
        // No real-time thread may count the fields: the same bound on the wall clock.
        if (Elapsed(start, PciTimeoutMs))
            m_gbe->ForceTimeout();
    }
    if (operation == 1 && status == 0)
        std::memcpy(data, answer + 12, n);
    return status;
}

std::uint32_t CBrzGbeDownloader::GbePciWrite(std::uint32_t address, std::uint8_t* data, std::uint32_t n)
{
    return PciAccess(0, address, data, n);
}

std::uint32_t CBrzGbeDownloader::GbePciRead(std::uint32_t address, std::uint8_t* data, std::uint32_t n)
{
    return PciAccess(1, address, data, n);
}

// Runs one command in the board's mailbox. A result of 0 is success, a small value is the board's
// own status or a failed PCI write, and a timeout gives 0x80000000 plus the last status seen, such
// as 0x80000080. Byte 0 of the record is never sent from it.
std::uint32_t CBrzGbeDownloader::BoardCommand(std::uint8_t command, std::uint8_t* record, std::uint32_t n)
{
    // The record from byte 1 (status 0x80 first), the command byte last.
    record[1] = 0x80;
    std::uint32_t status = GbePciWrite(BoardMailbox + 1, record + 1, n - 1);
    if (status != 0)
        return status;
    // Written apart and after the rest, so that the command appears only once its parameters are
    // in place.
    status = GbePciWrite(BoardMailbox, &command, 1);
    if (status != 0)
        return status;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    std::uint8_t board = 0x80;
    for (;;) {
        // A failed read leaves board as it was and is simply tried again until the deadline; 0x80
        // and 0xFF both mean no final status yet.
        status = GbePciRead(BoardMailbox + 1, &board, 1);
        if (status == 0 && board != 0xFF && board != 0x80)
            return board;
        if (Elapsed(start, PollTimeoutMs))
            return 0x80000000u + board;
    }
}

// Sends one microcode chunk as board command 4: number at 2, length at 4, byte sum at 8, data from
// 12. A length of 0 is valid and is how StepUcode closes the transfer.
std::uint32_t CBrzGbeDownloader::DownloadGbeUCode(std::uint8_t* chunk, std::uint32_t n, std::uint32_t number,
                                                  std::uint32_t sum)
{
    if (n > ChunkSize || (n != 0 && chunk == nullptr))
        return CBrzGbe::BadArgument;
    std::uint8_t record[12 + ChunkSize] = {};
    BrzBytes::Store16(record + 2, static_cast<std::uint16_t>(number));
    BrzBytes::Store16(record + 4, static_cast<std::uint16_t>(n));
    BrzBytes::Store32(record + 8, sum);
    if (n != 0)
        std::memcpy(record + 12, chunk, n);
    return BoardCommand(4, record, 12 + n);
}

std::uint32_t CBrzGbeDownloader::DownloadGbeFpga(std::uint8_t* chunk, std::uint32_t sum, std::uint32_t total,
                                                 std::uint32_t n, std::uint8_t kind)
{
    // The extra 4 bytes leave room for the padding StepFpga adds to the last chunk.
    if (n > ChunkSize + 4 || (n != 0 && chunk == nullptr))
        return CBrzGbe::BadArgument;
    std::uint8_t record[16 + ChunkSize + 4] = {};
    record[2] = kind;
    BrzBytes::Store16(record + 4, static_cast<std::uint16_t>(n));
    BrzBytes::Store32(record + 8, sum);
    BrzBytes::Store32(record + 12, total);
    if (n != 0)
        std::memcpy(record + 16, chunk, n);
    return BoardCommand(5, record, 16 + n);
}

std::uint32_t CBrzGbeDownloader::SetGbeCommandLine(char* text)
{
    std::uint8_t record[2 + 128 + 1] = {};
    // At most 127 characters are taken, so with the 2 bytes in front and 2 zeros behind, the
    // longest record is 131 bytes, exactly the array. A null text sends an empty line.
    const std::size_t length = text != nullptr ? strnlen(text, 127) : 0;
    if (length != 0)
        std::memcpy(record + 2, text, length);
    // NUL-terminated, then one more zero byte.
    return BoardCommand(20, record, static_cast<std::uint32_t>(2 + length + 2));
}

void CBrzGbeDownloader::CloseFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    // A null m_file is also what tells StepUcode and StepFpga to open their image, so it must be
    // reset with every close.
    m_file = nullptr;
}

void CBrzGbeDownloader::Fail()
{
    CloseFile();
    // Dropping the request keeps BgTask in the failed state until ResetAndDownloadGbe is called
    // again.
    m_request = 0;
    m_state = GBE_DOWNLOADER_FAILED;
}

// Sends a GBE command and polls it for up to 5 s; retry when the channel
// was busy. True on status 0.
bool CBrzGbeDownloader::RunCommand(std::uint32_t cmd, bool& retry)
{
    retry = false;
    // A refused send sets retry, and BgTask then stays in its state and tries again on its next
    // call. A false result without retry means the command was accepted but failed or ran out of
    // time.
    if (m_gbe->GbeSendCommand(CommandFields, cmd, 0, nullptr, 0, nullptr) != 0) {
        retry = true;
        return false;
    }
    m_waitStart = GL_NqzTimer_O.GetCurrentTick();
    std::uint32_t number = 0, status = 0;
    while (m_gbe->GbeGetCommandStatus(&number, &status) == CBrzGbe::Busy)
        if (Elapsed(m_waitStart, PollTimeoutMs))
            return false;
    return status == 0;
}

// One step of the microcode load: the first call opens the image, each later one sends a chunk,
// and the call that reads nothing finishes the load and passes on to the FPGA stage.
void CBrzGbeDownloader::StepUcode()
{
    if (m_file == nullptr) {
        long size = 0;
        m_file = OpenImage(QRV::Generic::RootedPath(UcodePath), size);
        if (m_file == nullptr) {
            Fail();
            return;
        }
        m_total = size > 0 ? static_cast<std::uint32_t>(size) : 0;
        m_counter = 0;
        return;
    }
    std::uint8_t chunk[ChunkSize];
    const std::uint32_t n = static_cast<std::uint32_t>(std::fread(chunk, 1, ChunkSize, m_file));
    if (n != 0) {
        // Chunks are numbered from 0, and the number moves on only after the board has taken the
        // chunk.
        if (DownloadGbeUCode(chunk, n, m_counter, ByteSum(chunk, n)) == 0)
            ++m_counter;
        else
            Fail();
        return;
    }
    CloseFile();
    m_total = 0;
    // The empty chunk marks the end of the microcode. The pause comes before the command line,
    // which carries the request's parameter: 12 is sent as "/12".
    if (DownloadGbeUCode(chunk, 0, 0, 0) != 0) {
        Fail();
        return;
    }
    g_sleeper(250);
    const std::string line = "/" + std::to_string(m_parameter);
    std::string text = line;
    if (SetGbeCommandLine(text.data()) == 0)
        m_state = GBE_DOWNLOADER_FPGA;
    else
        Fail();
}

void CBrzGbeDownloader::StepFpga()
{
    if (m_file == nullptr) {
        // The constructor's config goes before the global one. With neither, image and variant
        // stay 0, which selects the FpgaPath pattern.
        const CConfig* config = m_config != nullptr ? m_config : GL_pConfig_O;
        unsigned int image = 0, variant = 0;
        if (config != nullptr) {
            config->GetParamValue(CONFIGPARAM(42), image);
            config->GetParamValue(CONFIGPARAM(35), variant);
        }
        std::string path;
        if (image == 164 || image == 161) {
            path = QRV::Generic::RootedPath(FpgaLegacyPath);
        } else {
            char name[64];
            std::snprintf(name, sizeof name, variant == 1 ? FpgaVariantPath : FpgaPath, image);
            path = QRV::Generic::RootedPath(name);
        }
        long size = 0;
        m_file = OpenImage(path, size);
        if (m_file == nullptr) {
            Fail();
            return;
        }
        char header[128] = {};
        const std::size_t got = std::fread(header, 1, sizeof header, m_file);
        long start = 0;
        // An image that starts with the tag has a 128-byte header, which is skipped and not
        // counted: a file of 100128 bytes has 100000 to send. A file shorter than 128 bytes is
        // sent from its start.
        if (got == sizeof header && std::memcmp(header, "QRV TAG ", 8) == 0)
            start = sizeof header;
        std::fseek(m_file, start, SEEK_SET);
        // m_left counts down to find the last chunk, while m_fpgaSize stays fixed and is sent
        // along with every chunk.
        m_left = m_fpgaSize = m_total = size > start ? static_cast<std::uint32_t>(size - start) : 0;
        m_counter = 0;
        return;
    }
    // Cleared each time, so the bytes added to the last chunk are zeros and do not change its sum.
    std::uint8_t chunk[ChunkSize + 4] = {};
    const std::uint32_t n = static_cast<std::uint32_t>(std::fread(chunk, 1, ChunkSize, m_file));
    if (n == 0) {
        CloseFile();
        m_total = 0;
        m_state = GBE_DOWNLOADER_STARTING;
        return;
    }
    m_left = n < m_left ? m_left - n : 0;
    std::uint32_t length = n;
    // Kind 1 opens the image, 0 continues it and 2 ends it. An image of a single chunk is sent as
    // 2, since the end is tested afterwards.
    std::uint8_t kind = m_counter == 0 ? 1 : 0;
    if (m_left == 0) {
        // A last chunk of 100 bytes goes out as 104, one of 99 also as 104, and one of 98 as 100.
        length = (n + 2 + 3) / 4 * 4; // at least two bytes more, to a multiple of 4
        kind = 2;
    }
    if (DownloadGbeFpga(chunk, ByteSum(chunk, length), m_fpgaSize, length, kind) == 0)
        ++m_counter;
    else
        Fail();
}

// Has to be called again and again: each call does one step of the present state, blocking while
// it waits for the board. The order is reset, microcode, FPGA, start and back to idle; a failure
// at any stage leads to the failed state, which a new request leaves just as it leaves idle.
void CBrzGbeDownloader::BgTask()
{
    if (m_gbe == nullptr)
        return;
    bool retry = false;
    switch (m_state) {
    case GBE_DOWNLOADER_IDLE:
    case GBE_DOWNLOADER_FAILED:
        if (m_request != 0)
            m_state = GBE_DOWNLOADER_RESETTING;
        break;
    case GBE_DOWNLOADER_RESETTING:
        if (RunCommand(6, retry)) {
            // The board is given a second after its reset before the microcode is sent. Closing a
            // leftover file makes StepUcode open its image from the beginning.
            g_sleeper(1000);
            CloseFile();
            m_state = GBE_DOWNLOADER_UCODE;
        } else if (!retry) {
            Fail();
        }
        break;
    case GBE_DOWNLOADER_UCODE:
        StepUcode();
        break;
    case GBE_DOWNLOADER_FPGA:
        StepFpga();
        break;
    case GBE_DOWNLOADER_STARTING:
        if (RunCommand(7, retry)) {
            // Cleared before the return to idle, or the next call would start the whole download
            // again. m_resets counts only downloads that got this far.
            m_request = 0;
            ++m_resets;
            m_state = GBE_DOWNLOADER_IDLE;
        } else if (!retry) {
            Fail();
        }
        break;
    }
}
