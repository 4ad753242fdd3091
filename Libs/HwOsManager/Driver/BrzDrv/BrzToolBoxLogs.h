#pragma once
// Progress of the log extraction: one step's own (done, total) mapped onto a
// range of the overall percentage, and the global callback the microcode-side
// extractions report through.
#include <HwOsBase/BrzToolBox.h>

#include <cstdint>
#include <functional>

using ExtractionProgress = std::function<void(std::uint32_t done, std::uint32_t total)>;

// Calls f(lo, 100) for a total of 0, else f(lo + done/total of the range, 100).
// The percentage is taken in 64 bits and kept to 8 bits, as it always was.
template <std::uint32_t Lo, std::uint32_t Hi>
ExtractionProgress ScaleFunc(ExtractionProgress f)
{
    if (!f)
        return {};
    return [f = std::move(f)](std::uint32_t done, std::uint32_t total) {
        if (total == 0) {
            f(Lo, 100);
            return;
        }
        const std::uint8_t p = static_cast<std::uint8_t>(static_cast<std::uint64_t>(done) * 100u / total);
        const float v = static_cast<float>(p) / 100.0f * static_cast<float>(Hi - Lo) + static_cast<float>(Lo);
        f(static_cast<std::uint8_t>(static_cast<int>(v)), 100);
    };
}

// The callback of the microcode-side extractions; it stays installed after
// them.
extern ExtractionProgress GL_ProgressFunc;
// Forwards to GL_ProgressFunc when it holds a function.
void ProgressFunction(std::uint32_t done, std::uint32_t total);
