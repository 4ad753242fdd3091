// The checksummed block transfer of command 6, the file download and upload
// built on it, the typed wrappers and the audio codec image preparation.
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"

#include <HwOsBase/ComRam.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using u8 = CBrzToolBox::u8;
using u16 = CBrzToolBox::u16;
using u32 = CBrzToolBox::u32;

// One block is posted up to four times, each post with a limit of 180000 ms. The RAID code and
// FPGA wrappers repeat the whole file on top of that, up to three times.
constexpr u8 TransferCommand = 6;
constexpr u32 TransferTimeoutMs = 180000;
// Added to the byte sum of every block that carries data, in both directions: bytes 1, 2 and 3
// give 170 + 6 = 176. The closing block of a download goes without it.
constexpr u32 ChecksumSeed = 170;
constexpr int Attempts = 4;
constexpr int RaidAttempts = 3;

// The whole-file byte sum and byte count of the download in progress,
// shared by every toolbox of the process; GenericFileDownload holds the lock
// for a whole file so two downloads cannot mix their closing blocks.
u32 s_fileSum = 0;
// Both counters are 32 bits wide and wrap on overflow.
u32 s_fileCount = 0;
std::mutex s_downloadLock;

// Turns the status of the posted command into the toolbox's result. Only results 3 and 4 make
// TransferDataPacket post again, and they come from status 3 and from a timeout. A board status of
// 4 becomes 2 and so ends the transfer at once.
int MapStatus(u32 status)
{
    switch (status) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 8;
    case 3:
        return 3;
    case 4:
        return 2;
    case CBrzToolBox::TimedOut:
        return 4;
    default:
        return 10;
    }
}

// Opens `path` for the wrapper, runs `body` on it and closes it; 1 for a
// null path or a file that cannot be opened.
template <typename Body>
int WithFile(const char* path, const char* mode, Body&& body)
{
    if (path == nullptr)
        return 1;
    // Closed on exec, as every file of the process.
    FILE* file = std::fopen(path, (std::string(mode) + "e").c_str());
    if (file == nullptr)
        return 1;
    // The body must not close the file, and its result is passed on unchanged, so a 1 may come
    // from the body as well as from the open.
    const int result = body(file);
    std::fclose(file);
    return result;
}

// The prepared image, written whole: a temporary file beside it, flushed to
// disk and renamed over it. 6 when a write falls short, 0 when it could not
// be created at all, -1 on success.
int WritePrepared(const std::string& prepared, const std::vector<u8>& image)
{
    // The temporary file lies in the same directory because rename replaces a file in one step
    // only within one file system. Until then a reader of the prepared name sees the former image.
    std::string temp = prepared + ".XXXXXX";
    // mkostemp writes the chosen name into the string itself, so from here on temp names the real
    // file for the later rename or removal.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return 0;
    FILE* file = fdopen(fd, "wb");
    // Without a stream nothing has taken over the descriptor, so it is closed here by hand. Once
    // fdopen succeeds, fclose closes both.
    if (file == nullptr) {
        close(fd);
        std::remove(temp.c_str());
        return 0;
    }
    // The order matters: fflush hands the stream's buffer to the kernel, and only then can fsync
    // put those bytes on the disk. The first step that fails skips the rest.
    const bool whole = std::fwrite(image.data(), 1, image.size(), file) == image.size() && std::fflush(file) == 0 &&
                       fsync(fileno(file)) == 0;
    std::fclose(file);
    // A failed rename counts like a short write: the temporary file goes away and the former image
    // stays.
    if (!whole || std::rename(temp.c_str(), prepared.c_str()) != 0) {
        std::remove(temp.c_str());
        return 6;
    }
    return -1;
}

// A source file split into its 128-byte tag and the payload behind it. Without a tag the header is
// all zero, so the fields taken from it read as zero.
struct SourcePayload {
    bool ok = false;
    bool tagged = false;
    u8 header[128] = {};
    std::vector<u8> payload;
};

SourcePayload ReadSource(const char* path)
{
    SourcePayload source;
    FILE* file = std::fopen(path, "rbe");
    if (file == nullptr)
        return source;
    // A file shorter than 128 bytes cannot hold a tag and is taken as payload from its first byte.
    const size_t got = std::fread(source.header, 1, sizeof source.header, file);
    source.tagged = got == sizeof source.header && std::memcmp(source.header, "QRV TAG ", 8) == 0;
    if (!source.tagged) {
        // The bytes just read belong to the payload. They are wiped from the header and read again
        // from the start of the file, otherwise the payload would lack its first 128 bytes.
        std::memset(source.header, 0, sizeof source.header);
        std::fseek(file, 0, SEEK_SET);
    }
    u8 chunk[2048];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        source.payload.insert(source.payload.end(), chunk, chunk + n);
    std::fclose(file);
    // Set for an empty file too; ok tells that the source could be opened, not that it has a
    // payload.
    source.ok = true;
    return source;
}

// Header of a prepared audio codec image, with its count and CRCs.
std::vector<u8> PreparedImage(const SourcePayload& source, const std::vector<u8>& data, bool fpga)
{
    // The 32-byte header holds little-endian words: the mark at 0, four single bytes at 4, the
    // date at 8, the data size at 12, the data CRC at 16 and the header CRC at 28. Bytes 20 to 27
    // stay zero.
    std::vector<u8> image(32, 0);
    ToolboxBytes::PutLe32(image.data(), fpga ? 0x40A5A5A5u : 0xA5A5A5A5u);
    if (fpga) {
        // The same three tag bytes are used for both kinds, but here the third one goes to byte 7
        // and byte 6 is zero, while a code image has it in byte 6.
        image[4] = source.header[9];
        image[5] = source.header[10];
        image[6] = 0;
        image[7] = source.header[11];
    } else {
        image[4] = source.header[9];
        image[5] = source.header[10];
        image[6] = source.header[11];
        image[7] = 0;
    }
    u32 date = 0;
    if (source.tagged) {
        // mktime counts months from 0 and years from 1900. Tag bytes 5, 3, 24 become day 5, month
        // 2, year 124, which is midnight of 5 March 2024 in local time; -1 lets the library decide
        // on daylight saving.
        std::tm when{};
        when.tm_mday = source.header[12];
        when.tm_mon = source.header[13] - 1;
        when.tm_year = 100 + source.header[14];
        when.tm_isdst = -1;
        date = static_cast<u32>(std::mktime(&when));
    }
    ToolboxBytes::PutLe32(image.data() + 8, date);
    // Size and CRC cover the data alone, without the header and without the 0xFF padding added at
    // the end.
    ToolboxBytes::PutLe32(image.data() + 12, static_cast<u32>(data.size()));
    ToolboxBytes::PutLe32(image.data() + 16, CBrzToolBox::CalculateCrc32Inverted(data.data(), static_cast<u32>(data.size()), 0xFFFFFFFFu));
    // Must come after all other header fields, because it covers bytes 0 to 27, the data CRC among
    // them.
    ToolboxBytes::PutLe32(image.data() + 28, CBrzToolBox::CalculateCrc32Inverted(image.data(), 28, 0xFFFFFFFFu));
    image.insert(image.end(), data.begin(), data.end());
    // Rounds the whole image up to a multiple of 128: 32 header bytes and 100 data bytes make 132,
    // which grows to 256.
    image.resize((image.size() + 127) / 128 * 128, 0xFF);
    return image;
}

// The FPGA data cut out of the source: from 31 bytes before the sync pair
// to the last byte that is not 0xFF before the closing block of 0xFF, then
// 255 bytes of 0xFF. Empty when the source cannot be cut.
std::vector<u8> CutFpga(const std::vector<u8>& payload)
{
    constexpr size_t Block = 1024;
    std::vector<u8> data;
    // previous is the block before the current one while the sync pair is still sought. held is
    // the newest block after the sync block, kept back because its tail must be trimmed if the
    // closing block comes next.
    std::vector<u8> previous, held;
    bool found = false;
    for (size_t at = 0; at < payload.size(); at += Block) {
        std::vector<u8> block(payload.begin() + static_cast<std::ptrdiff_t>(at),
                              payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), at + Block)));
        if (!found) {
            // A pair counts only when its 44 bytes lie in the block.
            for (size_t i = 0; i + 43 < block.size(); ++i) {
                if (block[i] != 0xFF || block[i + 1] != 0x6A)
                    continue;
                // The 31 bytes before the pair may reach into the previous block. In the first
                // block there is none, so a pair at index 0 to 30 there makes the cut fail.
                if (i < 31 && previous.size() < 31 - i)
                    return {};
                // Setting this bit changes the 40 bytes after the pair, so their CRC is computed
                // anew over i + 2 to i + 41 and stored behind them, low byte first.
                block[i + 10] |= 0x08;
                const u16 crc = CBrzToolBox::CalculateCrc16Inverted(block.data() + i + 2, 40);
                block[i + 42] = static_cast<u8>(crc);
                block[i + 43] = static_cast<u8>(crc >> 8);
                // With the pair at index 10, the last 21 bytes of the previous block come first
                // and then this block from its start. With the pair at index 100, the data begin
                // at index 69 of this block.
                if (i < 31)
                    data.insert(data.end(), previous.end() - static_cast<std::ptrdiff_t>(31 - i), previous.end());
                data.insert(data.end(), block.begin() + static_cast<std::ptrdiff_t>(i < 31 ? 0 : i - 31), block.end());
                found = true;
                break;
            }
            previous = block;
            continue;
        }
        // Only a full block of 1024 bytes closes the data. A shorter last block made of 0xFF alone
        // does not.
        const bool closing = block.size() == Block && std::all_of(block.begin(), block.end(), [](u8 b) { return b == 0xFF; });
        if (closing) {
            // The reverse search stops at the last byte that is not 0xFF, and base() points just
            // behind it. For a held block ending in 12 34 FF FF, everything up to and including 34
            // is kept. If the closing block follows the sync block directly, held is empty and
            // adds nothing.
            const auto last = std::find_if(held.rbegin(), held.rend(), [](u8 b) { return b != 0xFF; });
            data.insert(data.end(), held.begin(), last.base());
            data.insert(data.end(), 255, 0xFF);
            return data;
        }
        // Another ordinary block has come, so the held one was not the last and goes out whole,
        // with any 0xFF at its end.
        data.insert(data.end(), held.begin(), held.end());
        held = block;
    }
    // The source ended without a sync pair or without a closing block. Data gathered so far are
    // dropped, as an image without its end must not be used.
    return {};
}

// Prepares an audio codec image into `prepared`: -1 when written, else the
// result to give (1 source unreadable or not cut, 0 not creatable, 6 short
// write).
int Prepare(const char* sourcePath, const std::string& prepared, bool fpga)
{
    const SourcePayload source = ReadSource(sourcePath);
    if (!source.ok)
        return 1;
    std::vector<u8> data;
    if (fpga) {
        data = CutFpga(source.payload);
        if (data.empty()) {
            // An image left from an earlier run must not stay under the prepared name when the new
            // source cannot be cut.
            std::remove(prepared.c_str());
            return 1;
        }
    } else {
        data = source.payload;
    }
    return WritePrepared(prepared, PreparedImage(source, data, fpga));
}

// The prepared image is named like its source without the last character: "codec.bin_" gives
// "codec.bin". Both lie in the same directory.
std::string PreparedName(const char* path)
{
    std::string name(path);
    if (!name.empty())
        name.pop_back();
    return name;
}

// The board-side name into the transfer's fixed field: its first 128 bytes,
// the rest of the field zero (a name of 128 bytes fills it, with no end mark).
void PutName(BRZ_TOOLBOX_DATA_TRANSFER& t, const char* name)
{
    // Clearing first also covers a null name, which goes to the board as 128 zero bytes.
    std::memset(t.name, 0, sizeof t.name);
    if (name != nullptr)
        std::memcpy(t.name, name, strnlen(name, sizeof t.name));
}

} // namespace

// Moves one block in either direction: the data go through the transfer area of the window, the
// request and the answer through the mailbox. For an upload, t->length is the room in t->data on
// entry and the number of bytes received on return, so a caller has to set it again before each
// call.
int CBrzToolBox::TransferDataPacket(BRZ_TOOLBOX_DATA_TRANSFER* t)
{
    if (t == nullptr)
        return 1;
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 4;
    volatile u8* area = m_window + TransferAreaOffset;
    const bool download = t->direction != 0;
    if (download && t->length > TransferAreaSize)
        return 1;
    u32 checksum = 0;
    if (download) {
        // The first data block starts the whole-file sums again. The closing block also has offset
        // 0, but its length of 0 keeps it from wiping the sums it is about to send.
        if (t->offset == 0 && t->length != 0) {
            s_fileSum = 0;
            s_fileCount = 0;
        }
        if (t->length != 0 && t->data == nullptr)
            return 1;
        // Summed once, before the attempts, so posting a block again does not count its bytes
        // twice.
        const u32 sum = ToolboxBytes::ByteSum(t->data, t->length);
        s_fileSum += sum;
        s_fileCount += t->length;
        // Two blocks with byte sums 300 and 500 are sent with checksums 470 and 670. The closing
        // block then carries 800, the plain sum over the file.
        checksum = t->length != 0 ? ChecksumSeed + sum : s_fileSum;
    }
    int result = 4;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // The block and the request go in once no earlier post may still
        // read or fill them.
        result = MapStatus(ExecuteUCodeCommand(TransferCommand, TransferTimeoutMs, [&] {
            // When the caller's buffer is the transfer area itself, the bytes are already in place
            // and the copy is left out.
            if (download && t->length != 0 && t->data != const_cast<u8*>(area))
                QRV::Ucode::Api::CopyBytes(area, t->data, t->length);
            ToolboxBytes::PutLe32(mailbox + 4, t->fileType);
            ToolboxBytes::PutLe32(mailbox + 8, t->offset);
            ToolboxBytes::PutLe32(mailbox + 12, t->length);
            ToolboxBytes::PutLe32(mailbox + 16, download ? 1 : 0);
            ToolboxBytes::PutLe32(mailbox + 20, checksum);
            ToolboxBytes::PutLe32(mailbox + 24, TransferAreaOffset);
            ToolboxBytes::PutLe32(mailbox + 28, TransferAreaSize);
            QRV::Ucode::Api::CopyBytes(mailbox + 32, t->name, sizeof t->name);
            // These fields are filled for a download only. In an upload's answer the board uses
            // bytes 160 to 164 for its last-block mark and total.
            if (download) {
                ToolboxBytes::PutLe32(mailbox + 160, t->parameter);
                // Data blocks carry the announced total, the closing block the count of bytes
                // really sent.
                ToolboxBytes::PutLe32(mailbox + 164, t->length != 0 ? t->announcedTotal : s_fileCount);
                mailbox[168] = t->extra;
            }
        }));
        if (result != 3 && result != 4)
            break;
    }
    if (download || result != 0)
        return result;
    t->lastBlock = mailbox[160];
    t->boardTotal = ToolboxBytes::GetLe32(mailbox + 161);
    // The caller's room is saved before t->length is overwritten with the board's figure, as the
    // check below needs both.
    const u32 room = t->length;
    t->length = ToolboxBytes::GetLe32(mailbox + 12);
    // The board states the length: never more than the area or the room.
    if (t->data == nullptr || t->length > TransferAreaSize || t->length > room)
        return 1;
    QRV::Ucode::Api::CopyBytes(t->data, area, t->length);
    // The received bytes are summed from the caller's copy, not from the area, so the check covers
    // the copying as well. A difference gives 3.
    return ChecksumSeed + ToolboxBytes::ByteSum(t->data, t->length) == ToolboxBytes::GetLe32(mailbox + 20) ? 0 : 3;
}

// Sends the payload in blocks of at most the buffer size and then a closing block of length 0,
// which carries the sum and count of the whole file. An empty payload sends the closing block
// alone. The first block that fails ends the download without a closing block.
int CBrzToolBox::GenericFileDownload(FILE* file, u32 type, u32 parameter, u32 announcedTotal, const char* name,
                                     ProgressCallback progress)
{
    u32 payload = 0;
    if (SkipQrvTag(file, &payload) != 0)
        return 1;
    std::lock_guard<std::mutex> guard(s_downloadLock);
    // Every file starts its sums afresh: an empty one has no first block to
    // do it, and would close with the previous file's sum and count.
    s_fileSum = 0;
    s_fileCount = 0;
    BRZ_TOOLBOX_DATA_TRANSFER t{};
    t.fileType = type;
    t.direction = 1;
    t.parameter = parameter;
    // Zero means the caller has no total of its own, and the payload size is announced.
    t.announcedTotal = announcedTotal != 0 ? announcedTotal : payload;
    PutName(t, name);
    t.data = m_buffer;
    for (u32 sent = 0; sent < payload;) {
        // A payload of 70000 bytes and a buffer of 32768 would give blocks of 32768, 32768 and
        // 4464 bytes.
        const u32 want = std::min(payload - sent, m_bufferSize);
        const u32 got = static_cast<u32>(std::fread(m_buffer, 1, want, file));
        // The file ended before the announced payload did. Going on would repeat this read without
        // end.
        if (got == 0)
            return 2;
        // Offsets count from the start of the payload, not of the file, so a tag in front does not
        // shift them.
        t.offset = sent;
        t.length = got;
        const int result = TransferDataPacket(&t);
        if (result != 0)
            return result;
        // Advances by what was really read, so a short read only makes for a smaller block.
        sent += got;
        if (progress != nullptr)
            progress(sent, payload);
    }
    t.offset = 0;
    t.length = 0;
    t.data = nullptr;
    return TransferDataPacket(&t);
}

// Asks for one block after another until the board marks the last one or its stated total is
// reached, and writes each to the file as it comes. After an error the blocks already written stay
// in the file.
int CBrzToolBox::GenericFileUpload(FILE* file, u32 type, const char* name, ProgressCallback progress)
{
    if (file == nullptr)
        return 1;
    BRZ_TOOLBOX_DATA_TRANSFER t{};
    t.fileType = type;
    t.direction = 0;
    PutName(t, name);
    u32 offset = 0;
    u32 total = 0;
    for (;;) {
        t.offset = offset;
        // Set anew in each round, because the call replaces it with the length received. A short
        // block would otherwise shrink the room for the next.
        t.length = m_bufferSize;
        t.data = m_buffer;
        const int result = TransferDataPacket(&t);
        if (result != 0)
            return result;
        // The first total that is not zero is kept for the whole upload; later ones are ignored.
        if (total == 0 && t.boardTotal != 0)
            total = t.boardTotal;
        if (t.length != 0 && std::fwrite(m_buffer, 1, t.length, file) != t.length)
            return 2;
        // Reports the offset at which this block began: a total of 5000 in blocks of 2000 reports
        // 0, 2000 and 4000.
        if (total != 0 && progress != nullptr)
            progress(offset, total);
        offset += t.length;
        // Tested before the check for an empty block, so an empty block marked as the last one
        // still ends in success.
        if (t.lastBlock != 0 || (total != 0 && offset >= total))
            return 0;
        // A board that hands out nothing and never ends would be asked forever.
        if (t.length == 0)
            return 1;
    }
}

// ------------------------------------------------------------ wrappers

int CBrzToolBox::RaidDownloadCode(FILE* file, ProgressCallback progress)
{
    // Starts as a failure so that the loop runs at least once. Each round is a complete download
    // from the first block with fresh sums, and the result of the last round is returned.
    int result = 1;
    for (int attempt = 0; attempt < RaidAttempts && result != 0; ++attempt)
        result = GenericFileDownload(file, 0, 0, 0, nullptr, progress);
    return result;
}

int CBrzToolBox::RaidDownloadCode(const char* path, ProgressCallback progress)
{
    // The file is opened once and stays open over all attempts.
    return WithFile(path, "rb", [&](FILE* f) { return RaidDownloadCode(f, progress); });
}

int CBrzToolBox::RaidDownloadFpga(FILE* file, ProgressCallback progress)
{
    int result = 1;
    for (int attempt = 0; attempt < RaidAttempts && result != 0; ++attempt)
        result = GenericFileDownload(file, 1, 0, 0, nullptr, progress);
    return result;
}

int CBrzToolBox::RaidDownloadFpga(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return RaidDownloadFpga(f, progress); });
}

int CBrzToolBox::RaidDownloadDevice(FILE* file, ProgressCallback progress)
{
    // Sent once, without the repeats that the RAID code and FPGA downloads have.
    return GenericFileDownload(file, 2, 0, 0, nullptr, progress);
}

int CBrzToolBox::RaidDownloadDevice(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return RaidDownloadDevice(f, progress); });
}

int CBrzToolBox::RaidUploadLog(FILE* file, ProgressCallback progress)
{
    return GenericFileUpload(file, 3, nullptr, progress);
}

int CBrzToolBox::RaidUploadLog(const char* path, ProgressCallback progress)
{
    // Reported before the file is opened, so the caller sees this call even when the open then
    // fails.
    if (progress != nullptr)
        progress(0, 100);
    return WithFile(path, "wb", [&](FILE* f) { return RaidUploadLog(f, progress); });
}

int CBrzToolBox::VCodecDownloadGV4UpdatePackage(FILE* file, u32 parameter, ProgressCallback progress, u32* status)
{
    const int result = GenericFileDownload(file, 10, parameter, 0, nullptr, progress);
    // The status is optional. It reads 0 after a success, and only a failed download asks the
    // board for its last command status.
    if (status != nullptr) {
        *status = 0;
        if (result != 0)
            VCodecGetLastCommandStatus(status, 1);
    }
    return result;
}

int CBrzToolBox::VCodecDownloadGV4UpdatePackage(const char* path, u32 parameter, ProgressCallback progress,
                                                u32* status)
{
    // The status is written by the inner call, so it stays untouched when the file cannot be
    // opened.
    return WithFile(path, "rb", [&](FILE* f) { return VCodecDownloadGV4UpdatePackage(f, parameter, progress, status); });
}

int CBrzToolBox::VP4ZDownloadUpdatePackage(FILE* file, ProgressCallback progress, u32* status)
{
    const int result = GenericFileDownload(file, 11, 0, 0, nullptr, progress);
    if (status != nullptr) {
        *status = 0;
        if (result != 0) {
            // This package reports its status in the last of eight values, so all eight are
            // fetched to get at it.
            u32 values[8] = {};
            VCodecGetLastCommandStatus(values, 8);
            *status = values[7];
        }
    }
    return result;
}

int CBrzToolBox::VP4ZDownloadUpdatePackage(const char* path, ProgressCallback progress, u32* status)
{
    return WithFile(path, "rb", [&](FILE* f) { return VP4ZDownloadUpdatePackage(f, progress, status); });
}

int CBrzToolBox::ACodecDownloadBootstrap(FILE* file, ProgressCallback progress)
{
    return GenericFileDownload(file, 13, 0, 0, nullptr, progress);
}

int CBrzToolBox::ACodecDownloadBootstrap(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return ACodecDownloadBootstrap(f, progress); });
}

int CBrzToolBox::ACodecDownloadFpga(FILE* file, ProgressCallback progress)
{
    u32 payload = 0;
    if (SkipQrvTag(file, &payload) != 0)
        return 1;
    // The image announces its payload less 3 bytes: a shorter one is no image.
    if (payload < 3)
        return 1;
    // Goes back to the start, as GenericFileDownload looks for the tag itself. With a payload of
    // 1000 bytes the data blocks announce 997, while the closing block still carries the 1000
    // bytes sent.
    std::fseek(file, 0, SEEK_SET);
    return GenericFileDownload(file, 14, 0, payload - 3, nullptr, progress);
}

int CBrzToolBox::ACodecDownloadFpga(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return ACodecDownloadFpga(f, progress); });
}

int CBrzToolBox::ACodecDownloadCode(FILE* file, ProgressCallback progress)
{
    return GenericFileDownload(file, 15, 0, 0, nullptr, progress);
}

int CBrzToolBox::ACodecDownloadCode(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return ACodecDownloadCode(f, progress); });
}

int CBrzToolBox::ACodecDownloadNF3Fpga(FILE* file, ProgressCallback progress)
{
    // Sends the file as it is. The overload that takes a path builds the prepared image first and
    // then passes it here.
    return GenericFileDownload(file, 16, 0, 0, nullptr, progress);
}

int CBrzToolBox::ACodecDownloadNF3Code(FILE* file, ProgressCallback progress)
{
    return GenericFileDownload(file, 17, 0, 0, nullptr, progress);
}

int CBrzToolBox::PrepareNF3Code(const char* source, const char* prepared)
{
    // Success is -1 here, not 0 as in the downloads.
    return Prepare(source, prepared, false);
}

int CBrzToolBox::PrepareNF3Fpga(const char* source, const char* prepared)
{
    return Prepare(source, prepared, true);
}

int CBrzToolBox::ACodecDownloadNF3Code(const char* path, ProgressCallback progress)
{
    if (path == nullptr)
        return 0;
    const std::string prepared = PreparedName(path);
    // The image is complete under its final name before it is opened below, and it stays on the
    // disk after the download.
    const int made = Prepare(path, prepared, false);
    if (made != -1)
        return made;
    FILE* file = std::fopen(prepared.c_str(), "rbe");
    if (file == nullptr)
        return 0;
    const int result = ACodecDownloadNF3Code(file, progress);
    std::fclose(file);
    return result;
}

int CBrzToolBox::ACodecDownloadNF3Fpga(const char* path, ProgressCallback progress)
{
    if (path == nullptr)
        return 1;
    const std::string prepared = PreparedName(path);
    // A source that cannot be cut ends here with 1, before anything is sent to the board.
    const int made = Prepare(path, prepared, true);
    if (made != -1)
        return made;
    FILE* file = std::fopen(prepared.c_str(), "rbe");
    if (file == nullptr)
        return 0;
    const int result = ACodecDownloadNF3Fpga(file, progress);
    std::fclose(file);
    return result;
}

int CBrzToolBox::GbeDownloadCode(FILE* file, ProgressCallback progress)
{
    return GenericFileDownload(file, 20, 0, 0, nullptr, progress);
}

int CBrzToolBox::GbeDownloadCode(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return GbeDownloadCode(f, progress); });
}

int CBrzToolBox::GbeDownloadFpga(FILE* file, ProgressCallback progress)
{
    return GenericFileDownload(file, 21, 0, 0, nullptr, progress);
}

int CBrzToolBox::GbeDownloadFpga(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return GbeDownloadFpga(f, progress); });
}

int CBrzToolBox::ZgnLogUpload(FILE* file, ProgressCallback progress)
{
    return GenericFileUpload(file, 24, nullptr, progress);
}

int CBrzToolBox::ZgnLogUpload(const char* path, ProgressCallback progress)
{
    if (progress != nullptr)
        progress(0, 100);
    return WithFile(path, "wb", [&](FILE* f) { return ZgnLogUpload(f, progress); });
}

int CBrzToolBox::UCodeDownloadFile(const char* localPath, const char* boardName, ProgressCallback progress)
{
    // A null local path alone gives 1 as well, from WithFile. A null board name is allowed and is
    // sent as an empty name field.
    if (localPath == nullptr && boardName == nullptr)
        return 1;
    return WithFile(localPath, "rb",
                    [&](FILE* f) { return GenericFileDownload(f, 25, 0, 0, boardName, progress); });
}

// The board name comes first here, the local path first in UCodeDownloadFile. Both are plain
// strings, so swapped arguments would compile. Both methods use file type 25, and the direction
// alone tells them apart.
int CBrzToolBox::UCodeUploadFile(const char* boardName, const char* localPath, ProgressCallback progress)
{
    if (localPath == nullptr && boardName == nullptr)
        return 1;
    if (progress != nullptr)
        progress(0, 100);
    // Opening for writing empties an existing local file before the board is asked for the first
    // block.
    return WithFile(localPath, "wb", [&](FILE* f) { return GenericFileUpload(f, 25, boardName, progress); });
}

int CBrzToolBox::SwitchDownloadFile(FILE* file, u32 parameter, ProgressCallback progress)
{
    if (file != nullptr) {
        u32 payload = 0;
        SkipQrvTag(file, &payload);
        // Eight bits are enough because the sum wraps at 256 and may be built up block by block.
        u8 sum = 0;
        for (u32 done = 0; done < payload;) {
            const u32 got = static_cast<u32>(std::fread(m_buffer, 1, std::min(payload - done, m_bufferSize), file));
            if (got == 0)
                break;
            sum = static_cast<u8>(sum + ToolboxBytes::ByteSum(m_buffer, got));
            done += got;
        }
        // The byte sum goes into bits 24 to 31: parameter 1 with sum 0xF0 gives 0xF0000001. The
        // callers' values 1 and 911 leave those bits free.
        parameter |= static_cast<u32>(sum) << 24;
    }
    return GenericFileDownload(file, 26, parameter, 0, nullptr, progress);
}

int CBrzToolBox::SwitchDownloadUCode(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return SwitchDownloadFile(f, 1, progress); });
}

int CBrzToolBox::SwitchDownloadBootloader(const char* path, ProgressCallback progress)
{
    return WithFile(path, "rb", [&](FILE* f) { return SwitchDownloadFile(f, 911, progress); });
}
