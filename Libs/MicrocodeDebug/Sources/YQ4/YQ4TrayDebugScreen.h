#pragma once
// Page 2 of the storage-unit screen: one tray of partition 1 at a time, its
// geometry and session statistics, and its drives five at a time, as session
// statistics or as identification data. R asks the unit to reset its
// statistics.
#include "IYQ4DebugScreen.h"

#include <string>

class YQ4TrayDebugScreen : public IYQ4DebugScreen {
public:
    static constexpr unsigned DrivesPerPage = 5;

    explicit YQ4TrayDebugScreen(YQ4_DEBUG_OUT const volatile* debugOut) : IYQ4DebugScreen(debugOut) {}
    void OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    // Debug command 17 on a channel of its own to the snapshot's endpoint;
    // the unit's answer (the page ignores it).
    bool ResetStatistics();

    // As reduced at the last drawing.
    unsigned View() const { return static_cast<unsigned>(m_View); }
    unsigned DrivePage() const { return static_cast<unsigned>(m_DrivePage); }
    unsigned TrayIndex() const { return static_cast<unsigned>(m_Tray); }
    bool ResetRequested() const { return m_Reset; }

    // The three-row blocks at (row, column); each returns the rows it used.
    int DisplayDiskStatsHeader(short row, short column, const char* title);
    int DisplayDiskSessionStats(short row, short column, const QRV::STRV::Data::DiskImpl::Stats& stats);
    int DisplayDiskIds(short row, short column, const QRV::STRV::Api::Management::Disk& drive);

private:
    // Stepped by the keys, reduced at the next drawing: stepping back from
    // the first gives the last.
    int m_View = 0;
    int m_DrivePage = 0;
    bool m_Reset = false;
    int m_Tray = 0;
};
