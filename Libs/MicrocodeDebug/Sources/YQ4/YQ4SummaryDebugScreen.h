#pragma once
// Page 0 of the storage-unit screen: the unit's load (queues, ratios and
// bandwidths of its host link and of its drives), cache, memory,
// temperatures, CPU and up time, then one block per partition. No keys.
#include "IYQ4DebugScreen.h"

#include <cstdint>

class YQ4SummaryDebugScreen : public IYQ4DebugScreen {
public:
    struct UpTimeSplit {
        unsigned years, months, days, hours, minutes, seconds;
    };
    // Years of 365 days and months of 30 days.
    static UpTimeSplit SplitUpTime(std::uint32_t seconds);

    explicit YQ4SummaryDebugScreen(YQ4_DEBUG_OUT const volatile* debugOut) : IYQ4DebugScreen(debugOut) {}
    void OnKeyPressed(unsigned) override {}
    void RenderScreen() override;
};
