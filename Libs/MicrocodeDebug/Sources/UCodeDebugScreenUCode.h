/*
 * Keeps the state of a statistics screen split into nine categories: the record tables, the
 * current category and a reading position for each category. The tables and positions are members
 * with zero defaults, so they last as long as the object. First derives the top of the visible
 * page from the current category's position, so changing category changes the page without
 * touching the other positions.
 */
#pragma once
// The microcode's own statistics (screen id 37, "Generic - uCode", data id
// 28): profilers, VCNT monitors, the PC commands' call and process times,
// the system monitoring variables and the temperatures, one kind of record
// per answer, kept in tables until the browser goes.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenUCode : public CUCodeDebugScreen {
public:
    static constexpr unsigned ProfilingItems = 43, Monitors = 32, Commands = 256, SysMonVars = 29, Sensors = 12,
                              Categories = 9, PageSize = 16;
    static const char* const S_mpProfilingItemsDesc_c[ProfilingItems];
    static const char* const S_mpSysMonVarsDesc_c[SysMonVars];
    // Unlike the two tables above, only the characters are const here; the pointers themselves can
    // be replaced at run time.
    static const char* S_mpPCCommandsDesc_c[Commands];

    struct Stat {
        std::uint32_t Index = 0, Min = 0, Max = 0, Mean = 0, Hits = 0;
    };
    struct SysMonVar {
        std::uint32_t Number = 0, Value = 0, MinLimit = 0, MaxLimit = 0, TriggerMask = 0, Spare = 0;
        std::uint32_t TriggerHits[5] = {};
    };

    CUCodeDebugScreenUCode();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void LinkTemperaturesToSysMonVars();

    unsigned Category() const { return m_Category; }
    unsigned Position(unsigned category) const { return m_Position[category]; }
    bool UnitToggle() const { return m_Unit; }
    // Neither index is checked: type must be 0 or 1 and item below 43.
    const Stat& ProfilerAt(unsigned type, unsigned item) const { return m_Profilers[type][item]; }
    const Stat& GlobalAt(unsigned i) const { return m_Globals[i]; }

private:
    void FetchDatas();
    void FetchProfiling();
    void FetchStats(Stat* table, unsigned count);
    void FetchPCCommandsGlobalStats();
    void FetchSysMonVars();
    void LayoutProfiling(bool full, unsigned type);
    void LayoutVCNTMonitors(bool full, bool delta);
    void LayoutPCCommandsCallTimeStats(bool full);
    void LayoutPCCommandsProcessTimeStats(bool full, bool exec);
    void LayoutSysMonVars(bool full);
    void LayoutTemperatures(bool full);
    void Footer(const char* text);
    void CommandRows(const Stat* table, const Stat* hitsFrom);
    // Integer division rounds the position down to a page start: position 37 gives (37 / 16) * 16
    // = 32.
    unsigned First() const { return (m_Position[m_Category] / PageSize) * PageSize; }

    Stat m_Profilers[2][ProfilingItems] = {};
    Stat m_Monitors[Monitors] = {};
    Stat m_MonitorsDelta[Monitors] = {};
    Stat m_CallTimes[Commands] = {};
    Stat m_ProcessTimes[Commands] = {};
    Stat m_ExecTimes[Commands] = {};
    Stat m_Globals[3] = {};
    SysMonVar m_Vars[SysMonVars] = {};
    // Pointers to records, not copies: null until set, and each target must outlive its use here.
    const SysMonVar* m_Temperatures[Sensors] = {};
    unsigned m_Category = 0;
    unsigned m_Position[Categories] = {};
    bool m_Redraw = true;
    bool m_Unit = false;
};
