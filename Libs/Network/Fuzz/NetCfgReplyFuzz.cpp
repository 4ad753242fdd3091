// Reply bytes into the daemon client's reply handling, as every getter
// (the caller's buffer), boolean query and setter (their 10-byte answer)
// reads them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "NetCfg/NetCfgApi.h"

#include "QrvFuzz.h"

namespace {

bool Terminated(const char* buffer, std::size_t size) { return std::memchr(buffer, '\0', size) != nullptr; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A getter: any code of the table, the answer zero-terminated within
    // the buffer on success and the buffer untouched otherwise.
    char buffer[32];
    std::memset(buffer, 0x5A, sizeof buffer);
    int const code = NetCfg::HandleReply(data, size, buffer, sizeof buffer);
    if (code != 0 && code != 1 && code != 3 && code != 4 && code != 6)
        __builtin_trap();
    if (code == 0 && !Terminated(buffer, sizeof buffer))
        __builtin_trap();
    if (code != 0)
        for (char c : buffer)
            if (c != 0x5A)
                __builtin_trap();

    // The wrappers' short answer.
    char answer[10] = {};
    int const result = NetCfg::HandleReply(data, size, answer, sizeof answer);
    if (result != code)
        __builtin_trap();
    bool const yes = NetCfg::QueryResult(result, answer);
    if (yes && (result != 0 || std::strcmp(answer, "yes") != 0))
        __builtin_trap();
    int const set = NetCfg::SetterResult(result, answer);
    if (result != 0 ? set != result : (set != 0 && set != 5))
        __builtin_trap();
    if (set == 0 && std::strcmp(answer, "ok") != 0)
        __builtin_trap();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("reply", {R"({"error": 0, "reply": "192.168.10.21"})", R"({"error": 0, "reply": true})",
                             R"({"reply": "ok"})", R"({"error": 4})", R"({"error": 2, "reply": "x"})",
                             R"({"error": 18446744073709551615})",
                             R"({"error": 0, "reply": "a value longer than the answer buffers"})",
                             R"({"error": 0, "reply": [1]})"});
    // Replies nested past the JSON reader's depth, left open and closed.
    const std::string deep = R"({"error": 0, "reply": )" + std::string(1000, '[');
    seeds.Add("reply-nested-open", deep);
    seeds.Add("reply-nested-closed", deep + std::string(1000, ']') + "}");
}
