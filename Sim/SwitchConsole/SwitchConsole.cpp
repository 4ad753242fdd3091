// The Kj4 board's switch behind the simulated switch UART.
#include "Sim/SwitchConsole.h"

#include <DeviceClock.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Sim {

namespace {

// The server writes clock / rate into the divisor, rounded down: 125000000 / 115200 gives 1085 and
// 125000000 / 9600 gives 13020. BaudOf undoes this.
constexpr unsigned ClockHz = 125000000;
constexpr unsigned ManagedBaud = 115200;
constexpr unsigned UnmanagedBaud = 9600;
constexpr unsigned PieceSize = 16;

std::string Lower(std::string s)
{
    // The cast matters: std::tolower has undefined behaviour for a negative char, and a byte from
    // the line can be above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at white space, so runs of blanks count as one. A blank line gives an empty vector, which
// callers must rule out before they read the first word.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// "1,2,3" → {1, 2, 3}; anything outside 1..9 is dropped.
std::vector<unsigned> PortList(const std::string& text)
{
    std::vector<unsigned> ports;
    std::string number;
    // The added comma closes the last number, which would otherwise stay in the buffer. Any
    // non-digit separates: "10,2" gives {2}, since 10 is out of range.
    for (char c : text + ",") {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if (!number.empty()) {
            const unsigned long n = std::strtoul(number.c_str(), nullptr, 10);
            if (n >= 1 && n <= SwitchConsole::Ports)
                ports.push_back(static_cast<unsigned>(n));
            number.clear();
        }
    }
    // Sorted so that the same ports typed in another order compare equal; the aggregation commands
    // look groups up by whole list. Repeated numbers are kept.
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::string ListText(const std::vector<unsigned>& ports)
{
    std::string text;
    for (unsigned p : ports)
        text += (text.empty() ? "" : ",") + std::to_string(p);
    return text;
}

const char* OnOff(bool on)
{
    return on ? "enabled" : "disabled";
}

// Tests for the prefix at position 0 only, in any case, so "enable" and "Enabled" both switch on.
// Every other word counts as off and is not reported as an error.
bool Enables(const std::string& word)
{
    return Lower(word).rfind("enable", 0) == 0;
}

// The rate a divisor gives, as the server meant it (125 MHz / rate, rounded down).
unsigned BaudOf(const std::uint8_t divisor[2])
{
    // Low byte first: 1085 is 0x043D, so register 0 holds 0x3D and register 1 holds 0x04.
    const unsigned value = divisor[0] | (divisor[1] << 8);
    // The two known rates are tried first because the rounding is not reversible: 125000000 / 1085
    // gives 115207, which would never equal ManagedBaud.
    for (unsigned baud : {ManagedBaud, UnmanagedBaud})
        if (value == ClockHz / baud)
            return baud;
    // A zero divisor, as before the server's first write, gives 0. That matches no image's rate,
    // so the console does not react to command bytes.
    return value != 0 ? ClockHz / value : 0;
}

} // namespace

SwitchConsole::SwitchConsole(Board& board) : m_board(board)
{
    // The hook captures this, so the object must stay at its address (copying is deleted) and the
    // board must outlive it.
    m_board.SwitchBus().onWrite = [this](ManagementBus& bus, std::uint8_t index, std::uint8_t value) {
        OnWrite(bus, index, value);
    };
}

SwitchConsole::~SwitchConsole()
{
    // Without this a later write on the bus would call into a destroyed object.
    m_board.SwitchBus().onWrite = nullptr;
}

void SwitchConsole::SetImage(Image image)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Both are set so that a later reboot returns to the same image. Setting the state also ends a
    // boot or a download in progress.
    m_image = m_afterBoot = image;
    m_state = State::Running;
}

SwitchConsole::Image SwitchConsole::Running() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_image;
}

void SwitchConsole::SetFirmwareVersion(const std::string& version, const std::string& compileDate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_version = version;
    m_date = compileDate;
}

void SwitchConsole::SetUnmanagedVersion(const std::string& version, const std::string& compileDate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_unmanagedVersion = version;
    m_unmanagedDate = compileDate;
}

void SwitchConsole::SetBootloaderKind(BootloaderKind kind, const std::string& ownVersion)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bootKind = kind;
    m_ownBootVersion = ownVersion;
}

void SwitchConsole::SetNextFirmwareVersion(const std::string& version)
{
    // Only stored here; it becomes the reported version when a type 1 download completes with the
    // right sum.
    std::lock_guard<std::mutex> guard(m_lock);
    m_nextVersion = version;
}

void SwitchConsole::SetStayInBootloaderAfterProgram(bool stay)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stayInBootloader = stay;
}

void SwitchConsole::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults = faults;
}

SwitchConsole::Tables SwitchConsole::GetTables() const
{
    // Returns a copy made under the lock, so the caller can read it while commands go on changing
    // the tables.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tables;
}

void SwitchConsole::SetTables(const Tables& tables)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_tables = tables;
}

void SwitchConsole::SetLink(unsigned consolePort, const std::string& link)
{
    // Console ports count from 1 and the arrays from 0. A number outside 1 to 9 is ignored.
    std::lock_guard<std::mutex> guard(m_lock);
    if (consolePort >= 1 && consolePort <= Ports)
        m_tables.ports[consolePort - 1].link = link;
}

void SwitchConsole::SetForwarding(unsigned consolePort, bool forwarding)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (consolePort >= 1 && consolePort <= Ports)
        m_tables.forwarding[consolePort - 1] = forwarding;
}

std::vector<std::string> SwitchConsole::Commands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

void SwitchConsole::ClearCommands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_commands.clear();
}

unsigned SwitchConsole::ProgrammedType() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_programmedType;
}

std::vector<std::uint8_t> SwitchConsole::ProgrammedImage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_programmed;
}

unsigned SwitchConsole::Resets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_resets;
}

unsigned SwitchConsole::Baud() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return BaudOf(m_divisor);
}

// Reads the state without locking, because OnByte calls it with m_lock already held and std::mutex
// is not recursive.
unsigned SwitchConsole::ImageBaud() const
{
    return m_image == Image::Unmanaged && m_state != State::Booting ? UnmanagedBaud : ManagedBaud;
}

// ---- The line ------------------------------------------------------------------

void SwitchConsole::OnWrite(ManagementBus& bus, std::uint8_t index, std::uint8_t value)
{
    // Held for the whole write, through OnByte, Execute and the table functions. None of those may
    // lock again or call a public getter, or the thread would deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    // Register 6 still passes, so the server can empty the FIFO of a silent switch. Divisor writes
    // are dropped, and a reset pulse is counted without starting a boot.
    if (m_faults.silent && index != 6) {
        // A dead switch: the reset pulses are seen on the line, nothing else.
        if (index == 7 && m_resetLine == 1 && value == 0)
            ++m_resets;
        if (index == 7)
            m_resetLine = value;
        return;
    }
    switch (index) {
    case 0:
    case 1:
        // The two halves arrive as separate writes, so the rate is worked out when it is needed
        // and not here.
        m_divisor[index] = value;
        break;
    case 2:
        OnByte(bus, value);
        break;
    case 6:
        if (value == 0x40)
            bus.uart.received.clear();
        break;
    case 7:
        // Only the step from 1 to 0 counts; repeated zeros do nothing. m_afterBoot is left alone,
        // since it decides which image comes up.
        if (m_resetLine == 1 && value == 0) {
            ++m_resets;
            m_state = State::Booting;
            m_bootStart = Qrv::Device::Clock().NowMs();
            // A half-typed command or a partial download must not run on into the session after
            // the reboot.
            m_line.clear();
            m_receiving.clear();
        }
        m_resetLine = value;
        break;
    default:
        break;
    }
}

void SwitchConsole::Answer(ManagementBus& bus, const std::string& text)
{
    if (m_faults.silent)
        return;
    for (char c : text) {
        // The count advances only while the fault is on, and it runs on across answers, echoes
        // included: the 7th, 14th and 21st bytes go missing wherever the answers begin.
        if (m_faults.lostBytes && ++m_answered % 7 == 0)
            continue;
        bus.uart.received.push_back(static_cast<std::uint8_t>(c));
    }
}

// The order of the tests is the protocol: first the boot window, then the line speed, then raw
// download data, and only then control characters and command text.
void SwitchConsole::OnByte(ManagementBus& bus, std::uint8_t byte)
{
    const unsigned baud = BaudOf(m_divisor);
    if (m_state == State::Booting) {
        // No timer ends the boot; the elapsed time is looked at when a byte arrives. Until then
        // Running() still reports the image from before the reset.
        const bool inWindow = Qrv::Device::ElapsedMs(m_bootStart, Qrv::Device::Clock().NowMs()) < BootWindowMs;
        // The window listens at the managed rate whatever image was running, so a server talking
        // at 9600 must change its divisor before it sends the Ctrl-C.
        if (byte == 3 && inWindow && baud == ManagedBaud) {
            m_state = State::Running;
            m_image = Image::Bootloader;
            Answer(bus, "\r\n*** Booting cancelled.\r\n>");
            return;
        }
        // Other bytes in the window are swallowed without an echo.
        if (inWindow)
            return;
        // The byte that finds the window over is not lost: it goes on below as the first input of
        // the image that came up.
        m_state = State::Running; // the running image booted meanwhile
        m_image = m_afterBoot;
    }
    if (baud != ImageBaud())
        return; // noise at another speed
    // Must come before the Ctrl-C and carriage return tests, because in a download the values 3
    // and 13 are plain data. Nothing is echoed here.
    if (m_state == State::Program) {
        m_receiving.push_back(byte);
        if (m_receiving.size() >= m_programSize) {
            unsigned sum = 0;
            // Sum modulo 256: the bytes 0xF0 and 0x20 add up to 0x110, so the command must have
            // announced 16.
            for (std::uint8_t b : m_receiving)
                sum = (sum + b) & 0xFF;
            // Left before the sum is compared, so the next byte is command text either way. On a
            // wrong sum the bootloader keeps running and the earlier programmed image stays
            // recorded.
            m_state = State::Running;
            if (sum != m_programSum) {
                Answer(bus, "\r\nChecksum error\r\n>");
                return;
            }
            m_programmedType = m_programType;
            m_programmed = m_receiving;
            // Other types are recorded but do not change the reported version.
            if (m_programType == 1)
                m_version = m_nextVersion;
            if (!m_stayInBootloader) {
                // The restart is immediate, with no boot window. m_afterBoot changes too, so a
                // later reset also brings up the managed firmware, even if the unmanaged image ran
                // before.
                m_image = m_afterBoot = Image::Managed;
                Answer(bus, "\r\nProgramming done\r\nRestarting...\r\nPassword: ");
            } else {
                Answer(bus, "\r\nProgramming done\r\n>");
            }
        } else if (m_receiving.size() % PieceSize == 0) {
            // Asks for the next piece. The first mark came with "Ready" and the last piece gets
            // the result instead: for 40 bytes the marks come at 0, 16 and 32, the result at 40.
            Answer(bus, "c");
        }
        return;
    }
    if (byte == 3)
        return; // Ctrl-C outside the boot window
    if (byte == '\r') {
        // The return is echoed before the command runs, so the echo precedes the answer in the
        // FIFO.
        Answer(bus, "\r");
        const std::string line = m_line;
        m_line.clear();
        // Recorded before it is judged, so empty and invalid lines are listed too, whichever image
        // is running.
        m_commands.push_back(line);
        Execute(bus, line);
        return;
    }
    Answer(bus, std::string(1, static_cast<char>(byte)));
    // Bounds the stored line at 256 characters; further ones are still echoed but not kept.
    if (m_line.size() < 256)
        m_line += static_cast<char>(byte);
}

void SwitchConsole::Execute(ManagementBus& bus, const std::string& line)
{
    switch (m_image) {
    case Image::Managed:
        // The leading line feed completes the echoed carriage return. The managed prompt is added
        // here, while the bootloader adds its own, because "Ready" must not be followed by one.
        Answer(bus, "\n" + Managed(line) + ">");
        break;
    case Image::Unmanaged:
        if (Lower(line) == "v")
            Answer(bus, "\nQrv Unmanaged " + m_unmanagedVersion + "\r\nCompile Date: " + m_unmanagedDate + "\r\n>");
        else if (line.empty())
            Answer(bus, "\n>");
        else
            Answer(bus, "\nInvalid command\r\n>");
        break;
    case Image::Bootloader:
        Answer(bus, "\n" + Bootloader(bus, line));
        break;
    }
}

std::string SwitchConsole::Bootloader(ManagementBus&, const std::string& line)
{
    const std::vector<std::string> w = Words(line);
    if (w.empty())
        return ">";
    const std::string verb = Lower(w[0]);
    if (verb == "v" && w.size() == 1)
        return m_bootKind == BootloaderKind::Vendor ? "Bootloader 2m b_0_1\r\n>"
                                                    : "QRV-BL v" + m_ownBootVersion + "\r\n>";
    // With the fault on, neither "Done" nor a prompt follows, yet the console still accepts the
    // next command.
    if (verb == "erase" && w.size() == 2)
        return m_faults.noEraseDone ? "Erasing...\r\n" : "Erasing...\r\nDone\r\n>";
    if (verb == "program" && w.size() == 4) {
        // Refused before any state changes, so the console stays at its prompt and reads what
        // follows as command text.
        if (m_faults.programFails)
            return "Fail\r\n>";
        m_programType = static_cast<unsigned>(std::strtoul(w[1].c_str(), nullptr, 10));
        m_programSize = static_cast<unsigned>(std::strtoul(w[2].c_str(), nullptr, 10));
        m_programSum = static_cast<unsigned>(std::strtoul(w[3].c_str(), nullptr, 10));
        m_receiving.clear();
        // Text that is not a number also parses as 0. The completion test runs only when a byte
        // arrives, so an empty download could not finish by itself.
        if (m_programSize == 0)
            return "Fail\r\n>";
        // From the next byte on, OnByte collects raw data until m_programSize bytes are in.
        m_state = State::Program;
        return "Ready\r\nc";
    }
    return "Unknown command\r\n>";
}

// ---- The managed firmware ------------------------------------------------------

std::string SwitchConsole::PortTable() const
{
    std::string t = "Port Configuration:\r\nPort  State     Mode      Flow Control  Link      MaxFrame\r\n";
    char line[128];
    for (unsigned p = 0; p < Ports; ++p) {
        const Port& port = m_tables.ports[p];
        std::snprintf(line, sizeof line, "%u:    %-9s %-9s %-13s %-9s %u\r\n", p + 1, OnOff(port.enabled),
                      port.mode.c_str(), OnOff(port.flowControl), port.link.c_str(), port.maxFrame);
        t += line;
    }
    return t;
}

std::string SwitchConsole::VlanTable() const
{
    std::string t = "VLAN Configuration:\r\nPort  PVID  Ingress Filtering  Frame Type  Port Type\r\n";
    char line[128];
    for (unsigned p = 0; p < Ports; ++p) {
        const VlanPort& port = m_tables.vlanPorts[p];
        // 0 stands for no PVID and is shown as "none", the same word the "vlan pvid" command
        // takes.
        const std::string pvid = port.pvid == 0 ? "none" : std::to_string(port.pvid);
        std::snprintf(line, sizeof line, "%u:    %-5s %-18s %-11s %s\r\n", p + 1, pvid.c_str(),
                      OnOff(port.ingressFiltering), port.frameType.c_str(), port.portType.c_str());
        t += line;
    }
    t += "\r\nVLAN ID  Ports:\r\n";
    // Listed in the order they were added, not by id.
    for (const Vlan& vlan : m_tables.vlans) {
        std::snprintf(line, sizeof line, "%-8u %s\r\n", vlan.id, ListText(vlan.ports).c_str());
        t += line;
    }
    return t;
}

std::string SwitchConsole::AggrTable() const
{
    std::string t = "Aggr Configuration:\r\nGroups:\r\n";
    if (m_tables.aggrGroups.empty())
        t += "None\r\n";
    for (const auto& group : m_tables.aggrGroups)
        t += ListText(group) + "\r\n";
    return t + "Mode: " + m_tables.aggrMode + "\r\n";
}

std::string SwitchConsole::IgmpTable() const
{
    std::string t = std::string("IGMP Configuration:\r\nMode: ") + OnOff(m_tables.igmpEnabled) +
                    "\r\nVLAN  Snooping  Querier\r\n";
    char line[96];
    for (const IgmpVlan& v : m_tables.igmp) {
        std::snprintf(line, sizeof line, "%-5u %-9s %s\r\n", v.id, OnOff(v.snooping), OnOff(v.querier));
        t += line;
    }
    return t;
}

std::string SwitchConsole::LoopTable() const
{
    std::string t = "Loop Status:\r\nPort   State\r\n";
    // The fault leaves out the last port, so 8 lines appear instead of 9.
    const unsigned listed = m_faults.eightPortLoop ? Ports - 1 : Ports;
    for (unsigned p = 0; p < listed; ++p)
        t += std::to_string(p + 1) + ":     " + (m_tables.forwarding[p] ? "Forwarding" : "Blocking") + "\r\n";
    return t;
}

// Tries the fixed commands against the whole line first, then the set commands word by word. An
// empty result means accepted: the server sees only the prompt. Extra blanks are tolerated only in
// the word-by-word forms.
std::string SwitchConsole::Managed(const std::string& line)
{
    static const std::string invalid = "Invalid command\r\n";
    const std::vector<std::string> w = Words(line);
    const std::string all = Lower(line);
    if (w.empty())
        return "";
    if (all == "system configuration")
        return "System Configuration:\r\nSystem Name: kj4\r\nQrv Switch " + m_version + "\r\nCompile Date: " + m_date +
               "\r\n";
    if (all == "port configuration")
        return PortTable();
    if (all == "vlan configuration")
        return VlanTable();
    if (all == "aggr configuration")
        return AggrTable();
    if (all == "igmp configuration")
        return IgmpTable();
    if (all == "loop status")
        return LoopTable();
    if (all == "system restore") {
        // Back to the defaults of Tables: VLAN 1 with all nine ports, no groups. Links and
        // forwarding states set from outside are reset as well.
        m_tables = Tables{};
        return "Restored\r\n";
    }
    // Accepted without effect, as the tables hold nothing for these settings.
    if (all == "ip mode disable" || all == "ip dhcp disable" || all == "lldp state 1-6 disabled")
        return "";

    // Turns a console port into an array index: "9" gives 8, while "0", "10" and "x" give -1.
    // Callers test for >= 0 before they index.
    auto port = [](const std::string& word) -> int {
        const unsigned long n = std::strtoul(word.c_str(), nullptr, 10);
        return n >= 1 && n <= Ports ? static_cast<int>(n) - 1 : -1;
    };
    const std::string verb = Lower(w[0]);
    // The minimum word count makes the reads up to w[3] valid; each branch then checks its exact
    // length.
    if (verb == "port" && w.size() >= 4) {
        const std::string what = Lower(w[1]);
        if (what == "state" && w.size() == 4 && port(w[2]) >= 0) {
            m_tables.ports[port(w[2])].enabled = Enables(w[3]);
            return "";
        }
        // "Flow control" is two words, so the port and the value sit one place further on than in
        // the other port commands.
        if (what == "flow" && w.size() == 5 && Lower(w[2]) == "control" && port(w[3]) >= 0) {
            m_tables.ports[port(w[3])].flowControl = Enables(w[4]);
            return "";
        }
        if (what == "mode" && w.size() == 4 && port(w[2]) >= 0) {
            // Stored as typed, without a check, and shown again in the port table.
            m_tables.ports[port(w[2])].mode = w[3];
            return "";
        }
        if (what == "maxframe" && w.size() == 4 && port(w[2]) >= 0) {
            m_tables.ports[port(w[2])].maxFrame = static_cast<unsigned>(std::strtoul(w[3].c_str(), nullptr, 10));
            return "";
        }
        // Also reached by a known command with a bad port, such as "port state 10 enable".
        return invalid;
    }
    if (verb == "vlan" && w.size() >= 3) {
        const std::string what = Lower(w[1]);
        if (what == "delete" && w.size() == 3) {
            const unsigned id = static_cast<unsigned>(std::strtoul(w[2].c_str(), nullptr, 10));
            auto& v = m_tables.vlans;
            // An id that is not in the table is accepted too and changes nothing.
            v.erase(std::remove_if(v.begin(), v.end(), [id](const Vlan& x) { return x.id == id; }), v.end());
            return "";
        }
        if (what == "add" && w.size() == 4) {
            const unsigned id = static_cast<unsigned>(std::strtoul(w[2].c_str(), nullptr, 10));
            for (Vlan& x : m_tables.vlans)
                if (x.id == id) {
                    // Replaces the list, it does not merge: "vlan add 1 1,2" on the default table
                    // leaves VLAN 1 with {1, 2}. This also keeps the command from creating a
                    // second entry for an id.
                    x.ports = PortList(w[3]);
                    return "";
                }
            m_tables.vlans.push_back({id, PortList(w[3])});
            return "";
        }
        if (what == "pvid" && w.size() == 4 && port(w[2]) >= 0) {
            m_tables.vlanPorts[port(w[2])].pvid =
                Lower(w[3]) == "none" ? 0 : static_cast<unsigned>(std::strtoul(w[3].c_str(), nullptr, 10));
            return "";
        }
        // Here and in the next two forms the third word is not checked; the port is the fourth
        // word and the value the fifth.
        if (what == "ingress" && w.size() == 5 && port(w[3]) >= 0) {
            m_tables.vlanPorts[port(w[3])].ingressFiltering = Enables(w[4]);
            return "";
        }
        if (what == "frame" && w.size() == 5 && port(w[3]) >= 0) {
            m_tables.vlanPorts[port(w[3])].frameType = w[4];
            return "";
        }
        if (what == "port" && w.size() == 5 && port(w[3]) >= 0) {
            m_tables.vlanPorts[port(w[3])].portType = w[4];
            return "";
        }
        return invalid;
    }
    if (verb == "aggr" && w.size() >= 2) {
        const std::string what = Lower(w[1]);
        if (what == "delete") {
            if (w.size() == 3) {
                const std::vector<unsigned> ports = PortList(w[2]);
                auto& g = m_tables.aggrGroups;
                // Removes a group only when its whole list matches: "7,6" removes {6, 7}, but "6"
                // does not.
                g.erase(std::remove(g.begin(), g.end(), ports), g.end());
            }
            return "";
        }
        if (what == "add" && w.size() == 3) {
            const std::vector<unsigned> ports = PortList(w[2]);
            auto& g = m_tables.aggrGroups;
            // At most three groups. A repeated or a fourth one is dropped, and the answer is the
            // same as for success.
            if (std::find(g.begin(), g.end(), ports) == g.end() && g.size() < 3)
                g.push_back(ports);
            return "";
        }
        if (what == "mode" && w.size() == 3) {
            m_tables.aggrMode = w[2];
            return "";
        }
        return invalid;
    }
    if (verb == "igmp" && w.size() >= 3) {
        const std::string what = Lower(w[1]);
        if (what == "mode" && w.size() == 3) {
            m_tables.igmpEnabled = Enables(w[2]);
            return "";
        }
        if ((what == "querier" || what == "state") && w.size() == 4) {
            const unsigned id = static_cast<unsigned>(std::strtoul(w[2].c_str(), nullptr, 10));
            IgmpVlan* entry = nullptr;
            for (IgmpVlan& x : m_tables.igmp)
                if (x.id == id)
                    entry = &x;
            if (entry == nullptr) {
                // A VLAN first named here starts with both settings off. The pointer is taken
                // after the push, since growing the vector can move its elements.
                m_tables.igmp.push_back({id, false, false});
                entry = &m_tables.igmp.back();
            }
            (what == "querier" ? entry->querier : entry->snooping) = Enables(w[3]);
            return "";
        }
        return invalid;
    }
    // Unknown verbs end here, and so do known ones with too few words, such as "vlan add".
    return invalid;
}

} // namespace Sim
