// No test pays the microcode timer's 2 s calibration: the frequency is
// preset once for the whole program.
#include <TscTimer.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimerPresetCases {

namespace {
const bool FrequencyPreset = [] {
    CTscTimer::SetFrequency(1000000000ull);
    return true;
}();
} // namespace

}  // namespace TimerPresetCases
}  // namespace
