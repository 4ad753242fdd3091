#pragma once
// The last two network-proxy pages: the monitoring totals (page 6) and the
// data-access filter of one machine of the snapshot at a time (page 7).
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>
#include <string>
#include <vector>

// The ids of the machines a data-access bitmap designates: for net numbers
// 1-64, when bit n - 1 is set, the first node of that net number; a set bit
// with no such node adds nothing.
std::vector<std::string> BitmapToNames(std::uint64_t bitmap, const std::vector<QRV::Tevo::Node>& nodes);

// What both pages' keys do: an index and a view index stepped.
class TevoIndexedDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    bool OnKeyPressed(unsigned key) override;

protected:
    // Stepping back from the first index (data-access page: to the last record).
    virtual void StepBack() { --m_index; }

    std::uint32_t m_view = 0;
    std::uint32_t m_index = 0;
};

class TevoMonitoringDebugScreen : public TevoIndexedDebugScreen {
public:
    TevoMonitoringDebugScreen() = default;
    void RenderScreen() override;
};

class TevoDataAccessListDebugScreen : public TevoIndexedDebugScreen {
public:
    TevoDataAccessListDebugScreen() = default;
    void RenderScreen() override;
    std::uint32_t MachineIndex() const { return m_index; }

protected:
    void StepBack() override;
};
