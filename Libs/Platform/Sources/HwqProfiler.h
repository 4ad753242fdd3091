#pragma once
// The timing profiler of the text console, as far as a critical section needs
// it: a critical section may own one and destroys it with itself.
#include <cstdint>

struct STAT_VARIABLE {
    std::uint64_t Count_U64 = 0;
    std::uint64_t Min_U64 = 0;
    std::uint64_t Max_U64 = 0;
    std::uint64_t Total_U64 = 0;
};

class CHwqProfiler {
public:
    virtual ~CHwqProfiler();
    // Bytes the profiler itself accounts for.
    virtual std::uint64_t GetMemoryUsage() const;
};
