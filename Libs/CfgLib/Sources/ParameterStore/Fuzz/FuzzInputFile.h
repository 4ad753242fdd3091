#pragma once
// The file through which a fuzz target hands its input to code that reads a
// file: one temporary folder per process, removed at exit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace Qrv::Tavrolix::Configuration::Testing {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

namespace Detail {

// Plain storage, so that the clean-up at exit still finds it after the
// statics are gone.
inline char fuzzFolder[48];

inline void RemoveFuzzFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(fuzzFolder, ignored);
}

} // namespace Detail

// The folder of this process, made on the first call.
inline const char* FuzzFolder()
{
    static const bool made = [] {
        std::snprintf(Detail::fuzzFolder, sizeof Detail::fuzzFolder, "/tmp/qrv-fuzz-XXXXXX");
        Check(mkdtemp(Detail::fuzzFolder) != nullptr);
        std::atexit(&Detail::RemoveFuzzFolder);
        return true;
    }();
    (void)made;
    return Detail::fuzzFolder;
}

// Writes the input to `path` whole.
inline void WriteFuzzInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(data, 1, size, file) == size);
    Check(std::fclose(file) == 0);
}

} // namespace Qrv::Tavrolix::Configuration::Testing
