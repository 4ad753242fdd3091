#pragma once
// The supervisor's figures that only the driving application fills: the
// background task's speed, the processor frequency and the memory in use.
// A host that stands in for the application calls BackgroundPass after each
// of its background passes.
//
// Speed: the passes per field, in hundredths. The supervisor's sum counts
// every pass since its last reset (the performance page divides it by the
// fields counted since then); the last speed is that of the last window of
// SpeedWindowFields fields, with its minimum and maximum.
#include <cstdint>

class CMonitoring;

class CReportFigures {
public:
    static constexpr std::uint32_t SpeedWindowFields = 100;
    static constexpr const char* MemInfoPath = "/proc/meminfo";

    // The supervisor published in GL_pMonitoring_O (nothing without one).
    void BackgroundPass();
    void BackgroundPass(CMonitoring& monitor);

    // Memory in use in percent, from the file root's /proc/meminfo:
    // (MemTotal - MemAvailable) / MemTotal; 0 when it cannot be read.
    static unsigned MemoryInUsePercent();

private:
    void EndOfWindow(CMonitoring& monitor, std::uint32_t fields);

    bool m_Started_B = false;
    std::uint32_t m_WindowStart_U32 = 0; // the supervisor's field count at the window's start
    std::uint32_t m_WindowPasses_U32 = 0;
    bool m_CpuRead_B = false;
    unsigned m_CpuMHz_U32 = 0;
};
