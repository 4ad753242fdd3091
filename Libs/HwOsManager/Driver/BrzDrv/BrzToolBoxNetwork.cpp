// Downloads to the file server of the board at 169.254.0.6 over the chunked
// file exchange, their typed wrappers, the server file commands (7, 8) and
// the handler for file requests the board addresses to the PC.
#include "BrzToolBoxRecords.h"

#include <QRV/Communication/FileXfer.h>
#include <QRV/SockApi/Logger.h>
#include <SysLogServer.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using u8 = CBrzToolBox::u8;
using u32 = CBrzToolBox::u32;
using namespace QRV::Communication::FileXfer;

constexpr char FileServerEndpoint[] = "tcp://169.254.0.6:60000";
// The fields written end at byte 163, so the last byte of the context goes out as zero.
constexpr u32 ContextSize = 165;
constexpr u32 WriteChunk = 262144;
// Announced to the board in place of the file's own payload size for the three GV3 images.
constexpr u32 Gv3FpgaTotal = 1975737;
// Announced for a server file whatever its real length: 8 MiB.
constexpr u32 ServerFileTotal = 0x800000;
constexpr u32 ServerNameRoom = 32;
constexpr u32 ServerFileId = 22;

// The exchange's messages go to the toolbox log.
class DebugLogLogger : public QRV::SockApi::ILogger {
public:
    // The text is a counted buffer, so a std::string is built from its size to give the %s a
    // terminated string. The level is ignored and each message is logged alike.
    void DoLog(level, const QRV::Generic::stack_string<256>& text) override
    {
        CBrzToolBox::DebugLog("[GenericIpFileDownload] >> %s\r\n", std::string(text.data(), text.size()).c_str());
    }
    level GetLevel() const override { return debug; }
};

// Writes the most significant byte first: 0x01020304 is stored as 01 02 03 04, the shift going 24,
// 16, 8, 0.
void Be32(u8* p, u32 v)
{
    for (u32 i = 0; i < 4; ++i)
        p[i] = static_cast<u8>(v >> (24 - 8 * i));
}

// Opens the file for the path overloads below and closes it after the body, whose result is passed
// on. A null path gives 1; a file that does not open gives the caller's own code, 1 by default.
template <typename Body>
int WithFile(const char* path, Body&& body, int unopened = 1)
{
    if (path == nullptr)
        return 1;
    FILE* file = std::fopen(path, "rbe");
    if (file == nullptr)
        return unopened;
    const int result = body(file);
    std::fclose(file);
    return result;
}

// A server file name of at most 32 characters, zero-padded.
void PutServerName(volatile u8* at, const char* name)
{
    // One byte more than the longest name, so a name of 32 characters still ends in a zero.
    u8 field[ServerNameRoom + 1] = {};
    if (name != nullptr)
        std::memcpy(field, name, strnlen(name, ServerNameRoom));
    // The whole 33-byte field is written, which wipes the rest of a longer name left in the
    // mailbox. A null name therefore becomes an empty field.
    QRV::Ucode::Api::CopyBytes(at, field, sizeof field);
}

} // namespace

// Sends the payload behind the file's tag in one write exchange. Returns 0 when all of it was
// written, 9 when the exchange could not be opened, and 2 when the tag, a read or a write failed.
// The caller keeps ownership of the file.
int CBrzToolBox::GenericIpFileDownload(FILE* file, u32 id, u32 parameter, u32 announcedTotal, const char* name,
                                       ProgressCallback progress, u32 clientValue)
{
    FileExchangeClient client(FileServerEndpoint, clientValue);
    client.SetLogger(std::make_shared<DebugLogLogger>());
    u32 payload = 0;
    // Must come before the context is built: it supplies the payload size, and the reads below go
    // on from the position it leaves in the file.
    if (SkipQrvTag(file, &payload) != 0) {
        DebugLog("GenericIpFileDownload: failed to skip qrv tag");
        return 2;
    }
    // Big-endian words at 0 (id), 8 (payload), 12 (the constant 1), 156 (parameter) and 160
    // (total), with the name at 28. Bytes not filled below stay zero.
    u8 context[ContextSize] = {};
    Be32(context + 0, id);
    Be32(context + 8, payload);
    Be32(context + 12, 1);
    // The field spans bytes 28 to 155. A name of 128 characters or more fills it completely and
    // has no terminating zero.
    if (name != nullptr)
        std::memcpy(context + 28, name, strnlen(name, 128));
    Be32(context + 156, parameter);
    // An announced total of 0 means that the payload size is announced.
    Be32(context + 160, announcedTotal != 0 ? announcedTotal : payload);
    const ErrorCode opened = client.Open(id, context, ContextSize, WriteAccess, Synchronous, 0);
    if (opened != Success) {
        DebugLog("GenericIpFileDownload: failed to open file id 0x%x (result:0x%x)", id, static_cast<u32>(opened));
        return 9;
    }
    std::vector<u8> buffer(WriteChunk);
    int result = 0;
    // A payload of 600000 bytes goes out as 262144, 262144 and 75712. An empty payload skips the
    // loop, so the exchange is just opened and closed, with result 0.
    for (u32 sent = 0; sent < payload;) {
        const u32 want = std::min(payload - sent, WriteChunk);
        const u32 got = static_cast<u32>(std::fread(buffer.data(), 1, want, file));
        // A file that ends before the payload is complete reads 0 bytes; this is turned into an
        // error, since otherwise the loop would never advance. A short read is still sent, and the
        // next pass asks for the remainder.
        const ErrorCode written = got == 0 ? NoExchange : client.Write(buffer.data(), got);
        if (written != Success) {
            DebugLog("GenericIpFileDownload: error 0x%x while writing %d bytes to file id 0x%x",
                     static_cast<u32>(written), static_cast<int>(want), id);
            // Leaves by break rather than return, so that the exchange is closed below.
            result = 2;
            break;
        }
        sent += got;
        if (progress != nullptr)
            progress(sent, payload);
    }
    client.Close();
    return result;
}

// Adds the codec's command status to the transfer. The status is 0 after a success and is queried
// from the board after a failure; a null status skips the query.
int CBrzToolBox::CodecNetworkDownload(FILE* file, u32 id, u32 parameter, u32 total, const char* name,
                                      ProgressCallback progress, u32* status)
{
    const int result = GenericIpFileDownload(file, id, parameter, total, name, progress, FileServerClientValue);
    if (status != nullptr) {
        *status = 0;
        if (result != 0)
            VCodecGetLastCommandStatus(status, 1);
    }
    return result;
}

int CBrzToolBox::VCodecDownloadMvpCode(FILE* file, u32 parameter, ProgressCallback progress, u32* status)
{
    return CodecNetworkDownload(file, 4, parameter, 0, nullptr, progress, status);
}

int CBrzToolBox::VCodecDownloadMvpCode(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    return WithFile(path, [&](FILE* f) { return VCodecDownloadMvpCode(f, parameter, progress, status); });
}

int CBrzToolBox::VCodecDownloadMvpFpga(FILE* file, u32 parameter, ProgressCallback progress, u32* status)
{
    return CodecNetworkDownload(file, 5, parameter, 0, nullptr, progress, status);
}

int CBrzToolBox::VCodecDownloadMvpFpga(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    return WithFile(path, [&](FILE* f) { return VCodecDownloadMvpFpga(f, parameter, progress, status); });
}

// Variants 0, 1 and 2 become file ids 6, 7 and 8. The limit matters because variant 3 would give
// 9, the id of the GV4 image.
int CBrzToolBox::VCodecDownloadGV3Fpga(FILE* file, u32 variant, u32 parameter, ProgressCallback progress, u32* status)
{
    if (variant > 2)
        return 1;
    return CodecNetworkDownload(file, 6 + variant, parameter, Gv3FpgaTotal, nullptr, progress, status);
}

int CBrzToolBox::VCodecDownloadGV3Fpga(const char* path, u32 variant, u32 parameter, ProgressCallback progress,
                                       u32* status)
{
    return WithFile(path, [&](FILE* f) { return VCodecDownloadGV3Fpga(f, variant, parameter, progress, status); });
}

int CBrzToolBox::VCodecDownloadGV3FpgaE(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    return VCodecDownloadGV3Fpga(path, 0, parameter, progress, status);
}

int CBrzToolBox::VCodecDownloadGV3FpgaM(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    return VCodecDownloadGV3Fpga(path, 1, parameter, progress, status);
}

int CBrzToolBox::VCodecDownloadGV3FpgaG(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    return VCodecDownloadGV3Fpga(path, 2, parameter, progress, status);
}

// The one codec download here that passes a name, which ends up in the context of the exchange.
int CBrzToolBox::VCodecDownloadGV4Fpga(FILE* file, u32 parameter, const char* name, ProgressCallback progress,
                                       u32* status)
{
    return CodecNetworkDownload(file, 9, parameter, 0, name, progress, status);
}

int CBrzToolBox::VCodecDownloadGV4Fpga(const char* path, u32 parameter, const char* name, ProgressCallback progress,
                                       u32* status)
{
    return WithFile(path, [&](FILE* f) { return VCodecDownloadGV4Fpga(f, parameter, name, progress, status); });
}

int CBrzToolBox::VCodecDownloadUCode(FILE* file, u32 parameter, ProgressCallback progress, u32* status)
{
    return CodecNetworkDownload(file, 12, parameter, 0, nullptr, progress, status);
}

int CBrzToolBox::VCodecDownloadUCode(const char* path, u32 parameter, ProgressCallback progress, u32* status)
{
    // A file that does not open gives 8 here, unlike the other path overloads; a null path still
    // gives 1.
    return WithFile(path, [&](FILE* f) { return VCodecDownloadUCode(f, parameter, progress, status); }, 8);
}

// Goes straight to the generic transfer, as do the sweep tables and the installer, so no codec
// status is queried after a failure.
int CBrzToolBox::ADspDownloadCode(FILE* file, ProgressCallback progress)
{
    return GenericIpFileDownload(file, 18, 0, 0, nullptr, progress, FileServerClientValue);
}

int CBrzToolBox::ADspDownloadCode(const char* path, ProgressCallback progress)
{
    return WithFile(path, [&](FILE* f) { return ADspDownloadCode(f, progress); });
}

int CBrzToolBox::ADspDownloadSweepTables(FILE* file, ProgressCallback progress)
{
    return GenericIpFileDownload(file, 19, 0, 0, nullptr, progress, FileServerClientValue);
}

int CBrzToolBox::ADspDownloadSweepTables(const char* path, ProgressCallback progress)
{
    return WithFile(path, [&](FILE* f) { return ADspDownloadSweepTables(f, progress); });
}

int CBrzToolBox::GbeDownloadInstaller(FILE* file, ProgressCallback progress)
{
    return GenericIpFileDownload(file, 23, 0, 0, nullptr, progress, FileServerClientValue);
}

int CBrzToolBox::GbeDownloadInstaller(const char* path, ProgressCallback progress)
{
    return WithFile(path, [&](FILE* f) { return GbeDownloadInstaller(f, progress); });
}

// Returns 1 for a null argument, 4 for a timeout and 2 for any other failure; present is written
// on success alone.
int CBrzToolBox::ServerFileCheckPresence(const char* name, int* present)
{
    if (name == nullptr || present == nullptr)
        return 1;
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 2;
    const u32 status = ExecuteUCodeCommand(7, DefaultTimeoutMs, [&] {
        PutServerName(mailbox + 4, name);
        // The answer comes back in the byte right behind the 33-byte name (4 + 33 = 37). Clearing
        // it keeps an older answer from being taken for this one.
        mailbox[37] = 0;
    });
    if (status == TimedOut)
        return 4;
    if (status != 0)
        return 2;
    *present = mailbox[37] != 0 ? 1 : 0;
    return 0;
}

// The limit of three comes from the mailbox layout: name fields at 4, 37 and 70 end at byte 102,
// the count follows at 103 and the group name at 107. A fourth name would overwrite both.
int CBrzToolBox::ServerFilesGroup(char** names, u32 count, const char* groupName)
{
    if (names == nullptr || groupName == nullptr || count < 1 || count > 3)
        return 1;
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 2;
    u8 countField[4];
    Be32(countField, count);
    const u32 status = ExecuteUCodeCommand(8, DefaultTimeoutMs, [&] {
        for (u32 i = 0; i < count; ++i)
            PutServerName(mailbox + 4 + 33 * i, names[i]);
        QRV::Ucode::Api::CopyBytes(mailbox + 103, countField, 4);
        PutServerName(mailbox + 107, groupName);
    });
    return status == 0 ? 0 : 2;
}

// Sends the file unless the board already has one of that name, in which case it returns 0 without
// a transfer. The final 100 marks the end of the call, not its success; the result tells that.
int CBrzToolBox::ServerFileUpload(FILE* file, const char* serverName, ProgressCallback progress)
{
    if (progress != nullptr)
        progress(0, 100);
    int present = 0;
    int result = ServerFileCheckPresence(serverName, &present);
    // A failed presence check also prevents the transfer, and its code is returned. No callback is
    // passed on, because the caller's scale here is 0 to 100, not bytes.
    if (result == 0 && present == 0)
        result = GenericIpFileDownload(file, ServerFileId, 0, ServerFileTotal, serverName, nullptr,
                                       FileServerClientValue);
    if (progress != nullptr)
        progress(100, 100);
    return result;
}

int CBrzToolBox::ServerFileUpload(const char* path, const char* serverName, ProgressCallback progress)
{
    if (progress != nullptr)
        progress(0, 100);
    return WithFile(path, [&](FILE* f) { return ServerFileUpload(f, serverName, progress); });
}

// Accepts no request: each one gets 13, and those with an id up to 28 are logged first.
unsigned CBrzToolBox::S_IpServerListener(FileInfo& info)
{
    // The file size stands where the request's additional word was.
    if (info.fileId <= 28)
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
            65, 3, 0, 0, 0, "Unhandled file transfer requested. File Id %d Additional infos %d\r\n",
            static_cast<int>(info.fileId), static_cast<int>(info.fileSize));
    return 13;
}
