// The stat and status parsers over random text: no crash, no throw, no read
// beyond the text.
#include <QRV/Generic/ProcParsers.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QRV::Generic::PidStatParser stat;
    if (stat.Parse(text)) {
        (void)stat.GetName();
        (void)stat.GetTimeSpentRunningInUserMode();
        (void)stat.GetChildrenGuestTime();
    }
    QRV::Generic::PidStatusParser status;
    if (status.Parse(text) && status.GetAllowedCpus().size() > 65536u)
        __builtin_trap();
    std::vector<int> list;
    QRV::Generic::PidStatusParser::ParseListOfInt(text, list);
    return 0;
}
