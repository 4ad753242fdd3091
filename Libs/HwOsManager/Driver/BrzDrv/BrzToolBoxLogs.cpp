// Gathering every board's logs into the local log folder, and the other
// peer-board services of the toolbox: the link check, the date and time
// sent to the boards and the controller board's version.
#include "BrzToolBoxLogs.h"

#include "BrzToolBoxRecords.h"

#include <DeviceClock.h>
#include <Dependencies/ServerHardware.h>
#include <QRV/Generic/StringHelpers.h>
#include <ZUQ/UdpClient.h>
#include <ZgnCmdGetCapabilities.h>
#include <ZgnCmdGetVersion.h>

#include <cstdarg>
#include <cstring>
#include <string>

// Fetches logs from a server's boards over two routes and returns whether it worked. Boards with
// their own Linux are read through ZUQ::UdpClient; KJ3P, STRV and Zgn go through a local toolbox
// set to zone 1, whose microcode must answer first. GV4 asks a toolbox for the module count and
// then reads each module over UDP. ExtractLogFromHardware chooses the routes and shares out the
// progress range. This global carries the caller's progress to ProgressFunction and is set just
// before each toolbox transfer, so only one such transfer can report at a time.
ExtractionProgress GL_ProgressFunc;

// Plain function whose address the toolbox transfers are given; it forwards to whatever
// GL_ProgressFunc holds. Callers may pass no progress at all, hence the test.
void ProgressFunction(std::uint32_t done, std::uint32_t total)
{
    if (GL_ProgressFunc)
        GL_ProgressFunc(done, total);
}

namespace {

using u8 = CBrzToolBox::u8;
using u32 = CBrzToolBox::u32;

constexpr int MaintenancePort = 1979;
// Module i answers at host number 40 + i, so the range has room for 23 modules, 0 to 22.
constexpr unsigned FirstCodecHost = 40;
constexpr unsigned LastCodecHost = 62;
constexpr unsigned ResyncPauseMs = 250;
constexpr u32 ZgnTimeoutMs = 2000;

// Callers append file names straight to the result, so a directory must be passed with its
// trailing slash: "yq4/" followed by "messages".
std::string LogPath(const std::string& relative)
{
    return QRV::Generic::RootedPath(std::string(CBrzToolBox::GetBaseLogDirectory()) + relative);
}

void Report(const ExtractionProgress& progress, u32 done, u32 total)
{
    if (progress)
        progress(done, total);
}

// The four logs of a board with its own Linux, into `dir` of the log folder.
bool ExtractLinuxBoard(const char* host, const std::string& dir, const char* logsRemote, ExtractionProgress progress)
{
    ZUQ::UdpClient client(host, MaintenancePort);
    const std::string base = LogPath(dir);
    ZUQ::UdpClient::CreateDirectory(base);
    // Each result is kept and judged only at the end, so a failed transfer does not stop the ones
    // after it.
    const int messages = client.GetFile(base + "messages", "/var/log/messages", ScaleFunc<0u, 10u>(progress));
    const int dmesg = client.GetDmesg(base + "dmesg", ScaleFunc<10u, 20u>(progress));
    // `logsRemote` may name several paths separated by spaces, as ExtractLogFromYondIP does.
    const int logs = client.GetTarGz(base + "Logs.tar.gz", logsRemote, ScaleFunc<20u, 60u>(progress));
    const int dumps = client.GetTarGz(base + "Dumps.tar.gz", "/data/crash/", ScaleFunc<60u, 100u>(progress));
    Report(progress, 100, 100);
    return messages == 0 && dmesg == 0 && logs == 0 && dumps == 0;
}

// "gv4/retrieve.log": the codec walk's account, when it could be opened.
class RetrieveLog {
public:
    // The "e" in the mode is the glibc flag for close-on-exec, which keeps child processes from
    // inheriting the file. If opening fails, m_file stays null and Write does nothing, so the
    // extraction goes on without its account. The folder has to exist by now.
    explicit RetrieveLog(const std::string& path) : m_file(std::fopen(path.c_str(), "we")) {}
    ~RetrieveLog()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // The object owns its FILE*; a copy would close it a second time.
    RetrieveLog(const RetrieveLog&) = delete;
    RetrieveLog& operator=(const RetrieveLog&) = delete;
    // The attribute counts the hidden `this` as argument 1, so the format is 2 and the values
    // start at 3.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_file == nullptr)
            return;
        va_list args;
        va_start(args, format);
        std::vfprintf(m_file, format, args);
        va_end(args);
        // Flushed after each message so that the account is on file even if the walk is cut short.
        std::fflush(m_file);
    }

private:
    FILE* m_file;
};

// Up to `tries` runs of `step`, resynchronising between them; true when the
// last one gave 0.
template <typename Step>
bool Retried(ZUQ::UdpClient& client, RetrieveLog& log, const char* what, int tries, Step&& step)
{
    // With three tries and a step that fails twice, the log shows tries 1 and 2, each followed by
    // a resync and a 250 ms pause, and then the success. A single try is logged without a count.
    // After the last failure there is no resync.
    for (int attempt = 1; attempt <= tries; ++attempt) {
        const int result = step();
        if (result == 0) {
            log.Write("Retrieving %s: successful\n", what);
            return true;
        }
        if (tries == 1) {
            log.Write("Retrieving %s: failed with error %d\n", what, result);
            return false;
        }
        log.Write("Retrieving %s: failed with error %d (tries: %d)\n", what, result, attempt);
        if (attempt < tries) {
            client.ResyncConnection();
            Qrv::Device::Clock().SleepMs(ResyncPauseMs);
        }
    }
    return false;
}

// A toolbox for the microcode-side extractions: zone 1, polling with sleeps.
void UseZoneOne(CBrzToolBox& toolbox)
{
    toolbox.SetUCodeInterface(1, 1);
}

bool MicrocodeRunning(CBrzToolBox& toolbox)
{
    // Only the result counts, as a sign that the microcode answers; the version itself is dropped.
    SYSTEM_GET_VERSION_COMMAND_PARAMS version{};
    return toolbox.GetUCodeVersion(&version) == 0;
}

} // namespace

bool CBrzToolBox::ExtractLogFromHardware(ExtractProgress progress, const Qrv::Tavrolix::Hardware::ServerHardware& hardware)
{
    using Hw = Qrv::Tavrolix::Hardware::ServerHardware;
    // In each line below the extraction stands left of `&&`, so it runs even when an earlier one
    // failed. Written the other way round, the first failure would skip all later boards.
    bool result = true;
    if (hardware.GetStorage() == Hw::STRV)
        result = ExtractLogFromSTRV(ScaleFunc<0u, 20u>(progress)) && result;
    else if (hardware.GetStorage() == Hw::YQ4)
        result = ExtractLogFromYQ4(ScaleFunc<0u, 20u>(progress)) && result;
    if (hardware.GetControllerBoard() == Hw::KJ4)
        result = ExtractLogFromKJ4(ScaleFunc<20u, 40u>(progress)) && result;
    else if (hardware.GetControllerBoard() == Hw::KJ3P || hardware.GetControllerBoard() == Hw::KJ3P_S)
        result = ExtractLogFromKJ3P(ScaleFunc<20u, 40u>(progress)) && result;
    if (hardware.GetGigabitInterface() == Hw::GBE_ZGN)
        result = ExtractLogFromZgn(ScaleFunc<40u, 60u>(progress)) && result;
    if (hardware.HasMultiviewerVP4Z())
        result = ExtractLogFromVP4Z(ScaleFunc<60u, 80u>(progress)) && result;
    if (hardware.IsVideoCodecGV4())
        result = ExtractLogFromGV4(ScaleFunc<80u, 100u>(progress)) && result;
    // Has no slice of the progress range, so it is given an empty progress.
    if (hardware.YondIPConnected())
        result = ExtractLogFromYondIP({}) && result;
    Report(progress, 100, 100);
    return result;
}

bool CBrzToolBox::ExtractLogFromYQ4(ExtractProgress progress)
{
    return ExtractLinuxBoard("169.254.0.3", "yq4/", "/data/Logs/", std::move(progress));
}

bool CBrzToolBox::ExtractLogFromKJ4(ExtractProgress progress)
{
    return ExtractLinuxBoard("169.254.0.6", "kj4/", "/data/Logs/", std::move(progress));
}

bool CBrzToolBox::ExtractLogFromVP4Z(ExtractProgress progress)
{
    return ExtractLinuxBoard("169.254.0.4", "vp4z/", "/data/Logs/", std::move(progress));
}

bool CBrzToolBox::ExtractLogFromYondIP(ExtractProgress progress)
{
    return ExtractLinuxBoard("169.254.0.5", "yondip/", "/data/Logs/ /var/log/*.log", std::move(progress));
}

bool CBrzToolBox::ExtractLogFromGV4(ExtractProgress progress)
{
    const std::string dir = LogPath("gv4/");
    ZUQ::UdpClient::CreateDirectory(dir);
    // The log opens inside the folder made just above, so the two steps cannot change places.
    RetrieveLog log(dir + "retrieve.log");
    UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS infos{};
    {
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
        const int status = toolbox.GetVideoCodecModulesInfos(&infos);
        // No window answers 0 without filling the record: nothing to walk.
        if (status != 0 || toolbox.Window() == nullptr) {
            log.Write("Could not retrieve video codec module info, returned code was %d (0x%X)\n", status,
                      static_cast<unsigned>(status));
            // Failing to learn the modules is a failure of the extraction.
            return false;
        }
    }
    // Codec modules sit at 169.254.0.40 to .62.
    u32 modules = infos.moduleCount;
    // 62 - 40 + 1 = 23 addresses. If 25 modules were reported, the first 23 would be walked and
    // the excess noted in the log.
    const u32 room = LastCodecHost - FirstCodecHost + 1;
    if (modules > room) {
        log.Write("%u modules reported, only %u addresses: the others are not retrieved\n", modules, room);
        modules = room;
    }
    bool result = true;
    for (u32 i = 0; i < modules; ++i) {
        log.Write("Accessing Module %d\n", static_cast<int>(i));
        char host[32];
        std::snprintf(host, sizeof host, "169.254.0.%02u", i + FirstCodecHost);
        ZUQ::UdpClient client(host, MaintenancePort);
        // A module that misses the first ping gets one resync, a pause and a second ping before it
        // is passed over.
        if (!client.Ping(200)) {
            client.ResyncConnection();
            Qrv::Device::Clock().SleepMs(ResyncPauseMs);
            if (!client.Ping(200)) {
                log.Write("Ping failed - Retrieve aborted\n");
                continue;
            }
        }
        // All modules write into the same folder, so the module number in each file name keeps
        // them from overwriting one another.
        const std::string n = std::to_string(i);
        // The four steps each finish before the results are combined below, so a failed one does
        // not hold back the rest.
        const bool messages = Retried(client, log, "messages", 3, [&] {
            return client.GetFile(dir + "messages." + n, "/var/log/messages", ScaleFunc<0u, 25u>(progress));
        });
        const bool messages0 = Retried(client, log, "messages.0", 1, [&] {
            return client.GetFile(dir + "messages0." + n, "/var/log/messages.0", ScaleFunc<25u, 50u>(progress));
        });
        const bool dmesg = Retried(client, log, "dmesg", 3,
                                   [&] { return client.GetDmesg(dir + "dmesg." + n, ScaleFunc<50u, 75u>(progress)); });
        const bool crashes = Retried(client, log, "crashes", 3, [&] {
            return client.GetTarGz(dir + "Dumps" + n + ".tar.gz", "/data/crash/", ScaleFunc<75u, 100u>(progress));
        });
        result = result && messages && messages0 && dmesg && crashes;
    }
    Report(progress, 100, 100);
    return result;
}

bool CBrzToolBox::ExtractLogFromKJ3P(ExtractProgress progress)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UseZoneOne(toolbox);
    if (!MicrocodeRunning(toolbox))
        return false;
    GL_ProgressFunc = std::move(progress);
    // The archive is packed on the board first, because the transfer below fetches that very file.
    toolbox.UCodeExecuteCustomCommand("tar -zcf /tmp/logs.tar.gz /ext_data/logs /data/Logs", nullptr);
    FILE* file = std::fopen(LogPath("kj3plogs.tar.gz").c_str(), "wbe");
    if (file == nullptr)
        return false;
    const int result = toolbox.GenericFileUpload(file, 25, "/tmp/logs.tar.gz", &ProgressFunction);
    // The file is opened and closed here, not by the transfer, and closed whatever the result was.
    std::fclose(file);
    return result == 0;
}

bool CBrzToolBox::ExtractLogFromSTRV(ExtractProgress progress)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UseZoneOne(toolbox);
    if (!MicrocodeRunning(toolbox))
        return false;
    GL_ProgressFunc = std::move(progress);
    return toolbox.RaidUploadLog(LogPath("scsi.log").c_str(), &ProgressFunction) == 0;
}

bool CBrzToolBox::ExtractLogFromZgn(ExtractProgress progress)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UseZoneOne(toolbox);
    // Stops unless the microcode answers and the interface type is 1; the Zgn commands below are
    // sent only then.
    if (!MicrocodeRunning(toolbox) || toolbox.GbeGetInterfaceType() != 1)
        return false;
    CZgnCmdGetVersion version;
    if (!toolbox.ZgnSendCommand(&version, nullptr, ZgnTimeoutMs) || version.GetStatus() != 0)
        return false;
    CZgnCmdGetCapabilities capabilities;
    // Failing to learn the capabilities is not fatal, unlike the version request before it: the
    // log is then stored under the .zip name. `known` is tested first so that the board type is
    // read only from an answered command.
    const bool known = toolbox.ZgnSendCommand(&capabilities, nullptr, ZgnTimeoutMs) && capabilities.GetStatus() == 0;
    const char* name = known && capabilities.GetBoardType() == 2 ? "Zgn_Log.tar.gz" : "Zgn_Log.zip";
    GL_ProgressFunc = std::move(progress);
    return toolbox.ZgnLogUpload(LogPath(name).c_str(), &ProgressFunction) == 0;
}

// Maps a board to its address and pings it. For codec modules only the first one, host number 40,
// is tried. Other ids give false without any traffic.
bool CBrzToolBox::CheckIpLink(Qrv::Tavrolix::Hardware::BoardId id)
{
    const char* host = nullptr;
    switch (id) {
    case Qrv::Tavrolix::Hardware::BOARD_ID_CONTROLLER:
        host = "169.254.0.6";
        break;
    case Qrv::Tavrolix::Hardware::BOARD_ID_STORAGE:
        host = "169.254.0.3";
        break;
    case Qrv::Tavrolix::Hardware::BOARD_ID_CODEC_MODULE:
        host = "169.254.0.40";
        break;
    case Qrv::Tavrolix::Hardware::BOARD_ID_MULTIVIEWER:
        host = "169.254.0.4";
        break;
    default:
        return false;
    }
    ZUQ::UdpClient client(host, MaintenancePort);
    return client.Ping();
}

void CBrzToolBox::SetCurrentDateTimeOnBoards()
{
    for (unsigned hostNumber : {63u, 31u}) {
        char host[32];
        // The format pads a one-digit number with a trailing space, 7 becoming "7 ", and Trim
        // removes it before the address is used. The present numbers, 63 and 31, fill both places.
        std::snprintf(host, sizeof host, "169.254.0.%-2u", hostNumber);
        ZUQ::UdpClient client(QRV::Generic::Trim(host), MaintenancePort);
        client.SetCurrentDateAndTime();
    }
}

// Returns 0 once a reply has arrived, even when `version` is null, and 1 when there was none.
int CBrzToolBox::GetKJ4_4S_BoardVersion(u8* version)
{
    static const unsigned char request[5] = {0x80, 0x01, 0x00, 0x00, 0x01};
    unsigned char reply[8] = {};
    ZUQ::UdpClient client("169.254.0.6", MaintenancePort);
    const int got = client.SendAndGetStatus(request, sizeof request, 500, reply, sizeof reply);
    if (got <= 0)
        return 1;
    // Copies as many bytes as were received, so `version` needs room for a full reply of 8 bytes.
    if (version != nullptr)
        std::memcpy(version, reply, static_cast<size_t>(got));
    return 0;
}
