/*
 * Holds the latest readings in members that inline getters return, so asking for a value does not
 * touch the hardware. Temperatures and PTP metadata are refreshed from the background task and
 * paced by elapsed time. The genlock time comes in through the grab hook and passes through a
 * small ring, whose oldest entry gives both the reported time and the phase. Instance returns null
 * before Init and after Shutdown.
 */
#pragma once
// Microcode modules that exist at most once per process: the board
// temperatures read every 5 s, the genlock time the microcode publishes every
// field, and the PTP synchronization metadata of one codec module read every
// 5 s. Init creates, Instance reaches and Shutdown destroys each; the hub
// calls them from one thread, so they take no lock.
#include "BrzBase.h"
#include "GV4PTPSynchronizationMetadatas.h"

#include <cstdint>

// Values start at 0 and change through a successful read, a setter or ClearValues, so 0 can also
// mean that nothing was read yet. A value put in by a setter lasts until the next good read.
class CTemperaturesMonitoring : public cBrzBase {
public:
    static constexpr std::uint32_t RefreshPeriodMs = 5000;

    static void Init();
    static CTemperaturesMonitoring* Instance() { return mpInstance; }
    static void Shutdown();

    void MdlBgTask() override;
    void RefreshCycle();
    void ReadValues();

    std::uint32_t GetKJXBoardTemp() const { return m_board; }
    std::uint32_t GetKJXCPUTemp() const { return m_cpu; }
    std::uint32_t GetKJXMemoryTemp() const { return m_memory; }
    // An index above 7 yields 0, which looks the same as a module not read yet.
    std::uint32_t GetQB10XModuleTemp(unsigned int i) const { return i < 8 ? m_modules[i] : 0; }
    std::uint32_t GetStorageTemp() const { return m_storage; }
    void SetKJXBoardTemp(std::uint32_t t) { m_board = t; }
    void SetKJXCPUTemp(std::uint32_t t) { m_cpu = t; }
    void SetKJXMemoryTemp(std::uint32_t t) { m_memory = t; }
    void SetQB10XModuleTemp(unsigned int i, std::uint32_t t)
    {
        if (i < 8)
            m_modules[i] = t;
    }
    void SetStorageTemp(std::uint32_t t) { m_storage = t; }
    void ClearValues();

private:
    CTemperaturesMonitoring();
    static CTemperaturesMonitoring* mpInstance;

    std::uint32_t m_periodMs = RefreshPeriodMs;
    // Set at construction, so the first periodic read comes a full period after Init.
    std::uint32_t m_lastRefreshMs;
    std::uint32_t m_board = 0, m_cpu = 0, m_memory = 0;
    std::uint32_t m_modules[8] = {};
    std::uint32_t m_storage = 0;
};

// The rate family chosen at creation sets the six-field period used for both the time and the
// phase.
class PTPClockGrabber : public cBrzBase {
public:
    static constexpr std::size_t GenlockTimeOffset = 0x78F0;
    static constexpr unsigned RingSize = 6;
    // Six fields of each rate family, in nanoseconds.
    static constexpr std::uint64_t SixFields50 = 120000000ull;
    // Per field that is 120,000,000 / 6 = 20 ms, and 100,100,000 / 6, about 16.683 ms.
    static constexpr std::uint64_t SixFields59 = 100100000ull;

    static void Init(bool fiftyHzFamily);
    static PTPClockGrabber* Instance() { return mpInstance; }
    static void Shutdown();

    void ItGrabMdlInf() override { Grab(); }
    void Grab();
    void Pipeline(unsigned long long t);
    // The position marks the slot to be overwritten next, which holds the oldest reading, or 0
    // while the ring is still filling.
    unsigned long long PipelineEnd() const { return m_ring[m_position]; }
    // Moves the oldest reading six fields ahead: 1,000,000,000 becomes 1,120,000,000 in the 50 Hz
    // family.
    unsigned long long GenlockTime() const { return PipelineEnd() + Period(); }
    int GenlockPhaseDeducedFromGenlockTime() const;
    // Stored for the getter only; the deduced phase does not take it into account.
    void GenlockPhaseRequested(int phase) { m_phaseRequested = phase; }
    int GenlockPhaseRequested() const { return m_phaseRequested; }
    void SetCustomOffset(bool use, int offset)
    {
        m_customOffset = use;
        m_customLocalOffset = offset;
    }
    bool UsingCustomOffset() const { return m_customOffset; }
    int CurrentLocalCustomOffset() const { return m_customLocalOffset; }

private:
    explicit PTPClockGrabber(bool fiftyHzFamily);
    std::uint64_t Period() const { return m_fiftyHz ? SixFields50 : SixFields59; }
    static PTPClockGrabber* mpInstance;

    bool m_fiftyHz;
    bool m_customOffset = false;
    int m_customLocalOffset = 0;
    int m_phaseRequested = 0;
    unsigned long long m_ring[RingSize] = {};
    // Stays between 0 and 5, because Pipeline wraps it at RingSize.
    std::uint8_t m_position = 0;
};

class PTPSynchronizationMetadatasGrabber : public cBrzBase {
public:
    static constexpr std::uint32_t PeriodMs = 5000;

    static void Init(unsigned int module);
    static PTPSynchronizationMetadatasGrabber* Instance() { return mpInstance; }
    static void Shutdown();

    void MdlBgTask() override;
    void Grab();
    bool GetMetadatas(QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas& out) const;

private:
    explicit PTPSynchronizationMetadatasGrabber(unsigned int module);
    static PTPSynchronizationMetadatasGrabber* mpInstance;

    unsigned int m_module;
    // 0 waits for the period, 1 reads the metadata, 2 requests a refresh.
    std::uint32_t m_step = 0;
    std::uint32_t m_periodMs = PeriodMs;
    std::uint32_t m_lastCycleMs;
    QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas m_metadatas;
    // Becomes 1 at the first good read and is not cleared by later failures.
    std::uint8_t m_valid = 0;
};
