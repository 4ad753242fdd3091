#pragma once
// The microcode's scheduler of data transfers (screen id 17, "AVCore - Data
// Transfers Sched", data id 13): timing, bandwidth and error statistics per
// site and direction, the pending transfers, and a test mode that makes the
// microcode simulate transfer errors.
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <vector>

class CUCodeDebugScreenDiskSched : public CUCodeDebugScreen {
public:
    static constexpr unsigned Tickets = 4096;
    static constexpr unsigned ErrorIndices = 24;

    struct Statistics {
        std::uint32_t TimingMin = 0, TimingMax = 0, TimingMean = 0, TimingHits = 0;
        std::uint32_t BandwidthCurrent = 0, BandwidthMin = 0, BandwidthMax = 0, BandwidthMean = 0, BandwidthSamples = 0;
        std::uint32_t Errors[6] = {};
        std::uint32_t ErrorFlags[6] = {};
        std::uint32_t Scheduled = 0, Pending = 0;
    };
    struct Transfer {
        std::uint32_t Ticket = 0, Direction = 2, Site = 0, Bd = 0, Age = 0, State = 0;
    };

    CUCodeDebugScreenDiskSched();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    void V_Command(char* line) override;

    bool TestMode() const { return m_TestMode; }
    unsigned ErrorIndex() const { return m_ErrorIndex; }
    unsigned Category() const { return m_Category; }
    unsigned FirstRow() const { return m_FirstRow; }
    const std::vector<std::uint32_t>& List() const { return m_List; }
    const Statistics& StatisticsOf(unsigned site, unsigned direction) const { return m_Stats[site * 2 + direction]; }

private:
    void Store();
    void DrawLabels();
    void DrawStatistics();
    void DrawTransfers();

    Statistics m_Stats[4];
    std::vector<Transfer> m_Table;
    std::vector<std::uint32_t> m_List;
    unsigned m_Category = 0;
    unsigned m_FirstRow = 0;
    bool m_Redraw = true;
    bool m_TestMode = false;
    unsigned m_ErrorIndex = 0;
};
