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
#include <vector>

#include "QrvFuzz.h"

namespace {

std::string MakeRoot()
{
    const std::string made = QrvFuzz::Scratch();
    std::filesystem::create_directories(made + "/mnt/APPS/data/log");
    std::filesystem::create_directories(made + "/mnt/APPS/data/qrv");
    ::setenv("QRV_ROOT", made.c_str(), 1);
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

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0 splits the input: what comes before the split (byte 0 and six
    // filler bytes make the first, unreadable record) is "logcfg.cfg", 7-byte
    // records "ccc-t\r\n" ("*": the selected channel); the rest is
    // "logcfgparam.json", one object a line.
    const auto make = [](const std::vector<std::string>& records, const std::string& sizes) {
        std::string thresholds = "xxxxxx";
        for (const std::string& record : records)
            thresholds += record;
        return static_cast<char>(thresholds.size() + 1) + thresholds + sizes;
    };
    seeds.Add("settings", make({"064-2\r\n", "100*1\r\n", "277-3\r\n", "030-0\r\n", "278-1\r\n"},
                               "{\"Channel\": 64, \"FileSize\": 10485760}\n{\"Channel\": 100, \"FileSize\": 5242880}\n"
                               "{\"Channel\": 277, \"FileSize\": 1073741824}\n{\"Channel\": \"x\"}\n"));
    seeds.Add("odd", make({"999*9\r\n", "12a-1\r\n", "064*4\r\n", "065-\r\n\r"},
                          "{\"FileSize\": 6000000}\nnot json\n{\"Channel\": 70.5, \"FileSize\": 5242880.5}\n"));
}
