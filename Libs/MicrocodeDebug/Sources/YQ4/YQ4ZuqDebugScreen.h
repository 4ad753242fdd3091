#pragma once
// Page 4 of the storage-unit screen: the SFP counters of the storage unit
// and of the Kj4 codec board, the unit's FPGA temperature and the Kj4
// board's command counters. No keys.
#include "IYQ4DebugScreen.h"

class YQ4ZuqDebugScreen : public IYQ4DebugScreen {
public:
    explicit YQ4ZuqDebugScreen(YQ4_DEBUG_OUT const volatile* debugOut) : IYQ4DebugScreen(debugOut) {}
    void OnKeyPressed(unsigned) override {}
    void RenderScreen() override;
};
