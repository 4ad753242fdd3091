#pragma once
// The file through which a fuzz target hands its input to code that reads a
// file: in the scratch folder of the process (QrvFuzz.h).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QrvFuzz.h"

namespace Qrv::Tavrolix::Configuration::Testing {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The folder of this process, made on the first call.
inline const char* FuzzFolder()
{
    return QrvFuzz::Scratch().c_str();
}

// Writes the input to `path` whole.
inline void WriteFuzzInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    QrvFuzz::WriteFile(path, data, size);
}

} // namespace Qrv::Tavrolix::Configuration::Testing
