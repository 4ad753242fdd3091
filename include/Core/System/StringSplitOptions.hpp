#pragma once

#include <cstdint>

namespace Jvx::System {

// Option value of String::Split: 1 leaves empty segments out; any other value
// keeps them.
struct StringSplitOptions {
    enum : std::uint32_t { KeepEmptyEntries = 0, SkipEmptyEntries = 1 };

    constexpr StringSplitOptions() noexcept = default;
    constexpr StringSplitOptions(std::uint32_t v) noexcept : value(v) {}

    std::uint32_t value = KeepEmptyEntries;
};

} // namespace Jvx::System
