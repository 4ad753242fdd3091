#pragma once

// Stand-in of the network-configuration daemon: binds the daemon's endpoint
// and answers each JSON request {"name", "command", ...} under the request's
// ticket with {"error": n} or {"reply": text}. Command 21 answers the
// configured primary DNS server; the other commands answer error 2 (value
// not available). Scriptable for tests: each queued fault spoils one reply.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Qrv::Sim {

class NetworkConfigurationDaemon {
public:
    struct Settings {
        // Socket path; the default is the system's, under the file root.
        std::string socketPath;
        // Answer of command 21.
        std::string primaryDns = "10.0.0.1";
    };

    // Error2/Error4/OtherError: an error reply; NoReply: a JSON object
    // without "reply"; NotJson: bytes that are not JSON; WrongTicket: the
    // right answer under another ticket; Silence: no answer at all.
    enum class Fault { Error2, Error4, OtherError, NoReply, NotJson, WrongTicket, Silence };

    static Settings DefaultSettings();

    explicit NetworkConfigurationDaemon(Settings settings);
    ~NetworkConfigurationDaemon();
    NetworkConfigurationDaemon(const NetworkConfigurationDaemon&) = delete;
    NetworkConfigurationDaemon& operator=(const NetworkConfigurationDaemon&) = delete;

    // Creates the socket's folder, binds and starts answering. Throws
    // std::runtime_error when the endpoint cannot be bound.
    void Start();
    void Stop();

    void SetPrimaryDns(const std::string& text);
    // The next replies are spoiled, one fault each, in order.
    void Inject(Fault fault, int count = 1);

    // The reply text of one request text (used by the loop and by tests);
    // empty for a request that is not a JSON object with an integer command.
    std::string Handle(const std::string& request);

    int Requests() const { return requests; }
    std::string LastRequest() const;

private:
    void Run();

    struct Sockets;

    Settings settings;
    std::unique_ptr<Sockets> sockets;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int> requests{0};
    mutable std::mutex mutex;
    std::deque<Fault> faults;
    std::string lastRequest;
};

} // namespace Qrv::Sim
