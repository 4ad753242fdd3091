// The switch layer's log file.
#include "Switch/SwitchLog.h"

#include <QRV/Generic/StringHelpers.h>
#include <RealTimeLog.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace Qrv::HwOsManager {

namespace {

constexpr const char* LogPath = "/mnt/APPS/data/log/KJX_Switch.log";

// Opened at the first use, closed with its end line when the program ends.
class SessionLog {
public:
    SessionLog()
    {
        const std::filesystem::path path = QRV::Generic::RootedPath(LogPath);
        // The log folder and those above it, as the log server makes them:
        // 0755 whatever the umask.
        std::filesystem::path folder;
        for (const std::filesystem::path& part : path.parent_path()) {
            folder /= part;
            std::error_code ec;
            if (std::filesystem::create_directory(folder, ec))
                std::filesystem::permissions(folder, std::filesystem::perms(0755), ec);
        }
        auto log = std::make_unique<CRealTimeLog>();
        if (log->Open(path.c_str(), "a+t") != 0)
            return;
        log->Log("-------------- New Session --------------\r\n");
        m_log = std::move(log);
    }
    ~SessionLog()
    {
        if (!m_log)
            return;
        m_log->Log("-------------- End Session --------------\r\n");
        m_log->Close();
    }
    CRealTimeLog* Get() const { return m_log.get(); }

private:
    std::unique_ptr<CRealTimeLog> m_log;
};

} // namespace

CRealTimeLog* SwitchLogFile()
{
    static SessionLog log;
    return log.Get();
}

void SwitchLogv(const char* format, va_list arguments)
{
    CRealTimeLog* log = SwitchLogFile();
    if (log != nullptr && format != nullptr)
        log->Log(arguments, 1, format);
}

} // namespace Qrv::HwOsManager
