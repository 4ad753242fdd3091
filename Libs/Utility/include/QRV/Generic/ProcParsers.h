/*
 * Turns the text of the two files into typed values that are read through getters. A caller passes
 * the text to Parse and relies on the getters once it has returned true. The stat parser keeps its
 * numeric fields in one array indexed by field number, and its numeric getters narrow or convert a
 * slot when asked. The status parser keeps its four results in members of their own. The tick rate
 * is static, hence shared by all stat parsers of the process.
 */
#pragma once
// Parsers of the per-thread /proc files "stat" and "status".
#include <QRV/Generic/StrongType.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace QRV::Generic {

// Holds getters only, so a parsed result can be passed on as a const reference to code that has no
// need of Parse.
class IPidStatsInfo {
public:
    virtual ~IPidStatsInfo();
    virtual Pid GetPid() const = 0;
    virtual std::string GetName() const = 0;
    virtual char GetState() const = 0;
    virtual Pid GetParentPid() const = 0;
    virtual int GetProcessGroupId() const = 0;
    virtual int GetSession() const = 0;
    virtual int GetTtyNumber() const = 0;
    virtual int GetProcessGroupOfTerminal() const = 0;
    virtual int GetFlags() const = 0;
    virtual std::uint64_t GetMinorPageFault() const = 0;
    virtual std::uint64_t GetChildrenMinorPageFault() const = 0;
    virtual std::uint64_t GetMajorPageFault() const = 0;
    virtual std::uint64_t GetChildrenMajorPageFault() const = 0;
    virtual std::chrono::nanoseconds GetTimeSpentRunningInUserMode() const = 0;
    virtual std::chrono::nanoseconds GetTimeSpentRunningInKernelMode() const = 0;
    virtual std::chrono::nanoseconds GetTimeSpentWaitingInUserMode() const = 0;
    virtual std::chrono::nanoseconds GetTimeSpentWaitingInKernelMode() const = 0;
    virtual int GetPriority() const = 0;
    virtual int GetNice() const = 0;
    virtual int GetNumberOfThreads() const = 0;
    virtual std::chrono::nanoseconds GetStartTimeAfterSystemBoot() const = 0;
    virtual std::uint64_t GetVirtualMemoryInBytes() const = 0;
    virtual std::int64_t GetResidentSetSize() const = 0;
    virtual std::uint64_t GetResidentSetSizeLimits() const = 0;
    virtual std::uint64_t GetStartCode() const = 0;
    virtual std::uint64_t GetEndCode() const = 0;
    virtual std::uint64_t GetStartOfStack() const = 0;
    virtual std::uint64_t GetStackPointer() const = 0;
    virtual std::uint64_t GetInstructionPointer() const = 0;
    virtual std::uint64_t GetWaitingChannelAddress() const = 0;
    virtual int GetExitSignal() const = 0;
    virtual int GetLastExecutionProcessor() const = 0;
    virtual int GetRtPriority() const = 0;
    virtual int GetPolicy() const = 0;
    virtual std::chrono::nanoseconds GetAggregatedBlockIODelays() const = 0;
    virtual std::chrono::nanoseconds GetGuestTime() const = 0;
    virtual std::chrono::nanoseconds GetChildrenGuestTime() const = 0;
    virtual std::uint64_t GetStartData() const = 0;
    virtual std::uint64_t GetEndData() const = 0;
    virtual std::uint64_t GetStartBrk() const = 0;
    virtual std::uint64_t GetArgStart() const = 0;
    virtual std::uint64_t GetArgEnd() const = 0;
    virtual std::uint64_t GetEnvStart() const = 0;
    virtual std::uint64_t GetEnvEnd() const = 0;
    virtual int GetExitCode() const = 0;
};

class IPidStatusInfo {
public:
    virtual ~IPidStatusInfo();
    virtual std::int64_t GetVoluntaryContextSwitches() const = 0;
    virtual std::int64_t GetNonVoluntaryContextSwitches() const = 0;
    // This getter and the next return references, so the vector belongs to the object and must not
    // be used after it is gone. Copy it to keep it longer.
    virtual const std::vector<int>& GetAllowedCpus() const = 0;
    virtual const std::vector<int>& GetAllowedMemories() const = 0;
};

// The number a getter passes to its helper is the field's place in the stat line, counted from 1.
// Fields 2 and 3, the name and the state, are text and live in m_name and m_state, so no getter
// reads slots 2 and 3 of the array.
class PidStatParser : public IPidStatsInfo {
public:
    // The array is declared one longer, 53 slots, so that field 52 is a valid index and slot 0
    // stays unused.
    static constexpr int kFields = 52;

    // True only when all 52 fields of the line converted.
    bool Parse(const std::string& line);
    // Changes the rate for every parser at once. It is a plain static without a lock, so set it
    // before other threads use it.
    static void SetTicksPerSeconds(std::uint64_t ticks) { TicksPerSeconds_U64 = ticks; }
    static std::uint64_t GetTicksPerSeconds() { return TicksPerSeconds_U64; }

    Pid GetPid() const override { return Pid(static_cast<std::uint32_t>(I(1))); }
    // Returns a copy, which stays valid after the parser is reused or destroyed.
    std::string GetName() const override { return m_name; }
    char GetState() const override { return m_state; }
    Pid GetParentPid() const override { return Pid(static_cast<std::uint32_t>(I(4))); }
    int GetProcessGroupId() const override { return I(5); }
    int GetSession() const override { return I(6); }
    int GetTtyNumber() const override { return I(7); }
    int GetProcessGroupOfTerminal() const override { return I(8); }
    int GetFlags() const override { return I(9); }
    std::uint64_t GetMinorPageFault() const override { return U(10); }
    std::uint64_t GetChildrenMinorPageFault() const override { return U(11); }
    std::uint64_t GetMajorPageFault() const override { return U(12); }
    std::uint64_t GetChildrenMajorPageFault() const override { return U(13); }
    std::chrono::nanoseconds GetTimeSpentRunningInUserMode() const override { return D(14); }
    std::chrono::nanoseconds GetTimeSpentRunningInKernelMode() const override { return D(15); }
    // In the stat format, fields 16 and 17 are the user and kernel times of children that have
    // been waited for, not time this thread spent waiting.
    std::chrono::nanoseconds GetTimeSpentWaitingInUserMode() const override { return D(16); }
    std::chrono::nanoseconds GetTimeSpentWaitingInKernelMode() const override { return D(17); }
    int GetPriority() const override { return I(18); }
    int GetNice() const override { return I(19); }
    int GetNumberOfThreads() const override { return I(20); }
    // Field 21 has no getter, which is why the numbers jump from 20 to 22. The same goes for 31 to
    // 34, 36 and 37, so do not renumber the calls to close the gaps.
    std::chrono::nanoseconds GetStartTimeAfterSystemBoot() const override { return D(22); }
    std::uint64_t GetVirtualMemoryInBytes() const override { return U(23); }
    // Returns the field as it stands in the line, where the kernel counts pages. A value of 100
    // comes back as 100, and a caller that wants bytes multiplies by the page size.
    std::int64_t GetResidentSetSize() const override { return m_values[24]; }
    std::uint64_t GetResidentSetSizeLimits() const override { return U(25); }
    std::uint64_t GetStartCode() const override { return U(26); }
    std::uint64_t GetEndCode() const override { return U(27); }
    std::uint64_t GetStartOfStack() const override { return U(28); }
    std::uint64_t GetStackPointer() const override { return U(29); }
    std::uint64_t GetInstructionPointer() const override { return U(30); }
    std::uint64_t GetWaitingChannelAddress() const override { return U(35); }
    int GetExitSignal() const override { return I(38); }
    int GetLastExecutionProcessor() const override { return I(39); }
    int GetRtPriority() const override { return I(40); }
    int GetPolicy() const override { return I(41); }
    std::chrono::nanoseconds GetAggregatedBlockIODelays() const override { return D(42); }
    std::chrono::nanoseconds GetGuestTime() const override { return D(43); }
    std::chrono::nanoseconds GetChildrenGuestTime() const override { return D(44); }
    std::uint64_t GetStartData() const override { return U(45); }
    std::uint64_t GetEndData() const override { return U(46); }
    std::uint64_t GetStartBrk() const override { return U(47); }
    std::uint64_t GetArgStart() const override { return U(48); }
    std::uint64_t GetArgEnd() const override { return U(49); }
    std::uint64_t GetEnvStart() const override { return U(50); }
    std::uint64_t GetEnvEnd() const override { return U(51); }
    int GetExitCode() const override { return I(52); }

private:
    // Keeps the low 32 bits of the slot: a stored 4294967295 reads as -1 here, and the Pid getters
    // turn it back into 4294967295 with their cast to unsigned.
    int I(int field) const { return static_cast<int>(m_values[field]); }
    // Reinterprets the signed slot as unsigned, so the upper half of the 64-bit range survives
    // being stored as negative. A slot holding -1 gives 18446744073709551615.
    std::uint64_t U(int field) const { return static_cast<std::uint64_t>(m_values[field]); }
    std::chrono::nanoseconds D(int field) const;

    static std::uint64_t TicksPerSeconds_U64;
    // Field n (1..52) of the line; the name and state are kept apart.
    std::int64_t m_values[kFields + 1] = {};
    std::string m_name;
    char m_state = '\0';
};

class PidStatusParser : public IPidStatusInfo {
public:
    // True only when exactly the four lines it reads were found and parsed.
    bool Parse(const std::string& content);

    // Zero is also the value before a parse, so only the result of Parse tells a real zero from a
    // missing one.
    std::int64_t GetVoluntaryContextSwitches() const override { return m_voluntary; }
    std::int64_t GetNonVoluntaryContextSwitches() const override { return m_involuntary; }
    const std::vector<int>& GetAllowedCpus() const override { return m_cpus; }
    const std::vector<int>& GetAllowedMemories() const override { return m_mems; }

    // "0-3,8" gives 0, 1, 2, 3, 8. False on text that is not such a list.
    static bool ParseListOfInt(const std::string& text, std::vector<int>& out);

private:
    std::int64_t m_voluntary = 0;
    std::int64_t m_involuntary = 0;
    // Holds the numbers themselves, not flags by index. For "0-3,8" the vector has five entries
    // and entry 4 is 8, so search it for a CPU instead of indexing by it.
    std::vector<int> m_cpus;
    std::vector<int> m_mems;
};

} // namespace QRV::Generic
