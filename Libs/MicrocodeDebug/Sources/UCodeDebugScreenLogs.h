#pragma once
// The routing of the microcode's 56 log channels to its three destinations,
// and its log terminals' timings (screen id 14, "HAL - Logs", data id 11). A
// form of the widget library: the table is read in chunks and changed
// settings go back one channel per refresh.
#include "DebugChunkExchange.h"
#include "UCodeDebugScreen.h"

#include <Form.h>
#include <TargetConsole.h>

#include <cstdint>

class CLabel;
class CDropDownList;
class CPanel;

class CUCodeDebugScreenLogs : public CUCodeDebugScreen, public CForm {
public:
    static constexpr unsigned Channels = 56;
    static constexpr unsigned Destinations = 3;
    static constexpr unsigned TableSize = 800;
    static constexpr unsigned PageChannels = 15;

    CUCodeDebugScreenLogs();
    ~CUCodeDebugScreenLogs() override;
    using CForm::V_Refresh;
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void ReadDataFromUcode();
    void RefreshControls();

    const std::uint8_t* Table() const { return m_Table; }
    unsigned FirstChannel() const { return m_First; }
    bool EditMode() const { return m_Edit; }
    unsigned NextToSend() const { return m_Next; }
    CDropDownList* Enabled(unsigned channel, unsigned destination) const { return m_pEnabled[channel][destination]; }
    CDropDownList* Level(unsigned channel, unsigned destination) const { return m_pLevel[channel][destination]; }

private:
    struct Pending {
        std::uint32_t Channel = 0;
        std::uint8_t Values[6] = {};
    };

    CTargetConsole m_Device;
    CPanel* m_pMain;
    CPanel* m_pChannelPanel;
    CPanel* m_pTimingPanel;
    CLabel* m_pNumber[Channels];
    CLabel* m_pName[Channels];
    CDropDownList* m_pEnabled[Channels][Destinations];
    CDropDownList* m_pLevel[Channels][Destinations];
    CLabel* m_pTimings[4][4];
    char m_NumberText[Channels][4];
    char m_TimingText[4][4][24];

    std::uint8_t m_Table[TableSize] = {};
    CDebugChunkExchange m_Exchange{m_Table, TableSize};
    Pending m_Pending[Channels];
    unsigned m_Next = Channels;
    unsigned m_First = 0;
    bool m_Edit = false;
    bool m_Redraw = true;
    bool m_FirstRead = true;
    bool m_Shown = false;
    bool m_ControlsRefreshed = false;
    unsigned long long m_LastControlsTick = 0;
};
