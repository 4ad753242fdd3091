#pragma once
// The VSC switch of the Kj4 board as its serial console presents it, behind
// the switch UART of Sim::Board::SwitchBus(). It answers only at the baud
// rate of what it runs (managed firmware and bootloader 115,200, unmanaged
// image 9,600, from the divisor written to registers 0 and 1), echoes every
// byte of a command and its carriage return, and answers in text:
//
//   managed firmware: "System Configuration" (banner "Qrv <word> a.b.c" and
//   "Compile Date: Mon d yyyy"), the five tables, every set command of the
//   switch configuration; anything else "Invalid command".
//   unmanaged image: "V" gives the banner; anything else "Invalid command".
//   bootloader: "V" ("2m b_0_1" for the vendor's, "QRV-BL v<a.b.c>" for our
//   own make), "ERASE n" ("Done"), "program t s c" followed by s raw bytes,
//   a ready mark "c" before each piece of 16 bytes, the byte sum checked
//   against c; then it restarts ("Password:") into the new firmware.
//
// A pulse on register 7 (1 then 0) reboots it: a Ctrl-C (byte 3) within the
// boot window (500 ms of the device clock) gives "*** Booting cancelled."
// and the bootloader; otherwise the running image comes back at the next
// byte. A write of 0x40 to register 6 empties the receive FIFO.
//
// The tables' text layout is the one documented in Switch/VscSwitch.h:
//
//   Port Configuration:          VLAN Configuration:
//   Port  State  Mode  Flow Control  Link  MaxFrame
//   1:    enabled auto disabled 1000fdx 1518      (ports 1 to 9)
//   ...                          Port  PVID  Ingress Filtering  Frame Type  Port Type
//                                1:    1     disabled  all  unaware   (1 to 9)
//                                VLAN ID  Ports:
//                                1        1,2,3
//   Aggr Configuration:          IGMP Configuration:
//   Groups:                      Mode: disabled
//   6,7          (or None)       VLAN  Snooping  Querier
//   Mode: ip-addr                1     enabled   disabled
//   Loop Status:
//   Port   State
//   1:     Forwarding            (or Blocking; ports 1 to 9)
#include "Sim/Board.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Sim {

class SwitchConsole {
public:
    enum class Image { Managed, Unmanaged, Bootloader };
    enum class BootloaderKind { Vendor, Own };
    static constexpr unsigned Ports = 9;
    static constexpr unsigned BootWindowMs = 500;

    struct Port {
        bool enabled = true;
        std::string mode = "auto";
        bool flowControl = false;
        std::string link = "1000fdx"; // "Down" when no cable
        unsigned maxFrame = 1518;
    };
    struct VlanPort {
        unsigned pvid = 1; // 0: none
        bool ingressFiltering = false;
        std::string frameType = "all";
        std::string portType = "unaware";
    };
    struct Vlan {
        unsigned id;
        std::vector<unsigned> ports; // console numbers 1..9
    };
    struct IgmpVlan {
        unsigned id;
        bool snooping;
        bool querier;
    };
    struct Tables {
        Port ports[Ports];
        VlanPort vlanPorts[Ports];
        std::vector<Vlan> vlans{{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
        std::vector<std::vector<unsigned>> aggrGroups;
        std::string aggrMode = "smac";
        bool igmpEnabled = false;
        std::vector<IgmpVlan> igmp;
        bool forwarding[Ports] = {true, true, true, true, true, true, true, true, true};
    };
    struct Faults {
        bool silent = false;        // answers nothing, echoes nothing
        bool lostBytes = false;     // every seventh byte of an answer is lost
        bool programFails = false;  // "program" answers "Fail"
        bool noEraseDone = false;   // "ERASE" never says "Done"
        bool eightPortLoop = false; // the loop status lists eight ports
    };

    explicit SwitchConsole(Board& board);
    ~SwitchConsole();
    SwitchConsole(const SwitchConsole&) = delete;
    SwitchConsole& operator=(const SwitchConsole&) = delete;

    void SetImage(Image image);
    Image Running() const;
    // What the firmware reports: "Qrv Switch a.b.c", "Compile Date: <date>".
    void SetFirmwareVersion(const std::string& version, const std::string& compileDate);
    void SetUnmanagedVersion(const std::string& version, const std::string& compileDate);
    void SetBootloaderKind(BootloaderKind kind, const std::string& ownVersion = "2.1.0");
    // The version the firmware reports after a successful program.
    void SetNextFirmwareVersion(const std::string& version);
    // After a download the switch stays in its bootloader (no firmware to run).
    void SetStayInBootloaderAfterProgram(bool stay);
    void SetFaults(const Faults& faults);

    Tables GetTables() const;
    void SetTables(const Tables& tables);
    void SetLink(unsigned consolePort, const std::string& link);
    void SetForwarding(unsigned consolePort, bool forwarding);

    // Every command line received, in order.
    std::vector<std::string> Commands() const;
    void ClearCommands();
    // The last image programmed whole (type, bytes) and the reboots seen.
    unsigned ProgrammedType() const;
    std::vector<std::uint8_t> ProgrammedImage() const;
    unsigned Resets() const;
    // The current baud rate as the server set it.
    unsigned Baud() const;

private:
    enum class State { Running, Booting, Program };
    void OnWrite(ManagementBus& bus, std::uint8_t index, std::uint8_t value);
    void OnByte(ManagementBus& bus, std::uint8_t byte);
    void Answer(ManagementBus& bus, const std::string& text);
    void Execute(ManagementBus& bus, const std::string& line);
    std::string Managed(const std::string& line);
    std::string Bootloader(ManagementBus& bus, const std::string& line);
    std::string PortTable() const;
    std::string VlanTable() const;
    std::string AggrTable() const;
    std::string IgmpTable() const;
    std::string LoopTable() const;
    unsigned ImageBaud() const;

    Board& m_board;
    mutable std::mutex m_lock;
    Image m_image = Image::Managed;
    Image m_afterBoot = Image::Managed;
    State m_state = State::Running;
    BootloaderKind m_bootKind = BootloaderKind::Vendor;
    std::string m_ownBootVersion = "2.1.0";
    std::string m_version = "4.2.7";
    std::string m_date = "Nov 15 2019";
    std::string m_unmanagedVersion = "1.0.3";
    std::string m_unmanagedDate = "Mar 2 2018";
    std::string m_nextVersion = "4.3.0";
    bool m_stayInBootloader = false;
    Faults m_faults;
    Tables m_tables;
    std::vector<std::string> m_commands;
    std::string m_line;
    std::uint8_t m_divisor[2] = {0, 0};
    std::uint8_t m_resetLine = 0;
    std::uint32_t m_bootStart = 0;
    unsigned m_resets = 0;
    unsigned m_answered = 0;
    // program
    unsigned m_programType = 0, m_programSize = 0, m_programSum = 0;
    std::vector<std::uint8_t> m_receiving;
    unsigned m_programmedType = 0;
    std::vector<std::uint8_t> m_programmed;
};

} // namespace Sim
