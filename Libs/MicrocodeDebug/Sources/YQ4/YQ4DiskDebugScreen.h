#pragma once
// Page 1 of the storage-unit screen: every drive and enclosure the unit
// reports, 18 to a page, coloured by role, in five views (identity, power-on
// time, temperature, humidity, defect lists). D and R disconnect and
// reconnect the selected drive; T toggles the unit's drive command time-out
// between its default and a long recovery value.
#include "IYQ4DebugScreen.h"

#include <array>
#include <string>

// Sets the unit's drive command time-out (debug command 15) on a channel of
// its own; the result is not reported.
void SetTimeout(const std::string& endpoint, unsigned milliseconds);

class YQ4DiskDebugScreen : public IYQ4DebugScreen {
public:
    static constexpr unsigned ViewCount = 5;
    static constexpr unsigned RowsPerPage = 18;
    static constexpr unsigned RecoveryTimeoutMs = 10000;

    explicit YQ4DiskDebugScreen(YQ4_DEBUG_OUT const volatile* debugOut) : IYQ4DebugScreen(debugOut) {}
    void OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    // As reduced at the last drawing (the selection: 0 none, else 1-18).
    unsigned View() const { return static_cast<unsigned>(m_View); }
    unsigned PageIndex() const { return static_cast<unsigned>(m_Page); }
    unsigned Selection() const { return static_cast<unsigned>(m_Selection); }

private:
    // One environmental record (temperature or humidity) over its view's
    // template: seven values, then the critical and operating flags.
    template <typename Record>
    void EnvironmentRow(short row, const Record& record, unsigned char absent, const char* format,
                        const std::array<short, 9>& columns);

    // Stepped by the keys, reduced at the next drawing: stepping back from
    // the first gives the last.
    int m_View = 0;
    int m_Page = 0;
    int m_Selection = 0;
    bool m_Disconnect = false;
    bool m_Reconnect = false;
    bool m_Timeout = false;
};
