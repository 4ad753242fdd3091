// The toolbox's boot downloads through the mailbox: FPGA images, the
// microcode and its start, the update package, the boot parameters, and the
// controller board's CDL FPGA through its management registers.
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"
#include "KJ4CDLFPGADatasFeeder.h"

#include <DeviceClock.h>
#include <KJ4Management.h>

#include <QRV/Generic/StringHelpers.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using u8 = CBrzToolBox::u8;
using u16 = CBrzToolBox::u16;
using u32 = CBrzToolBox::u32;
using Registers = QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4Registers<
    QRV::WZ::Hardware::KJ4Helpers::KJ4Management::IOBus::KJ4Management>;

constexpr u32 Packet = 512;
constexpr u32 BrzxImageSize = 987868;
constexpr u32 UpdateChunk = 128;
constexpr u32 BootParamsAddress = 0x80200000;
constexpr char BoardBootParams[] = "/tmp/ucode_boot_params.txt";

long FileLength(FILE* file)
{
    // The caller's position is put back, so measuring does not disturb later reads. A length that
    // cannot be told counts as 0.
    const long at = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return length < 0 ? 0 : length;
}

bool Tagged(const u8* head, size_t got)
{
    // A short read is not a header, so a file under 128 bytes counts as untagged. When this is
    // true the file already stands at the payload; when false the caller must seek back to 0.
    return got == 128 && std::memcmp(head, "QRV TAG ", 8) == 0;
}

} // namespace

// Sends up to 512 bytes of an image. Length 0 succeeds without posting anything; a longer packet
// or null data gives -2.
int CBrzToolBox::DownloadFPGAPacket(DOWNLOAD_FLEX_PARAMS* packet, const u8* data)
{
    if (packet == nullptr || packet->length == 0)
        return 0;
    // The packet area holds 512 bytes of data.
    if (packet->length > Packet || data == nullptr || m_window == nullptr)
        return -2;
    // The sum is stored in the caller's packet, which is why the packet is not const.
    packet->byteSum = ToolboxBytes::ByteSum(data, packet->length);
    return static_cast<int>(ExecuteUCodeCommand(94, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutLe16(m_window + 4, packet->fpgaKind);
        ToolboxBytes::PutLe16(m_window + 6, packet->firstPacket);
        ToolboxBytes::PutLe32(m_window + 8, packet->length);
        ToolboxBytes::PutLe32(m_window + 12, packet->byteSum);
        ToolboxBytes::PutLe32(m_window + 16, packet->imageSize);
        QRV::Ucode::Api::CopyBytes(m_window + 32, data, packet->length);
    }));
}

int CBrzToolBox::DownloadFPGA(SBrzFpgaDownloadInfos* infos, ProgressCallback progress)
{
    if (progress == nullptr)
        progress = &DummyProgressionCallBack;
    progress(0, 100);
    if (infos == nullptr)
        return -1;
    // One byte longer than the field and zero filled, so a path that fills the field completely is
    // still terminated.
    char path[sizeof infos->path + 1] = {};
    std::memcpy(path, infos->path, sizeof infos->path);
    FILE* file = std::fopen(path, "rbe");
    if (file == nullptr)
        return -1;
    const long length = FileLength(file);
    // Rounded down: 1300 bytes give 2 blocks but are sent as 3 packets, so a progress handler must
    // accept a step above the total.
    u32 blocks = static_cast<u32>(length / Packet);
    progress(0, blocks);
    u8 data[Packet];
    const size_t head = std::fread(data, 1, 128, file);
    if (Tagged(data, head))
        blocks = static_cast<u32>((length - 128) / Packet);
    else
        std::fseek(file, 0, SEEK_SET);
    DOWNLOAD_FLEX_PARAMS packet{};
    packet.fpgaKind = infos->kind;
    packet.imageSize = infos->imageSize;
    for (u32 n = 1;; ++n) {
        const u32 got = static_cast<u32>(std::fread(data, 1, Packet, file));
        if (got == 0)
            break;
        progress(n, blocks);
        // Marks the start of an image; the later packets carry 0.
        packet.firstPacket = n == 1 ? 1 : 0;
        packet.length = got;
        const int status = DownloadFPGAPacket(&packet, data);
        if (status != 0) {
            std::fclose(file);
            return status;
        }
    }
    std::fclose(file);
    Qrv::Device::Clock().SleepMs(1);
    // After the image comes one packet of 512 zero bytes, not marked as first, and its status is
    // the result of the whole download. A packet that fails earlier returns at once and skips it.
    std::memset(data, 0, sizeof data);
    packet.firstPacket = 0;
    packet.length = Packet;
    return DownloadFPGAPacket(&packet, data);
}

namespace {

// The image description of a path; false when the path does not fit.
bool Describe(SBrzFpgaDownloadInfos& infos, const char* path, u8 kind, u32 size)
{
    // A path as long as the field is refused because the terminator would not fit.
    if (path == nullptr || std::strlen(path) >= sizeof infos.path)
        return false;
    std::memset(&infos, 0, sizeof infos);
    std::strcpy(infos.path, path);
    infos.kind = kind;
    infos.imageSize = size;
    return true;
}

// The file's length, or -1 when it cannot be opened.
long MeasuredLength(const char* path)
{
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr)
        return -1;
    const long length = FileLength(file);
    std::fclose(file);
    return length;
}

} // namespace

int CBrzToolBox::DownloadBrzxFPGA(const char* path, ProgressCallback progress)
{
    SBrzFpgaDownloadInfos infos;
    // infos is filled only when Describe succeeds, so DownloadFPGA must not be reached otherwise.
    return Describe(infos, path, 0, BrzxImageSize) ? DownloadFPGA(&infos, progress) : -1;
}

int CBrzToolBox::DownloadKJ3FPGA(const char* path, ProgressCallback progress)
{
    const long length = MeasuredLength(path);
    SBrzFpgaDownloadInfos infos;
    // The length test comes first: -1 would turn into a huge unsigned image size.
    if (length < 0 || !Describe(infos, path, 0, static_cast<u32>(length)))
        return -1;
    return DownloadFPGA(&infos, progress);
}

int CBrzToolBox::DownloadKJ3CDLFPGA(const char* path, ProgressCallback progress)
{
    const long length = MeasuredLength(path);
    SBrzFpgaDownloadInfos infos;
    // Kind 1 instead of 0 is what sets this apart from DownloadKJ3FPGA.
    if (length < 0 || !Describe(infos, path, 1, static_cast<u32>(length)))
        return -1;
    return DownloadFPGA(&infos, progress);
}

int CBrzToolBox::DownloadKJ4CDLFPGA(const char* path, ProgressCallback progress)
{
    if (progress != nullptr)
        progress(0, 100);
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr)
        return -1;
    u8 head[128];
    const size_t got = std::fread(head, 1, sizeof head, file);
    if (!Tagged(head, got))
        std::fseek(file, 0, SEEK_SET);
    // Built after the header has been skipped, since it takes over the file at its current
    // position. The file must stay open until the feeder is empty.
    KJ4CDLFPGADatasFeeder feeder(file, progress);
    // The configuration pulse: at least 500 ns low, then 230 us before data.
    Registers::write(17, 0);
    Registers::write(17, 1);
    // A whole millisecond, which covers the 230 us.
    Qrv::Device::Clock().SleepMs(1);
    while (!feeder.Empty())
        Registers::write(16, feeder.Pop());
    // Register 16 takes the data when written and gives the result when read: bit 0 set means the
    // configuration succeeded.
    const bool done = (Registers::read(16) & 1) != 0;
    std::fclose(file);
    return done ? 0 : -1;
}

// Sends up to 512 bytes of microcode, or with length 0 the request to start it, for which data may
// be null. The start gets 30 seconds instead of 5.
int CBrzToolBox::DownloadUCodePacket(const u8* data, u32 length, int first)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    if (length == 0) {
        return static_cast<int>(ExecuteUCodeCommand(91, 30000, [&] {
            m_window[2] = 0;
            ToolboxBytes::PutLe32(m_window + 4, 0);
            ToolboxBytes::PutLe32(m_window + 8, 0);
        }));
    }
    if (length > Packet || data == nullptr)
        return -2;
    return static_cast<int>(ExecuteUCodeCommand(91, 5000, [&] {
        m_window[2] = first != 0 ? 1 : 0;
        ToolboxBytes::PutLe32(m_window + 4, length);
        ToolboxBytes::PutLe32(m_window + 8, ToolboxBytes::ByteSum(data, length));
        QRV::Ucode::Api::CopyBytes(m_window + 16, data, length);
    }));
}

int CBrzToolBox::DownloadUCode(const char* path, ProgressCallback progress)
{
    if (progress == nullptr)
        progress = &DummyProgressionCallBack;
    progress(0, 100);
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr)
        return -1;
    const u32 blocks = static_cast<u32>(FileLength(file) / Packet);
    progress(0, blocks);
    u8 data[Packet];
    const size_t head = std::fread(data, 1, 128, file);
    if (!Tagged(data, head))
        std::fseek(file, 0, SEEK_SET);
    int status = 0;
    for (u32 n = 1; status == 0; ++n) {
        // Stopping at 0 bytes is essential: passed on, a length of 0 would be the start request.
        // An empty file therefore returns 0 without posting anything.
        const u32 got = static_cast<u32>(std::fread(data, 1, Packet, file));
        if (got == 0)
            break;
        progress(n, blocks);
        status = DownloadUCodePacket(data, got, n == 1 ? 1 : 0);
    }
    std::fclose(file);
    return status;
}

int CBrzToolBox::StartOnBoardUCode(int useDownloaded)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(ExecuteUCodeCommand(91, 30000, [&] {
        // With 0 this is the same post as DownloadUCodePacket with length 0; 0x81 asks for the
        // microcode that was not downloaded.
        m_window[2] = useDownloaded != 0 ? 0 : 0x81;
        ToolboxBytes::PutLe32(m_window + 4, 0);
        ToolboxBytes::PutLe32(m_window + 8, 0);
    }));
}

int CBrzToolBox::ExecuteBrzUCode(int useDownloaded)
{
    if (m_boardType == SYS_CTL_BOARD_TYPE_2 || m_boardType == SYS_CTL_BOARD_TYPE_3 ||
        m_boardType == SYS_CTL_BOARD_TYPE_KJ4)
        return StartOnBoardUCode(useDownloaded);
    // Other board types ignore useDownloaded.
    return DownloadUCodePacket(nullptr, 0, 0);
}

int CBrzToolBox::UCodeDownloadUpdatePackage(const char* path, ProgressCallback progress)
{
    if (m_window == nullptr)
        return -1;
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr)
        return -2;
    u32 payload = 0;
    // Places the file behind the header, if it has one, and gives the total for the progress
    // calls.
    SkipQrvTag(file, &payload);
    u8 chunk[UpdateChunk];
    u32 offset = 0;
    int status = 0;
    for (;;) {
        const u32 got = static_cast<u32>(std::fread(chunk, 1, sizeof chunk, file));
        // After a failed chunk one more read takes place, but nothing further is sent.
        if (got == 0 || status != 0)
            break;
        status = static_cast<int>(ExecuteUCodeCommand(162, DefaultTimeoutMs, 0, [&] {
            m_window[6] = 3;
            // Offset 0 marks the first chunk. A payload of 300 bytes goes out as 128, 128 and 44
            // bytes at offsets 0, 128 and 256.
            m_window[7] = offset == 0 ? 1 : 0;
            ToolboxBytes::PutLe16(m_window + 8, static_cast<u16>(got));
            ToolboxBytes::PutLe16(m_window + 10, 0);
            ToolboxBytes::PutLe32(m_window + 12, offset);
            ToolboxBytes::PutLe32(m_window + 16, ToolboxBytes::ByteSum(chunk, got));
            QRV::Ucode::Api::CopyBytes(m_window + 20, chunk, got);
        }));
        if (status == 0) {
            // Advances after success only. Progress counts bytes here, not blocks as in the other
            // downloads.
            offset += got;
            if (progress != nullptr)
                progress(offset, payload);
        }
    }
    std::fclose(file);
    // A failed chunk gives -3 whatever its status was; -1 means no window and -2 no file.
    return status != 0 ? -3 : 0;
}

// Hands twelve words to the board, zeros when params is null. Types 0 and 1 get them written
// straight into memory, the others up to KJ4 as a text file, and higher types get nothing and
// return 0.
int CBrzToolBox::BootParametersWrite(const UCODE_BOOT_PARAMS* params)
{
    const UCODE_BOOT_PARAMS zeros{};
    const UCODE_BOOT_PARAMS& words = params != nullptr ? *params : zeros;
    if (m_boardType > SYS_CTL_BOARD_TYPE_KJ4)
        return 0;
    if (m_boardType == SYS_CTL_BOARD_TYPE_0 || m_boardType == SYS_CTL_BOARD_TYPE_1) {
        for (u32 i = 0; i < 12; ++i) {
            // One word every 4 bytes, the last at 0x8020002C. A failure stops here with the
            // earlier words already written.
            const int status = BS_WriteLong(BootParamsAddress + 4 * i, static_cast<u32>(words.words[i]));
            if (status != 0)
                return status;
        }
        return 0;
    }
    // A private file of the temporary folder, removed once sent.
    std::string local = QRV::Generic::RootedPath("/tmp") + "/ucbp.XXXXXX";
    // mkostemp replaces the six X in place, so local holds the real name afterwards.
    const int fd = mkostemp(local.data(), O_CLOEXEC);
    if (fd < 0)
        return 1;
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        // Without a stream the descriptor is still ours to close; once fdopen succeeds, fclose
        // closes it.
        close(fd);
        std::remove(local.c_str());
        return 1;
    }
    // Copied to long so that the arguments match %ld.
    long v[12];
    for (u32 i = 0; i < 12; ++i)
        v[i] = words.words[i];
    const bool written = std::fprintf(file, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", v[0], v[1], v[2], v[3],
                                      v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]) > 0;
    // fclose writes out the buffered text, so a full disk may show up only here. It has to run
    // even when fprintf failed, hence the separate result.
    const bool closed = std::fclose(file) == 0;
    int result = 1;
    if (written && closed)
        result = UCodeDownloadFile(local.c_str(), BoardBootParams, nullptr);
    std::remove(local.c_str());
    return result;
}
