#pragma once
// The microcode's operating system (screen id 0, data id 0): its tasks with
// their scheduling figures, the CPU loads and, after a crash, the exception
// registers, the stack and the decoded call stack.
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <string>
#include <vector>

class CUCodeDebugScreenOAL : public CUCodeDebugScreen {
public:
    static constexpr unsigned MaxTasks = 64;
    static constexpr unsigned RecordSize = 93;
    static constexpr unsigned MaxStackEntries = 100;
    static constexpr const char* MapPath = "/mnt/APPS/const/brz/ucode.map";
    static constexpr const char* DumpMapPath = "/mnt/SYS/Versions/current/apps/const/brz/ucode.map";
    static constexpr const char* DumpPath = "/mnt/SYS/Versions/current/apps/data/log/Kj3Stack.log";
    static constexpr const char* TasksSymbol = "S_OAL_pTasks_X";

    struct Task {
        std::uint32_t Index = 0;
        std::int32_t Priority = 0;
        std::uint32_t Class = 0;
        std::uint32_t Value1 = 0;
        std::uint32_t Value2 = 0;
        char Name[17] = {};
        std::int32_t State = 0;
        std::uint32_t Counters[5] = {};
        std::uint32_t Total[4] = {}; // maximum, minimum, mean, last
        std::uint32_t Exec[4] = {};
    };

    // `infos` is the OS and real-time infos area (null: no exception part).
    explicit CUCodeDebugScreenOAL(OS_RT_DEBUG_INFOS* infos);
    ~CUCodeDebugScreenOAL() override;
    static CUCodeDebugScreenOAL* GetInstance() { return S_mpInstance_O; }

    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void FetchDatas();
    void FetchTasks();
    void FetchRTInfos();
    void SortTasksByPriority();
    // The frame-pointer walk over the stack contents; returns the entries.
    static std::vector<std::uint32_t> MCF547xStackWalk(std::uint32_t nextPc, const std::uint8_t* stack,
                                                       std::uint32_t stackAddress);
    static bool MCF547xFuncsResolve(const std::vector<std::uint32_t>& entries, std::vector<std::string>& names);
    static bool GetKj3StackLocation(const char* path, std::uint32_t& address, std::uint32_t& size);
    void DumpKj3StackToFile();
    bool ExceptionHasOccured() const { return m_Reason[0] != '\0'; }

    // For tests: what the screen holds.
    unsigned TaskCount() const { return m_TaskCount; }
    const Task& TaskAt(unsigned index) const { return m_Tasks[index]; }
    const std::vector<unsigned>& SortedOrder() const { return m_Order; }
    unsigned View() const { return m_View; }
    unsigned ColumnSet() const { return m_ColumnSet; }
    unsigned FirstRow() const { return m_FirstRow; }
    const std::vector<std::uint32_t>& StackEntries() const { return m_Entries; }
    const std::vector<std::string>& StackNames() const { return m_Names; }
    static void ResetSynchro() { S_mLastSynchro = -1; }

private:
    void DrawLabels();
    void DrawTasks();
    void DrawRegisters();
    void DrawException();
    void DrawCallStack();
    static const char* StateText(std::int32_t state, char (&buffer)[4]);

    static CUCodeDebugScreenOAL* S_mpInstance_O;
    static int S_mLastSynchro;

    OS_RT_DEBUG_INFOS* m_pInfos;
    // The block's head, decoded.
    std::uint32_t m_OsKind = 0;
    std::uint32_t m_NoTasks = 0;
    std::uint32_t m_DebugLevel = 0;
    std::uint32_t m_Uptime = 0;
    std::uint32_t m_Cpus = 0;
    std::uint32_t m_Loads[4] = {};
    // The infos area, copied.
    char m_Reason[256] = {};
    std::uint32_t m_ExceptionKind = 0;
    std::uint32_t m_Vector = 0, m_Format = 0, m_FaultStatus = 0, m_NextPc = 0, m_StackAddress = 0;
    std::uint8_t m_Stack[996] = {};

    Task m_Tasks[MaxTasks];
    unsigned m_TaskCount = 0;
    std::vector<unsigned> m_Order;
    unsigned m_View = 0;
    unsigned m_ColumnSet = 0;
    unsigned m_FirstRow = 0;
    bool m_Redraw = true;
    bool m_Decoded = false;
    std::vector<std::uint32_t> m_Entries;
    std::vector<std::string> m_Names;
};
