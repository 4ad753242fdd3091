#include "ReportFigures.h"

#include "Glb.h"

#include <Core/System/Os/RootedPath.h>
#include <Monitoring.h>

#include <cstdio>
#include <cstring>

void CReportFigures::BackgroundPass()
{
    if (CMonitoring* monitor = GL_pMonitoring_O)
        BackgroundPass(*monitor);
}

void CReportFigures::BackgroundPass(CMonitoring& monitor)
{
    const std::uint32_t fields = monitor.fieldCount;
    // A reset of the supervisor (its field count back below the window's
    // start) starts a new window.
    if (!m_Started_B || fields < m_WindowStart_U32) {
        m_Started_B = true;
        m_WindowStart_U32 = fields;
        m_WindowPasses_U32 = 0;
    } else if (fields - m_WindowStart_U32 >= SpeedWindowFields) {
        // The first pass of a field past the window closes it and opens the next.
        EndOfWindow(monitor, fields);
    }
    monitor.bgSpeedSum.OneWriterAdd(1); // the background task alone counts it
    ++m_WindowPasses_U32;
}

void CReportFigures::EndOfWindow(CMonitoring& monitor, std::uint32_t fields)
{
    const std::uint64_t speed = static_cast<std::uint64_t>(m_WindowPasses_U32) * 100u / (fields - m_WindowStart_U32);
    const auto last = static_cast<std::uint32_t>(speed > 0xFFFFFFFFu ? 0xFFFFFFFFu : speed);
    monitor.bgSpeedLast = last;
    if (last < monitor.bgSpeedMin)
        monitor.bgSpeedMin = last;
    if (last > monitor.bgSpeedMax)
        monitor.bgSpeedMax = last;
    m_WindowStart_U32 = fields;
    m_WindowPasses_U32 = 0;
    // The supervisor's reset clears these too: they are set again at every window.
    if (!m_CpuRead_B) {
        const int clock = CGlb::GetCpuClock();
        m_CpuMHz_U32 = clock > 0 ? static_cast<unsigned>(clock) : 0u;
        m_CpuRead_B = true;
    }
    monitor.cpuMHz = m_CpuMHz_U32;
    monitor.memoryPercent = MemoryInUsePercent();
}

unsigned CReportFigures::MemoryInUsePercent()
{
    std::FILE* file = std::fopen(Jvx::Os::RootedPath(MemInfoPath).c_str(), "r");
    if (file == nullptr)
        return 0;
    unsigned long long total = 0, available = 0;
    bool haveTotal = false, haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr && !(haveTotal && haveAvailable)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
            total = kb;
            haveTotal = true;
        } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            available = kb;
            haveAvailable = true;
        }
    }
    std::fclose(file);
    if (!haveTotal || !haveAvailable || total == 0 || available > total)
        return 0;
    return static_cast<unsigned>((total - available) * 100u / total);
}
