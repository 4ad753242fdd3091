// The stat and status parsers over random text: no crash, no throw, no read
// beyond the text.
#include <QRV/Generic/ProcParsers.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The copy holds exactly size bytes and keeps embedded zeros, so the parsers must go by
    // length.
    const std::string text(reinterpret_cast<const char*>(data), size);
    QRV::Generic::PidStatParser stat;
    // The getters are called only after a successful parse.
    if (stat.Parse(text)) {
        (void)stat.GetName();
        (void)stat.GetTimeSpentRunningInUserMode();
        (void)stat.GetChildrenGuestTime();
    }
    QRV::Generic::PidStatusParser status;
    // An accepted status text may yield at most 65536 CPU entries; more counts as a failure.
    if (status.Parse(text) && status.GetAllowedCpus().size() > 65536u)
        __builtin_trap();
    std::vector<int> list;
    QRV::Generic::PidStatusParser::ParseListOfInt(text, list);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("stat", "1234 (qrv appcore) S 1 1234 1234 0 -1 4194560 12 0 0 0 150 30 0 0 -2 0 9 0 511 123456789 "
                      "2000 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 50 1 0 0 0 0 0 0 0 0 0 0 0\n");
    // The process name itself holds spaces and parentheses, so the first ')' does not end it.
    seeds.Add("stat-odd-name", "77 (a) (b) c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n");
    seeds.Add("status", "Name:\tappcore\nState:\tS (sleeping)\nTgid:\t1234\nPid:\t1234\nThreads:\t9\n"
                        "Cpus_allowed:\tff\nCpus_allowed_list:\t0-3,5,7-9\nvoluntary_ctxt_switches:\t17\n");
    // Mixes single numbers, a wide range, a non-number and a negative.
    seeds.Add("list", "0-3,5,7-65535,x,-1");
}
