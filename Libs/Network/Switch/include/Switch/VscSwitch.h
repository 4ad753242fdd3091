#pragma once
// The managed firmware's tables over the console: five reads that parse the
// console's text into the configuration record, and writes that send only
// what differs from the tables last read.
//
// The answer layout this driver parses (the firmware's; only the headers,
// the "n:" port markers and the field order are relied upon, blanks are
// free):
//
//   Port Configuration:
//   Port  State    Mode     Flow Control  Link     MaxFrame
//   1:    enabled  auto     disabled      1000fdx  1518
//   ... up to 9:
//
//   VLAN Configuration:
//   Port  PVID  Ingress Filtering  Frame Type  Port Type
//   1:    1     enabled            all         c-port
//   ... up to 9:
//   VLAN ID  Ports:
//   1        1,6
//   10       1,2,3,4,5,8,9
//
//   Aggr Configuration:
//   Groups:
//   1: 6,7            (or "None")
//   Mode: ip-addr
//
//   IGMP Configuration:
//   Mode: enabled
//   VLAN  Snooping  Querier
//   1     enabled   disabled
//
//   Loop Status:
//   Port   State
//   1:     Forwarding
//   ... up to 9:
#include "Switch/VscSwitchBase.h"
#include "Switch/VscSwitchTypes.h"

#include <cstdint>

namespace Qrv::HwOsManager {

template <unsigned N, unsigned V, class ChannelType>
class VscSwitch : public VscSwitchBase {
public:
    using Config = VSC_SWITCH_CONFIG<N, V>;
    static constexpr unsigned ReadAttempts = 4;
    static constexpr unsigned ReadTimeoutMs = 200;
    static constexpr unsigned WriteTimeoutMs = 500;

    VscSwitch();
    ~VscSwitch() override;

    // The base detection, then the five table reads on managed firmware.
    bool Detect() override;

    bool ReadPortConfig(bool log);
    bool ReadVlanConfig(bool log);
    bool ReadAggrConfig(bool log);
    bool ReadIgmpConfig(bool log);
    bool ReadLoopStatus(bool log);
    bool ReadAllTables();

    bool SetPortConfig(const VSC_SWITCH_PORTS_CONFIG<N>* ports);
    bool SetVlanConfig(const VSC_SWITCH_VLAN_CONFIG<N, V>* vlan);
    bool SetAggrConfig(const VSC_SWITCH_AGGR_CONFIG* aggr);
    bool SetIgmpConfig(const VSC_SWITCH_IGMP_CONFIG<V>* igmp);
    bool SetIpConfig();
    bool SetLldpConfig();

    // The tables as last read.
    const Config& Tables() const { return m_tables; }
    // True when the last port table read parsed all N ports.
    bool TablesValid() const { return m_tables.ports.portCount == N; }

    // Parsers of one answer into a table (the reads use them; so do tests).
    static bool ParsePortConfig(const char* answer, VSC_SWITCH_PORTS_CONFIG<N>& ports);
    static bool ParseVlanConfig(const char* answer, VSC_SWITCH_VLAN_CONFIG<N, V>& vlan);
    static bool ParseAggrConfig(const char* answer, VSC_SWITCH_AGGR_CONFIG& aggr);
    static bool ParseIgmpConfig(const char* answer, VSC_SWITCH_IGMP_CONFIG<V>& igmp);
    static bool ParseLoopStatus(const char* answer, std::uint8_t (&loop)[N]);

private:
    template <typename Parse>
    bool ReadTable(const char* command, const char* name, Parse parse, bool log);
    bool Send(const char* command);

    Config m_tables{};
};

class CKJ4SwitchLogger : public IVscSwitchLogger {
public:
    void Log(bool boot, Level level, const char* format, ...) override __attribute__((format(printf, 4, 5)));
    void Logv(bool boot, Level level, const char* format, va_list arguments) override;
};

class CKJ4SwitchDrv : public VscSwitch<9u, 5u, QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4SwitchComChannel> {
public:
    static constexpr unsigned ResetRegister = 7;
    CKJ4SwitchDrv();
    void HardwareReset() override;
};

extern template class VscSwitch<9u, 5u, QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4SwitchComChannel>;

} // namespace Qrv::HwOsManager
