#pragma once
// Client of the maintenance service that every embedded board runs on UDP port
// 1979: versions, date and time, soft reset, file pushes in numbered chunks,
// running files and scripts on the board, and fetching files and archives over
// a TCP side channel whose port the board names.
#include <QRV/Generic/Memory/SgList.h>
#include <QRV/SockApi/Facades.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZUQ {

// The global-information exchange carries a tag and two magic words that the
// board repeats; the board's service uses the same values.
inline constexpr unsigned char GlobalInfoTag[4] = {'Q', 'G', 'I', 'F'};
inline constexpr std::uint32_t GlobalInfoMagic = 0x5A17C0DEu;
inline constexpr std::uint32_t GlobalInfoSecondMagic = 0xB0A4D1E5u;

inline constexpr unsigned MaintenancePort = 1979;
inline constexpr unsigned ReplyBufferSize = 1024;
inline constexpr unsigned ChunkSize = 1280;
inline constexpr unsigned UpdaterHeaderSize = 1024;
inline constexpr unsigned FileTagSize = 128;
inline constexpr unsigned SideChannelBlock = 524288;
inline constexpr unsigned SideChannelReceiveBuffer = 1048576;

// Commands and file sub-commands of the maintenance protocol.
enum Command : std::uint8_t {
    CmdComponentsVersion = 0x01,
    CmdGlobalInfo = 0x0A,
    CmdSoftReset = 0x0B,
    CmdFile = 0x0F,
    CmdModuleVersion = 0x12,
    CmdGetArchive = 0x13,
    CmdSetDateAndTime = 0x15,
};
enum FileSubCommand : std::uint8_t {
    FileChunk = 0,
    FileFinalize = 1,
    FileExecuteNoFlag = 2,
    FileExecute = 3,
    FileRootfsVersion = 8,
    FilePackageVersion = 9,
};
enum ChunkFlags : std::uint8_t { ChunkFirst = 1, ChunkLast = 2 };
enum UpdaterKind : std::uint32_t { KindPlainFile = 1, KindRunOnFinalize = 9 };

struct GlobalInfo {
    std::string text; // 63 bytes as the board sent them, or empty
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::uint64_t value3 = 0;
    std::uint32_t value4 = 0;
    std::uint32_t value5 = 0;
};

// Reading of one reply datagram, kept apart from the socket so that it can be
// checked on any bytes.
namespace Reply {
// 0 on status 0 (data part to `data` when given), the board's error byte on a
// non-zero status with a second byte, else -1. `keepSocket` tells whether the
// reply leaves the socket open.
int Status(const std::uint8_t* reply, std::size_t size, std::vector<std::uint8_t>* data, bool& keepSocket);
// The text of a status-0 reply of at least 3 bytes without its status byte and
// its last two bytes; else empty. A 3-byte reply keeps the socket.
std::string Text(const std::uint8_t* reply, std::size_t size, bool& keepSocket);
// The side channel's port of a get-archive reply, or -1.
int ArchivePort(const std::uint8_t* reply, std::size_t size);
// The global information, empty on any mismatch of tag or magic words.
GlobalInfo Global(const std::uint8_t* reply, std::size_t size, const unsigned char (&tag)[4], std::uint32_t magic);
} // namespace Reply

// The 1,024-byte header sent ahead of a file that installs at a board path.
std::vector<std::uint8_t> MakeUpdaterHeader(std::uint32_t kind, const std::string& md5Hex, const std::string& remotePath);

class UdpClient {
public:
    using Progress = std::function<void(unsigned, unsigned)>;

    class AdditionalData {
    public:
        const std::uint8_t* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
        std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_bytes.size()); }
        std::vector<std::uint8_t>& Bytes() { return m_bytes; }

    private:
        std::vector<std::uint8_t> m_bytes;
    };

    // The endpoint "udp://host:port" must fit in 32 characters (std::length_error).
    UdpClient(const std::string& host, int port);
    virtual ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    unsigned GetTimeout() const { return m_timeout; }
    void SetTimeout(unsigned ms) { m_timeout = ms; }

    int Send(const QRV::Generic::Memory::ISgList& request);
    int SendAndGetStatus(const QRV::Generic::Memory::ISgList& request, unsigned timeout, AdditionalData& data);
    int SendAndGetStatus(const QRV::Generic::Memory::ISgList& request, unsigned timeout);
    int SendAndGetStatus(const void* request, unsigned size, unsigned timeout, unsigned char* out, unsigned outSize);
    std::string SendAndGetString(const QRV::Generic::Memory::ISgList& request, unsigned timeout);
    std::string SendAndGetString(const void* request, unsigned size, unsigned timeout);
    // Discards datagrams still queued, until 100 ms pass without one.
    void ResyncConnection();

    int SetDateAndTime(const std::string& text);
    int SetCurrentDateAndTime();
    bool SoftReset(unsigned timeout);
    bool SoftReset() { return SoftReset(m_timeout); }
    std::string GetComponentsVersion();
    std::string GetVersionOfUpdateBoard(unsigned char selector, unsigned timeout);
    std::string GetRootfsVersion(unsigned timeout) { return GetVersionOfUpdateBoard(FileRootfsVersion, timeout); }
    std::string GetRootfsVersion() { return GetRootfsVersion(m_timeout); }
    std::string GetPackageVersion(unsigned timeout) { return GetVersionOfUpdateBoard(FilePackageVersion, timeout); }
    std::string GetPackageVersion() { return GetPackageVersion(m_timeout); }
    bool GetPackageVersionIds(unsigned& a, unsigned& b, unsigned& c, unsigned& d, unsigned& day, unsigned& month,
                              unsigned& year, unsigned timeout);
    bool GetPackageVersionIds(unsigned& a, unsigned& b, unsigned& c, unsigned& d, unsigned& day, unsigned& month,
                              unsigned& year)
    {
        return GetPackageVersionIds(a, b, c, d, day, month, year, m_timeout);
    }
    std::string GetModuleVersion(unsigned char selector, unsigned timeout);
    std::string GetRawModuleVersionSoftware() { return GetModuleVersion(0, m_timeout); }
    std::string GetRawModuleVersionHardware() { return GetModuleVersion(1, m_timeout); }
    std::vector<std::string> GetModuleVersionSoftware();
    std::vector<std::string> GetModuleVersionHardware();
    GlobalInfo GetGlobalInfo();
    bool Ping(unsigned timeout);
    bool Ping() { return Ping(2000); }

    int UpdatePackagePacket(const unsigned char* data, unsigned length, unsigned offset, bool first, bool last,
                            unsigned timeout);
    int FinalizeDownload(unsigned timeout);
    int InstallPackage(unsigned timeout) { return FinalizeDownload(timeout); }
    int InstallPackage() { return InstallPackage(120000); }
    int ExecuteFile(const std::string& path, bool flag = true);
    int DownloadPackage(const std::string& localPath, Progress progress);
    int DownloadFile(const std::string& localPath, const std::string& remotePath, Progress progress, bool execute);
    int DownloadFile(const std::string& localPath, const std::string& remotePath, Progress progress)
    {
        return DownloadFile(localPath, remotePath, std::move(progress), false);
    }
    int ExecuteScript(const std::string& text);

    int GetTar(const std::string& localPath, const std::string& remotePath, unsigned char mode, Progress progress);
    int GetFile(const std::string& local, const std::string& remote, Progress progress)
    {
        return GetTar(local, remote, 0, std::move(progress));
    }
    int GetTar(const std::string& local, const std::string& remote, Progress progress)
    {
        return GetTar(local, remote, 1, std::move(progress));
    }
    int GetTarGz(const std::string& local, const std::string& remote, Progress progress)
    {
        return GetTar(local, remote, 2, std::move(progress));
    }
    int GetDmesg(const std::string& localPath, Progress progress);
    int GetTarFromTcp(const std::string& localPath, unsigned short port, Progress progress);

    // The folder and its parents; 0 on success.
    static int CreateDirectory(const std::string& dir);
    // The directory part of the path, as dirname gives it.
    static std::string GetDirectory(const std::string& path);

private:
    // Sends and reads one datagram; false (socket closed) when nothing usable came.
    bool Exchange(const QRV::Generic::Memory::ISgList& request, unsigned timeout, std::vector<std::uint8_t>& reply);
    int Status(const QRV::Generic::Memory::ISgList& request, unsigned timeout, std::vector<std::uint8_t>* data);
    std::string Text(const QRV::Generic::Memory::ISgList& request, unsigned timeout);
    int GenericDownloadFile(const std::string& localPath, const std::vector<std::uint8_t>* header, const Progress& progress);
    int InternalGenericDownloadFile(const std::string& localPath, const std::vector<std::uint8_t>* header,
                                    const Progress& progress);
    int SendPacket(const unsigned char* data, unsigned length, unsigned offset, bool first, bool last);

    QRV::SockApi::Client m_client;
    unsigned m_timeout = 5000;
    std::string m_host;
};

} // namespace ZUQ
