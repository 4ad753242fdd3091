#pragma once

// Stand-in of the network-configuration daemon: binds the daemon's endpoint
// and answers each JSON request {"name", "command", "interface", "property"}
// under the request's ticket with {"error": n} or {"reply": text|bool}.
//
// It answers from a small model: the interfaces "pc_lan_1" and "pc_lan_2"
// (live and configured IPv4 settings, DHCP, MTU, MAC), the host name and the
// DNS servers and domain.
//   0-3    live queries: exists, has IPv4, has IPv6, up (booleans)
//   4-11   live IPv4 address, netmask, gateway; IPv6 address, netmask,
//          gateway; MAC; MTU
//   12-15  configured: exists, DHCP, has IPv4, has IPv6 (booleans)
//   16-19  configured address, netmask, gateway, MTU
//   20-23  host name, primary and secondary DNS server, domain
//   100-104 set the configured address, netmask, gateway, MTU; DHCP on
//   105    restart: the live settings take the configured ones; "ok"
//   106-109 set host name, primary and secondary DNS server, domain
// A value not set answers error 2; a setter given a malformed value (an
// address that is not a dotted quad, an MTU outside 68..65535, a host name
// with other than letters, digits, '-' and '.') error 4; an interface it
// does not know or a command it does not offer error 3. Setters answer "ok".
//
// With a state file the model is loaded at Start and written after every
// change (temporary file and rename), so a simulated run remembers settings.
// Scriptable for tests: each queued fault spoils one reply.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Qrv::Sim {

class NetworkConfigurationDaemon {
public:
    // IPv4 settings of one interface; empty texts are values not set.
    struct Ipv4 {
        std::string address;
        std::string netmask;
        std::string gateway;
    };
    struct InterfaceModel {
        bool exists = true;
        bool up = true;
        bool dhcp = false;
        Ipv4 live;
        Ipv4 configured;
        std::string mtu = "1500";
        std::string configuredMtu = "1500";
        std::string mac;
    };
    struct Model {
        std::map<std::string, InterfaceModel> interfaces;
        std::string hostName = "qrv-server";
        std::string primaryDns = "10.0.0.1";
        std::string secondaryDns;
        std::string domain;
    };

    struct Settings {
        // Socket path; the default is the system's, under the file root.
        std::string socketPath;
        // Answer of command 21 (kept in the model).
        std::string primaryDns = "10.0.0.1";
        // Where the model is kept between runs; empty: not kept.
        std::string stateFile;
    };

    // Error2/Error4/OtherError: an error reply (2, 4, 7); ErrorCode: the
    // error given with it; NoReply: a JSON object without "reply"; NotJson:
    // bytes that are not JSON; JsonArray: a JSON array; NumberReply: a
    // "reply" that is a number; WrongTicket: the right answer under another
    // ticket; Silence: no answer at all; Delay: the right answer after the
    // time given with it; Raw: the text given to InjectReply.
    enum class Fault { Error2, Error4, OtherError, NoReply, NotJson, WrongTicket, Silence, ErrorCode, JsonArray,
                       NumberReply, Delay, Raw };

    // Two PC LAN interfaces with addresses, the default host name and DNS.
    static Model DefaultModel();
    static Settings DefaultSettings();

    explicit NetworkConfigurationDaemon(Settings settings);
    ~NetworkConfigurationDaemon();
    NetworkConfigurationDaemon(const NetworkConfigurationDaemon&) = delete;
    NetworkConfigurationDaemon& operator=(const NetworkConfigurationDaemon&) = delete;

    // Loads the state file when there is one, creates the socket's folder,
    // binds and starts answering. Throws std::runtime_error when the endpoint
    // cannot be bound or the state file cannot be read.
    void Start();
    void Stop();

    void SetPrimaryDns(const std::string& text);
    // The model as it stands, and a change to it (kept in the state file).
    Model GetModel() const;
    void Change(const std::function<void(Model&)>& change);

    // The next replies are spoiled, one fault each, in order. `value` is the
    // error code of ErrorCode and the milliseconds of Delay.
    void Inject(Fault fault, int count = 1, int value = 0);
    // The next reply is exactly this text.
    void InjectReply(const std::string& raw);

    // The reply text of one request text (used by the loop and by tests);
    // empty for a request that is not a JSON object with an integer command.
    std::string Handle(const std::string& request);

    int Requests() const { return requests; }
    int Restarts() const { return restarts; }
    std::string LastRequest() const;

private:
    struct Spoiler {
        Fault fault;
        int value;
        std::string raw;
    };

    void Run();
    std::string Answer(std::int32_t command, const std::string& interface, const std::string& property,
                       bool hasInterface);
    void Save() const;

    struct Sockets;

    Settings settings;
    Model model;
    std::unique_ptr<Sockets> sockets;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int> requests{0};
    std::atomic<int> restarts{0};
    mutable std::mutex mutex;
    std::deque<Spoiler> faults;
    std::string lastRequest;
};

} // namespace Qrv::Sim
