#pragma once
// The server's on-board Ethernet switch (screen id 15, "HAL - Switch", no
// mailbox data): its ports, VLANs, aggregation and IGMP as last read, with
// keys that switch the network mode, restore the defaults, read the switch
// again and turn the port monitoring on or off.
#include "UCodeDebugScreen.h"

#include <cstdint>

namespace Qrv::Tavrolix::SystemTools::Net {
class Network;
}

class CUCodeDebugScreenKj3pSwitch : public CUCodeDebugScreen {
public:
    using Network = Qrv::Tavrolix::SystemTools::Net::Network;
    static constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;

    // The process's network settings unless given (tests).
    explicit CUCodeDebugScreenKj3pSwitch(Network* network = nullptr);
    void V_Refresh(int full) override;
    // The mode keys act on the switch here, in the drawing thread: on the
    // Kj4 board that is a console exchange of a few seconds.
    void V_Key(unsigned key) override;

    // The settings used by screens made without their own (null: the
    // process's). Lets a test keep the screens off the process's switch.
    static void S_SetDefaultNetwork(Network* network) { S_pDefaultNetwork_O = network; }

    bool SwitchExists() const { return m_Exists; }
    bool Monitoring() const { return m_Monitoring; }
    std::uint8_t View() const { return m_View; }

private:
    Network& Settings() const;
    template <unsigned N> void Draw(const void* config, bool labels);

    static Network* S_pDefaultNetwork_O;
    Network* m_pNetwork;
    bool m_Exists = false;
    bool m_Redraw = true;
    bool m_Monitoring = true;
    std::uint8_t m_View = 0;
};
