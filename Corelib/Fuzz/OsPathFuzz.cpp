// Paths and patterns from callers: FullPath, SplitPath and PatternCmp.
#include "Core/System/Os/Directory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using Jvx::Os::Directory;

// The input is cut into a buffer size, a path and a pattern, and the three Directory functions are
// then checked one after another. An abort marks a broken rule; an empty input is skipped because
// the size byte is missing.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // First byte: buffer size; the rest split at the first NUL into a path
    // and a pattern.
    int bufferSize = 1 + data[0] % 96;
    std::string rest(reinterpret_cast<char const*>(data + 1), size - 1);
    std::size_t cut = rest.find('\0');
    std::string path = rest.substr(0, cut);
    // Without a NUL, cut is npos, so the path takes the whole rest and the pattern falls back to a
    // lone star.
    std::string pattern = cut == std::string::npos ? std::string("*") : rest.substr(cut + 1);
    // Bytes after a second NUL must go, since c_str() hides them from PatternCmp while the size
    // comparison below would still count them.
    pattern = pattern.substr(0, pattern.find('\0'));

    // FullPath writes only inside the buffer and leaves it terminated.
    std::vector<char> guarded(static_cast<std::size_t>(bufferSize) + 16, '\x5a');
    guarded[0] = '\0';
    char* full = Directory::FullPath(guarded.data(), path.c_str(), bufferSize);
    // The 16 bytes behind the stated size still hold their fill value unless FullPath wrote past
    // the end.
    for (std::size_t i = static_cast<std::size_t>(bufferSize); i < guarded.size(); ++i)
        if (guarded[i] != '\x5a')
            std::abort();
    if (full != nullptr) {
        // A count equal to bufferSize means that no terminator was found.
        std::size_t n = strnlen(full, static_cast<std::size_t>(bufferSize));
        if (n >= static_cast<std::size_t>(bufferSize) || full[0] != '/')
            std::abort();
        std::string result(full);
        if (result.find("/./") != std::string::npos || result.find("/../") != std::string::npos)
            std::abort();
    }

    char drive[16], directory[32], name[24], extension[8];
    int rc = Directory::SplitPath(path.c_str(), drive, sizeof drive, directory, sizeof directory,
                                  name, sizeof name, extension, sizeof extension);
    if (rc != 0 && rc != 34)
        std::abort();
    if (rc == 0) {
        std::string joined = std::string(drive) + directory + name + extension;
        // The four parts must join to the path byte for byte, so separators and dots have to stay
        // in some part.
        if (joined != path)
            std::abort();
    }

    bool match = Directory::PatternCmp(path.c_str(), pattern.c_str());
    // Without a wildcard, a match is only possible between texts of equal length.
    if (pattern.find_first_of("*?") == std::string::npos && match &&
        path.size() != pattern.size())
        std::abort();
    if (!Directory::PatternCmp(path.c_str(), "*"))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    using namespace std::string_literals;
    seeds.Add("absolute", "\x40/mnt/APPS/data/../const/./codec/video.bin\0*.bin"s);
    seeds.Add("relative", "\x20logs/qrv.log\0qrv.???"s);
    // Size byte 3 gives a buffer of 1 + 3 = 4 bytes, too short for this path. The s suffix keeps
    // the text behind the embedded NUL.
    seeds.Add("short-buffer", "\x03/a/b/c/d/e/f\0/a/*"s);
    seeds.Add("dots", "\x5F/../../x..y/.hidden.tar.gz\0*.gz"s);
    seeds.Add("drive", "\x30" "C:\\data\\file.txt\0C:*"s);
}
