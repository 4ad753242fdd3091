// Random "logcfg.cfg" and "logcfgparam.json" into the server's readers:
// thresholds stay 0 to 3, file sizes inside their limits, the selected
// channel a named one.
#include "SysLogServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string MakeRoot()
{
    char pattern[] = "/tmp/qrv-logsettings-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    std::filesystem::create_directories(std::string(made) + "/mnt/APPS/data/log");
    std::filesystem::create_directories(std::string(made) + "/mnt/APPS/data/qrv");
    ::setenv("QRV_ROOT", made, 1);
    static std::string folder = made;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string root = MakeRoot();
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(root + "/mnt/APPS/data/qrv/logcfg.cfg", std::ios::binary | std::ios::trunc)
        << text.substr(0, split);
    std::ofstream(root + "/mnt/APPS/data/qrv/logcfgparam.json", std::ios::binary | std::ios::trunc)
        << text.substr(split);
    CSysLogServer server(false);
    for (unsigned channel = 0; channel < SysLog::ChannelCount; ++channel) {
        if (server.GetThreshold(channel) > 3) {
            std::abort();
        }
        const std::uint32_t max = server.GetMaxFileSize(channel);
        if (max != 0 && (max < CSysLogServer::MinFileSize || max > CSysLogServer::MaxFileSize)) {
            std::abort();
        }
    }
    if (server.GetSelectedChannel() < 64 || server.GetSelectedChannel() > 277) {
        std::abort();
    }
    return 0;
}
