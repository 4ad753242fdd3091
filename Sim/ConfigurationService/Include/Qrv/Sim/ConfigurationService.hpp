#pragma once

// Stand-in of the configuration service: JSON documents under text ids, each
// with a revision, answered over ZeroMQ (ROUTER for ticketed requests, PUB
// for "commits" events), optionally kept in a folder across restarts.
// Scriptable for tests: replies can be delayed, dropped, sent under a wrong
// ticket or replaced by garbage.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Qrv::Sim {

class ConfigurationService {
public:
    struct Settings {
        // Socket paths; the defaults are the system's, under the file root.
        std::string requestPath;
        std::string eventPath;
        // Folder of the stored documents; empty keeps them in memory only.
        std::string storeDirectory;
    };

    enum class Fault { Drop, WrongTicket, Garbage };

    struct Document {
        int32_t revision = 0;
        std::string payload;
        std::string change;
    };

    // The system's endpoints, no store.
    static Settings DefaultSettings();

    explicit ConfigurationService(Settings settings);
    ~ConfigurationService();
    ConfigurationService(const ConfigurationService&) = delete;
    ConfigurationService& operator=(const ConfigurationService&) = delete;

    // Binds the sockets, loads the stored documents and starts answering.
    // Throws std::runtime_error when a socket cannot be bound or a stored
    // document cannot be read.
    void Start();
    void Stop();

    // The next replies are spoiled, one fault each, in order. With a verb
    // ("get", "set", "copy"), only replies to requests of that verb are.
    void Inject(Fault fault, int count = 1, const std::string& verb = "");
    // Another client's write, applied just before the next "set" of the
    // document is handled: that set then meets a newer revision and is
    // refused as out of date, as when another client commits first. Writes
    // queued for one document are applied one per set, in order.
    void InterposeSet(const std::string& id, const std::string& payload, const std::string& change);
    // Every reply waits this long before it is sent.
    void SetDelay(std::chrono::milliseconds delay);

    // Answers one command text as the service does (used by the loop and by
    // tests); publishes an event for each new revision.
    std::string Handle(const std::string& command);

    Document GetDocument(const std::string& id) const;
    int Requests() const { return requests; }
    // Requests whose reply has been sent, spoiled or dropped.
    int Answered() const { return answered; }

private:
    void Run();
    void Publish(const std::string& id, int32_t revision);
    void Persist(const std::string& id, const Document& document);
    // Persists the document and keeps it, then, unlocked, publishes its
    // revision; the failure text, empty when stored.
    std::string Store(std::unique_lock<std::mutex>& lock, const std::string& id, const Document& document);
    void Load();

    struct Sockets;

    Settings settings;
    std::unique_ptr<Sockets> sockets;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int> requests{0};
    std::atomic<int> answered{0};
    mutable std::mutex mutex;
    std::map<std::string, Document> documents;
    struct ScriptedFault {
        Fault fault;
        std::string verb;
    };
    std::deque<ScriptedFault> faults;
    std::map<std::string, std::deque<Document>> interposed;
    std::chrono::milliseconds delay{0};
};

} // namespace Qrv::Sim
