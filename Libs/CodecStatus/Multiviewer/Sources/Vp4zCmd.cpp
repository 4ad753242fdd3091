/*
 * Client side of the multiviewer's command protocol. A method starts with Request, which empties
 * the shared request buffer, pushes its arguments, and calls Exchange, which sends them, waits for
 * the answer, checks the status byte and returns a reader placed on the payload. Request and reply
 * buffers are reused by every command, so a returned reader is good only until the next exchange
 * and calls must not overlap. Records that define their own binary form go through Record; others
 * are laid out by hand. Failures are reported as exceptions.
 */
#include <Vp4z/Vp4zCmd.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Vp4z {

namespace {
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

constexpr const char* StartPath = "/root/app/qrv/vp4zUcode";

// Sub-commands of the FPGA image command.
constexpr u8 RbfCurrent = 0;
constexpr u8 RbfStatus = 1;
// Serves two steps of an upload, told apart by the next byte: 1 announces the file name, 0 carries
// a chunk.
constexpr u8 RbfTransfer = 2;
constexpr u8 RbfClose = 3;

// The image's file name: what follows the last "/".
std::string FileName(const std::string& path)
{
    // Without a slash the whole path is the name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name without its last extension (a leading dot starts the name).
std::string ImageName(const std::string& path)
{
    std::string name = FileName(path);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "top.v2.rbf" becomes "top.v2". A name such as ".rbf" is kept
    // whole, as cutting at position 0 would leave nothing.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// Owns a read-only file descriptor and closes it on every way out of the scope, including
// exceptions thrown by a failed exchange.
class File {
public:
    // Opening does not throw; the caller must test IsOpen, and do so before anything else changes
    // errno. The close-on-exec flag keeps the descriptor out of programs started by this process.
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() { Close(); }
    // A copy would hold the same descriptor number, and it would be closed twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks it closed, so that the destructor does nothing after an explicit Close.
        m_fd = -1;
    }
    // Fills `buffer` unless the file ends first; -1 with errno on an error.
    long Fill(unsigned char* buffer, std::size_t size)
    {
        // A single read may return less than asked for. Looping until the buffer is full means a
        // short result can only be the end of the file, which SendRbf uses to stop.
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(m_fd, buffer + got, size - got);
            if (n < 0) {
                // Interrupted by a signal before any data arrived: not an error, so try again.
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<long>(got);
    }

private:
    int m_fd;
};
} // namespace

// Sets up the connection and the two serializers, which work directly on the shared buffers and so
// must not outlive them. A time-out of 0 leaves the receive time-out untouched; 2500 ms is passed
// on as 2 and 500.
Vp4zCmd::Vp4zCmd(unsigned int timeoutMs, const char* address, unsigned short port)
    : m_buffers(std::make_unique<ZuqUtils::CmdBuffers>())
{
    m_sender = std::make_unique<ZuqUtils::CmdSender>(address, port);
    m_sender->buffers = m_buffers.get();
    if (timeoutMs != 0 && m_sender->setRecvTimeout(timeoutMs / 1000, timeoutMs % 1000) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot set the multiviewer's reply time-out");
    m_request = std::make_unique<ZuqUtils::CSerializer>(m_buffers->payload, ZuqUtils::CmdBuffers::MaxPayload, 0);
    m_reply = std::make_unique<ZuqUtils::CSerializer>(m_buffers->data, ZuqUtils::CmdBuffers::MaxReplyData, 0);
}

Vp4zCmd::~Vp4zCmd() = default;

ZuqUtils::CSerializer& Vp4zCmd::Request()
{
    // Drops whatever the previous command pushed. Without this the old arguments would be sent
    // again in front of the new ones.
    m_request->rewind(0);
    return *m_request;
}

// Sends the prepared request and returns the reply reader. The caller names the bytes between the
// status byte and the first value in skip, which must not exceed the 16-byte scratch buffer.
// Throws if no reply arrives, if it is empty or if its status is not zero, so callers may assume
// an accepted command.
ZuqUtils::CSerializer& Vp4zCmd::Exchange(std::uint16_t command, unsigned skip)
{
    m_buffers->SetCommand(command);
    // The length is whatever has been pushed since Request.
    m_buffers->length = m_request->count();
    m_sender->Send(); // a send error shows as a missing reply
    const int received = m_sender->WaitResp();
    if (received < 0) {
        // Saved at once, because building the exception could change errno.
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "No reply from the multiviewer");
    }
    if (received == 0)
        throw std::runtime_error("Empty reply from the multiviewer: no status byte");
    const unsigned status = m_buffers->reply[0];
    if (status != 0)
        throw std::runtime_error("Cmd NACK, Status " + std::to_string(status));
    // The status byte is not part of the data, so a 12-byte reply gives a reader of 11 bytes.
    m_reply->rewind(static_cast<unsigned>(received - 1));
    if (skip) {
        unsigned char scratch[16];
        m_reply->pop(scratch, skip);
    }
    return *m_reply;
}

// Called before anything is sent, so a bad direction never reaches the device from the methods
// that use it.
void Vp4zCmd::CheckDirection(unsigned dir)
{
    if (dir != Get && dir != Set)
        throw std::invalid_argument("Bad direction " + std::to_string(dir) + ": 0 gets, 1 sets");
}

// Names travel in a field of fixed size. Shorter ones are padded with zeros; one of NameField
// bytes or more is cut to fit and then has no terminating zero.
void Vp4zCmd::PushName(const std::string& name)
{
    unsigned char field[NameField] = {};
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), NameField));
    m_request->push(field, NameField);
}

// Common shape of the get/set commands whose first word is the direction. Set appends the
// serialized record and expects only a status. Get sends the direction alone and fills the record
// from the reply, after 7 bytes that complete an 8-byte header together with the status. The
// record is changed only after the reply was accepted.
template <typename T>
void Vp4zCmd::Record(std::uint16_t command, unsigned dir, T& record)
{
    auto& out = Request();
    out.push(u32(dir));
    if (dir == Set)
        record.serialize(out);
    auto& in = Exchange(command, dir == Get ? 7 : 0);
    if (dir == Get)
        record.deserialize(in);
}

void Vp4zCmd::Send(unsigned int command)
{
    // Needed even without arguments, or the previous request's payload would go out with this
    // command.
    Request();
    Exchange(static_cast<u16>(command));
}

void Vp4zCmd::Send(unsigned int command, unsigned int value)
{
    Request().push(u32(value));
    Exchange(static_cast<u16>(command));
}

void Vp4zCmd::ClearFrameBuffer() { Send(CmdClearFrameBuffer); }
void Vp4zCmd::RefreshAllYondRoutes() { Send(CmdRefreshAllYondRoutes); }
void Vp4zCmd::ResetFilters(unsigned index) { Send(CmdResetFilters, index); }
void Vp4zCmd::RefreshBackground(unsigned index) { Send(CmdRefreshBackground, index); }

// Stores in four separately acknowledged steps. If one is refused, the exception skips the rest
// while the earlier ones have already been carried out; RestoreConfig works the same way.
void Vp4zCmd::StoreConfig()
{
    for (unsigned part = 0; part < 4; ++part)
        Send(CmdStoreConfig, part);
}

void Vp4zCmd::RestoreConfig()
{
    for (unsigned part = 0; part < 4; ++part)
        Send(CmdRestoreConfig, part);
}

void Vp4zCmd::EnableFrameBuffer(bool a, bool b)
{
    auto& out = Request();
    // The arguments are three 16-bit values, the first fixed at 0; the casts set their width on
    // the wire.
    out.push(u16(0));
    out.push(u16(a ? 1 : 0));
    out.push(u16(b ? 1 : 0));
    Exchange(CmdEnableFrameBuffer);
}

// Get and set are separate commands here, so the direction picks the command and is not sent. The
// fields are pushed by hand because their order (enabled, size, origin) differs from the
// thumbnail's own serialize.
void Vp4zCmd::ThumnailConfig(unsigned dir, unsigned index, unsigned thumb, CThumbnail& thumbnail)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    out.push(u32(thumb));
    if (dir == Set) {
        out.push(u32(0));
        out.push(u32(thumbnail.enabled ? 1 : 0));
        out.push(thumbnail.size.width);
        out.push(thumbnail.size.height);
        out.push(thumbnail.origin.x);
        out.push(thumbnail.origin.y);
        Exchange(CmdSetThumbnail);
        return;
    }
    // Skipping 15 bytes after the status puts the first value at offset 16 of the reply.
    auto& in = Exchange(CmdGetThumbnail, 15);
    u32 enabled = 0;
    in.pop(enabled);
    thumbnail.enabled = enabled != 0;
    in.pop(thumbnail.size.width);
    in.pop(thumbnail.size.height);
    in.pop(thumbnail.origin.x);
    in.pop(thumbnail.origin.y);
}

// Both references are inputs for a set and outputs for a get. The standard is checked only when
// setting, where 2 to 7 is accepted; a value read back is returned as received.
void Vp4zCmd::LayoutConfig(unsigned dir, unsigned index, LayoutId_t& layout, unsigned& standard)
{
    CheckDirection(dir);
    if (dir == Set) {
        if (standard < 2 || standard > 7)
            throw std::invalid_argument("Bad Video Standard");
        auto& out = Request();
        out.push(u32(index));
        out.push(u32(layout));
        out.push(u32(0));
        out.push(u32(0));
        out.push(u32(standard));
        Exchange(CmdSetLayout);
        return;
    }
    Request().push(u32(index));
    auto& in = Exchange(CmdGetLayout, 7);
    in.pop(layout);
    // Two words lie between layout and standard in the reply, in the place where a set sends two
    // zeros.
    unsigned char skipped[8];
    in.pop(skipped, sizeof skipped);
    in.pop(standard);
}

// The array always has 16 entries in both directions; the caller must supply room for all of them.
void Vp4zCmd::ThumbnailsInput(unsigned dir, unsigned index, unsigned inputs[16])
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        for (unsigned i = 0; i < 16; ++i)
            out.push(u32(inputs[i]));
        Exchange(CmdSetThumbnailsInput);
        return;
    }
    auto& in = Exchange(CmdGetThumbnailsInput, 7);
    for (unsigned i = 0; i < 16; ++i)
        in.pop(inputs[i]);
}

void Vp4zCmd::VideoPeaking(unsigned dir, unsigned index, unsigned& value)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        out.push(u32(value));
        Exchange(CmdSetVideoPeaking);
        return;
    }
    // The reader is used directly, so value is written only if the exchange did not throw.
    Exchange(CmdGetVideoPeaking, 7).pop(value);
}

void Vp4zCmd::VideoInputLinkMask(unsigned dir, unsigned index, unsigned& mask)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        out.push(u32(mask));
        Exchange(CmdSetVideoInputLinkMask);
        return;
    }
    Exchange(CmdGetVideoInputLinkMask, 3).pop(mask);
}

void Vp4zCmd::GetThumbAudioPeaks(unsigned a, unsigned b, unsigned peaks[16])
{
    auto& out = Request();
    out.push(u32(a));
    out.push(u32(b));
    // Replies to requests with two selector words are read from offset 12, hence 11 bytes after
    // the status.
    auto& in = Exchange(CmdGetThumbAudioPeaks, 11);
    for (unsigned i = 0; i < 16; ++i)
        in.pop(peaks[i]);
}

void Vp4zCmd::GetAudioPAES(unsigned a, unsigned b, unsigned& value)
{
    auto& out = Request();
    out.push(u32(a));
    out.push(u32(b));
    Exchange(CmdGetAudioPAES, 11).pop(value);
}

void Vp4zCmd::AudioInConfig(unsigned dir, unsigned index, CAudioIn& audio)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        // The wire order is 1, 3, 4, 2, not the numeric one, and the get branch below reads in
        // that same order.
        out.push(audio.audioIn1);
        out.push(audio.audioIn3);
        out.push(audio.audioIn4);
        out.push(audio.audioIn2);
        Exchange(CmdSetAudioIn);
        return;
    }
    auto& in = Exchange(CmdGetAudioIn, 7);
    in.pop(audio.audioIn1);
    in.pop(audio.audioIn3);
    in.pop(audio.audioIn4);
    in.pop(audio.audioIn2);
}

void Vp4zCmd::AudioOutConfig(unsigned dir, unsigned index, CAudioOut& audio)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        out.push(audio.value);
        // Booleans go out as a full word holding 0 or 1; on reading, any non-zero word counts as
        // true.
        out.push(u32(audio.enabled ? 1 : 0));
        Exchange(CmdSetAudioOut);
        return;
    }
    auto& in = Exchange(CmdGetAudioOut, 7);
    in.pop(audio.value);
    u32 enabled = 0;
    in.pop(enabled);
    audio.enabled = enabled != 0;
}

void Vp4zCmd::GetChannelAudioPeaks(unsigned a, bool b, unsigned peaks[16])
{
    auto& out = Request();
    out.push(u32(a));
    out.push(u32(b ? 1 : 0));
    auto& in = Exchange(CmdGetChannelAudioPeaks, 11);
    for (unsigned i = 0; i < 16; ++i)
        in.pop(peaks[i]);
}

void Vp4zCmd::Border(unsigned dir, unsigned index, CBorder& border)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        out.push(border.value);
        // The colour is sent as three words, one per component, and not as the packed value.
        out.push(u32(border.color.Y()));
        out.push(u32(border.color.U()));
        out.push(u32(border.color.V()));
        out.push(u32(border.enabled ? 1 : 0));
        Exchange(CmdSetBorder);
        return;
    }
    auto& in = Exchange(CmdGetBorder, 7);
    u32 y = 0, u = 0, v = 0, enabled = 0;
    in.pop(border.value);
    in.pop(y);
    in.pop(u);
    in.pop(v);
    in.pop(enabled);
    // Each word is cut to 8 bits and repacked by the CColor constructor: 16, 128, 128 become
    // 0x808010.
    border.color.YUV(CColor(u8(y), u8(u), u8(v)).value);
    border.enabled = enabled != 0;
}

// The two directions are not symmetric: a get also returns the position and size of the tally
// area, while a set sends only value, colour and enabled flag.
void Vp4zCmd::Tally(unsigned dir, unsigned index, CTally& tally)
{
    CheckDirection(dir);
    auto& out = Request();
    out.push(u32(index));
    if (dir == Set) {
        out.push(tally.value);
        out.push(u32(tally.color.Y()));
        out.push(u32(tally.color.U()));
        out.push(u32(tally.color.V()));
        out.push(u32(tally.area.enabled ? 1 : 0));
        Exchange(CmdSetTally);
        return;
    }
    auto& in = Exchange(CmdGetTally, 7);
    u32 y = 0, u = 0, v = 0, enabled = 0;
    in.pop(tally.area.origin.x);
    in.pop(tally.area.origin.y);
    in.pop(tally.area.size.width);
    in.pop(tally.area.size.height);
    in.pop(tally.value);
    in.pop(y);
    in.pop(u);
    in.pop(v);
    in.pop(enabled);
    tally.color.YUV(CColor(u8(y), u8(u), u8(v)).value);
    tally.area.enabled = enabled != 0;
}

void Vp4zCmd::GetPeaksDB(unsigned peaks[PeaksDBWords])
{
    // The reply carries fewer words than the caller's array holds. The rest is zeroed beforehand,
    // so it is defined even if the exchange throws.
    for (unsigned i = PeaksDBWordsInReply; i < PeaksDBWords; ++i)
        peaks[i] = 0;
    Request();
    auto& in = Exchange(CmdGetPeaksDB, 3);
    for (unsigned i = 0; i < PeaksDBWordsInReply; ++i)
        in.pop(peaks[i]);
}

void Vp4zCmd::Start()
{
    auto& out = Request();
    out.push(u8(3));
    out.push(u8(0));
    // The length includes the terminating zero, so the 23-character path is announced as 24.
    out.push(u16(std::strlen(StartPath) + 1));
    out.push(StartPath);
    Exchange(CmdStart);
}

void Vp4zCmd::SetLoggerLevel(int level)
{
    Request().push(level);
    Exchange(CmdSetLoggerLevel);
}

// Asks for the name of the current image. The result is cleared first, so a refused request leaves
// it empty.
void Vp4zCmd::GetCurrentRbf(std::string& name)
{
    name.clear();
    Request().push(RbfCurrent);
    auto& in = Exchange(CmdRbf);
    // The text starts at datagram offset 4: three bytes after the status.
    const unsigned left = in.count() > 3 ? in.count() - 3 : 0;
    // Reads from the raw buffer, because the text has no length of its own. It ends at a zero byte
    // or at the end of the reply, whichever comes first: a 12-byte reply allows at most 8
    // characters. The limit keeps out bytes of earlier, longer replies.
    const char* text = reinterpret_cast<const char*>(m_buffers->reply + 4);
    name.assign(text, strnlen(text, left));
}

void Vp4zCmd::GetRbfStatus(unsigned char& status, const std::string& name)
{
    auto& out = Request();
    out.push(RbfStatus);
    out.push(u8(0));
    PushName(name);
    Exchange(CmdRbf, 3).pop(status);
}

// Uploads an FPGA image in three stages: announce the file name, send the content in numbered
// chunks, then close with the name stripped of its extension. Each step waits for its
// acknowledgement, so a refusal stops the upload with an exception.
void Vp4zCmd::SendRbf(const std::string& path)
{
    {
        auto& out = Request();
        out.push(RbfTransfer);
        out.push(u8(1));
        PushName(FileName(path));
        Exchange(CmdRbf);
    }
    File file(path);
    if (!file.IsOpen())
        throw std::system_error(errno, std::generic_category(), "Cannot open the FPGA image " + path);
    unsigned char chunk[RbfChunk];
    u32 offset = 0;
    for (;;) {
        const long n = file.Fill(chunk, sizeof chunk);
        if (n < 0) {
            // Kept before Close, which may overwrite errno.
            const int error = errno;
            file.Close();
            throw std::system_error(error, std::generic_category(), "Cannot read the FPGA image " + path);
        }
        auto& out = Request();
        out.push(RbfTransfer);
        out.push(u8(0));
        // The chunk length travels in 16 bits, so RbfChunk must stay within that range, and
        // together with these header fields within the payload buffer.
        out.push(u16(n));
        out.push(offset);
        out.push(chunk, static_cast<unsigned>(n));
        Exchange(CmdRbf);
        // The offset moves on only after the device accepted the chunk.
        offset += static_cast<u32>(n);
        // A short chunk marks the end. A file that is an exact multiple of RbfChunk, or empty,
        // therefore ends with a chunk of length 0.
        if (n < static_cast<long>(RbfChunk))
            break;
    }
    file.Close();
    auto& out = Request();
    // Reached only when every chunk has been acknowledged.
    out.push(RbfClose);
    out.push(u8(1));
    PushName(ImageName(path));
    Exchange(CmdRbf);
}

void Vp4zCmd::MacAddrs(CMacAddrs& macs)
{
    Request();
    macs.deserialize(Exchange(CmdMacAddrs, 7));
}

void Vp4zCmd::IpParams(unsigned dir, CIpV4Config& config) { Record(CmdIpParams, dir, config); }

// For a get, params is both question and answer: its index selects the stream and the whole record
// is then overwritten by the reply.
void Vp4zCmd::IpOutStream(unsigned dir, CIpOutStreamParams& params)
{
    auto& out = Request();
    out.push(u32(dir));
    if (dir == Set)
        params.serialize(out);
    else if (dir == Get)
        out.push(params.index);
    auto& in = Exchange(CmdIpOutStream, dir == Get ? 7 : 0);
    if (dir == Get)
        params.deserialize(in);
}

void Vp4zCmd::IpInStream(unsigned dir, CIpInStreamParams& params)
{
    auto& out = Request();
    out.push(u32(dir));
    if (dir == Set) {
        params.serialize(out);
        // A set ends with an extra zero word that is not part of the record's own serialized form.
        out.push(u32(0));
    } else if (dir == Get) {
        // A get sends only the channel, so inChannel must be filled in before the call.
        out.push(static_cast<u32>(params.inChannel));
    }
    auto& in = Exchange(CmdIpInStream, dir == Get ? 7 : 0);
    if (dir == Get)
        params.deserialize(in);
}

// After a get, the enable mask is the one the device sent, not one worked out from the modes.
void Vp4zCmd::ColorConversionMode(unsigned dir, ColorConversion& conversion)
{
    Record(CmdColorConversion, dir, conversion);
}

void Vp4zCmd::SfpSpeed(unsigned dir, SdioSpeed_t& speed)
{
    auto& out = Request();
    out.push(u32(dir));
    if (dir == Set)
        out.push(u32(speed));
    auto& in = Exchange(CmdSfpSpeed, dir == Get ? 7 : 0);
    if (dir == Get)
        in.pop(speed);
}

// A set sends standard and the 16 entries; last is filled by a get and is otherwise left alone.
void Vp4zCmd::InputStd(unsigned dir, unsigned& standard, unsigned standards[16], unsigned& last)
{
    auto& out = Request();
    out.push(u32(dir));
    if (dir == Set) {
        out.push(u32(standard));
        for (unsigned i = 0; i < 16; ++i)
            out.push(u32(standards[i]));
    }
    auto& in = Exchange(CmdInputStd, dir == Get ? 7 : 0);
    if (dir == Get) {
        in.pop(standard);
        for (unsigned i = 0; i < 16; ++i)
            in.pop(standards[i]);
        in.pop(last);
    }
}

void Vp4zCmd::IpRxReset(unsigned dir, CIpInResetTiming& timing) { Record(CmdIpRxReset, dir, timing); }

void Vp4zCmd::IpStatus(unsigned dir, CIpStatus& status)
{
    Request().push(u32(0));
    auto& in = Exchange(CmdIpStatus, dir == Get ? 7 : 0);
    if (dir == Get)
        status.deserialize(in);
}

void Vp4zCmd::FpgaConfigWords(CFpgaConfigWords& words)
{
    // The word sent has the value of the get direction; these words can only be read through this
    // class.
    Request().push(u32(0));
    words.deserialize(Exchange(CmdFpgaConfigWords, 7));
}

void Vp4zCmd::YondConfig(unsigned dir, CYondConfig& config) { Record(CmdYondConfig, dir, config); }

void Vp4zCmd::SeamlessStatus(CSeamlessStatus& status)
{
    Request();
    // The reply follows the record's input-by-input layout and starts after the usual 7 bytes.
    status.deserialize(Exchange(CmdSeamlessStatus, 7));
}

void Vp4zCmd::IpOptions(unsigned dir, CIpOptions& options) { Record(CmdIpOptions, dir, options); }
void Vp4zCmd::LLDPConfig(unsigned dir, CLLDPConfig& config) { Record(CmdLLDPConfig, dir, config); }

} // namespace Vp4z
