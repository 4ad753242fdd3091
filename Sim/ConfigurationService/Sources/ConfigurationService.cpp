/*
 * Keeps revisioned documents in a map and answers get, set and copy commands on them from one
 * thread. Run takes a request, has Handle work out the reply, then applies the scripted delay and
 * fault to that reply only, so a spoiled answer still has its effect on the documents. Handle
 * passes its writes to Store, which saves to disk, updates the map, unlocks and publishes, in that
 * order. One mutex guards the documents, the faults, the interposed writes and the delay; the
 * sockets live from Start to Stop.
 */
#include "Qrv/Sim/ConfigurationService.hpp"
#include <pthread.h>

#include <json/json.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Qrv/Common/Messaging/EndPointFactory.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Origin.h"
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"
#include "Qrv/Common/Messaging/Server/Publisher.h"
#include "Qrv/Common/Serialization/Json/Stringer.h"
#include "Qrv/Configuration/ServiceEndPoints.hpp"
#include "ReplacedFile.h"

namespace Qrv::Sim {

namespace Messaging = Qrv::Common::Messaging;
using Qrv::Common::Serialization::Json::Stringer;

struct ConfigurationService::Sockets {
    std::unique_ptr<Messaging::Server::AsyncMessenger> requests;
    std::unique_ptr<Messaging::Server::Publisher> events;
};

namespace {

constexpr const char* kSuffix = ".document";

// False when the text is not JSON; the parser's error text is dropped. Callers test isObject()
// before they index the root, since indexing a string or a number by key is an error in JsonCpp.
bool Parse(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

std::string Result(const std::string& result)
{
    Stringer json;
    json.Object().Key("result").Value(result).CloseObject();
    return json.ToString();
}

// Document ids become file names in hexadecimal, so that no id can name a
// path outside the store folder.
std::string FileNameOf(const std::string& id)
{
    static const char digits[] = "0123456789abcdef";
    std::string name;
    // Unsigned, because a negative char shifted right would index before the digits. The id
    // "Ports" becomes "506f727473.document".
    for (unsigned char c : id) {
        name.push_back(digits[c >> 4]);
        name.push_back(digits[c & 15]);
    }
    return name + kSuffix;
}

// The inverse of FileNameOf; false for a name it cannot have made. The id may be partly filled by
// then, so it counts only when the result is true.
bool IdOf(const std::string& fileName, std::string& id)
{
    const std::size_t suffix = std::strlen(kSuffix);
    if (fileName.size() < suffix || fileName.compare(fileName.size() - suffix, suffix, kSuffix) != 0)
        return false;
    const std::string hex = fileName.substr(0, fileName.size() - suffix);
    if (hex.size() % 2 != 0)
        return false;
    id.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        // Checked before std::stoi, which would take a pair such as "+5" and throw on "zz".
        // Capitals are refused too, so one id has one file name.
        if (pair.find_first_not_of("0123456789abcdef") != std::string::npos)
            return false;
        id.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
    return true;
}

// The verb of a command text; empty when it has none.
std::string VerbOf(const std::string& command)
{
    Json::Value root;
    if (!Parse(command, root) || !root.isObject() || !root["command"].isString())
        return {};
    return root["command"].asString();
}

} // namespace

ConfigurationService::Settings ConfigurationService::DefaultSettings()
{
    return Settings{Configuration::ServiceEndPoints::RequestPath(), Configuration::ServiceEndPoints::EventPath(), ""};
}

ConfigurationService::ConfigurationService(Settings settings) : settings(std::move(settings)) {}

ConfigurationService::~ConfigurationService()
{
    Stop();
}

void ConfigurationService::Start()
{
    if (running)
        return;
    // Loaded before the sockets are made, so a damaged store ends the start with nothing bound.
    // Without a store folder the documents of an earlier run stay in memory.
    Load();
    auto made = std::make_unique<Sockets>();
    made->requests = std::make_unique<Messaging::Server::AsyncMessenger>(
        Messaging::EndPointFactory::CreateIPCEndPoint(settings.requestPath));
    made->events = std::make_unique<Messaging::Server::Publisher>(
        Messaging::EndPointFactory::CreateIPCEndPoint(settings.eventPath));
    // Handed over only when both sockets exist: if either throws, the service stays stopped and
    // Start can be called again.
    sockets = std::move(made);
    // Set before the thread is made, as Run would otherwise find it false and return at once.
    running = true;
    thread = std::thread([this] { Run(); });
    // Linux allows 15 characters in a thread name; this one has 14.
    pthread_setname_np(thread.native_handle(), "sim-cfgservice");
}

void ConfigurationService::Stop()
{
    // The exchange lets one call do the work, so the destructor may follow an explicit Stop.
    if (!running.exchange(false))
        return;
    // Run uses the sockets, so it has to end before they are shut down. That can take the 50 ms of
    // a receive, or the scripted delay if a reply is waiting.
    if (thread.joinable())
        thread.join();
    sockets->requests->ShutDown();
    sockets->events->ShutDown();
    sockets.reset();
}

void ConfigurationService::Inject(Fault fault, int count, const std::string& verb)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i)
        faults.push_back(ScriptedFault{fault, verb});
}

void ConfigurationService::InterposeSet(const std::string& id, const std::string& payload, const std::string& change)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The revision 0 is a placeholder; Handle sets the real one when the write is applied.
    interposed[id].push_back(Document{0, payload, change});
}

void ConfigurationService::SetDelay(std::chrono::milliseconds value)
{
    std::lock_guard<std::mutex> lock(mutex);
    delay = value;
}

ConfigurationService::Document ConfigurationService::GetDocument(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = documents.find(id);
    return found == documents.end() ? Document{} : found->second;
}

void ConfigurationService::Run()
{
    while (running) {
        Messaging::Message request;
        try {
            // A request is taken as it comes; the wait's bound is how soon a
            // stop is seen.
            request = sockets->requests->Receive(std::chrono::milliseconds(50));
        } catch (const std::exception&) {
            // A request that breaks the framing is dropped.
            continue;
        }
        if (!request) {
            continue;
        }
        ++requests;
        const std::string command(reinterpret_cast<const char*>(request.Data()), request.DataSize());
        const std::string verb = VerbOf(command);
        // Handled before the fault is looked up: a "set" whose reply is dropped has already stored
        // its document, as when an answer is lost on the way.
        std::string reply = Handle(command);
        std::chrono::milliseconds wait;
        bool drop = false;
        Messaging::Origin origin = request.GetOrigin();
        {
            std::lock_guard<std::mutex> lock(mutex);
            wait = delay;
            // Only the front of the queue is looked at. A fault meant for "set" waits there
            // through any "get" and holds back the faults queued behind it.
            if (!faults.empty() && (faults.front().verb.empty() || faults.front().verb == verb)) {
                const Fault fault = faults.front().fault;
                faults.pop_front();
                if (fault == Fault::Drop)
                    drop = true;
                else if (fault == Fault::Garbage)
                    reply = "\x01garbage{";
                else
                    origin = Messaging::Origin(origin.Socket(), origin.Id(), origin.GetTicket() + 1000);
            }
        }
        // Slept without the mutex, so that Inject and GetDocument are not held up. Later requests
        // do wait, as this thread serves them one at a time.
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
        if (!drop) {
            try {
                sockets->requests->Reply(origin, "", reply);
            } catch (const std::exception&) {
                // The client went away; its reply is lost.
            }
        }
        ++answered;
    }
}

std::string ConfigurationService::Handle(const std::string& command)
{
    Json::Value root;
    if (!Parse(command, root) || !root.isObject() || !root["command"].isString() || !root["id"].isString())
        return Result("invalid command");
    const std::string verb = root["command"].asString();
    const std::string id = root["id"].asString();
    // Held from the revision check to the store, so that two sets naming the same revision cannot
    // both succeed.
    std::unique_lock<std::mutex> lock(mutex);
    if (verb == "get") {
        // An unknown id is no error: it answers OK with revision 0 and an empty payload, and 0 is
        // the revision a first "set" must name.
        const Document& document = documents.count(id) ? documents[id] : Document{};
        Stringer json;
        json.Object().Key("result").Value("OK").Key("revision").Value(document.revision);
        json.Key("payload").Value(document.payload);
        if (!document.change.empty())
            json.Key("change").Value(document.change);
        json.CloseObject();
        return json.ToString();
    }
    if (verb == "set") {
        if (!root["revision"].isInt() || !root["payload"].isString())
            return Result("invalid command");
        // With the document at revision 3 and a set naming 3, the queued write becomes revision 4
        // and the set is then refused.
        if (auto queued = interposed.find(id); queued != interposed.end() && !queued->second.empty()) {
            Document other = queued->second.front();
            queued->second.pop_front();
            auto existing = documents.find(id);
            other.revision = (existing == documents.end() ? 0 : existing->second.revision) + 1;
            if (const std::string failure = Store(lock, id, other); !failure.empty())
                return Result(failure);
            // Store unlocked on success. The document is looked up afresh below, since it may have
            // changed in between.
            lock.lock();
        }
        auto found = documents.find(id);
        const int32_t current = found == documents.end() ? 0 : found->second.revision;
        // The client names the revision it has read, not the one it wants: a set naming 3 is taken
        // when 3 is current, and stores 4.
        if (root["revision"].asInt() != current)
            return Result("revision_out_of_date");
        Document document{current + 1, root["payload"].asString(),
                          root["change"].isString() ? root["change"].asString() : std::string()};
        if (const std::string failure = Store(lock, id, document); !failure.empty())
            return Result(failure);
        Stringer json;
        json.Object().Key("result").Value("OK").Key("revision").Value(document.revision).CloseObject();
        return json.ToString();
    }
    if (verb == "copy") {
        if (!root["payload"].isString())
            return Result("invalid command");
        // For a copy the "payload" field holds the id of the target document, not contents.
        const std::string target = root["payload"].asString();
        auto found = documents.find(id);
        if (found == documents.end())
            return Result("document " + id + " does not exist");
        auto existing = documents.find(target);
        // The target goes on with its own revisions: a new one starts at 1, one at 5 becomes 6.
        // The client names no revision, so a copy is never refused as out of date.
        Document document{existing == documents.end() ? 1 : existing->second.revision + 1, found->second.payload,
                          ""};
        if (const std::string failure = Store(lock, target, document); !failure.empty())
            return Result(failure);
        return Result("OK");
    }
    return Result("unknown command " + verb);
}

// The lock must be held on entry. It is released on success but still held on failure, where the
// caller's return releases it.
std::string ConfigurationService::Store(std::unique_lock<std::mutex>& lock, const std::string& id,
                                        const Document& document)
{
    try {
        // Saved first, so that a failed save leaves the document in memory as it was.
        Persist(id, document);
    } catch (const std::exception& error) {
        return std::string("store failed: ") + error.what();
    }
    documents[id] = document;
    lock.unlock();
    Publish(id, document.revision);
    return {};
}

void ConfigurationService::Publish(const std::string& id, int32_t revision)
{
    // Handle also works without Start; there is then nobody to tell.
    if (!sockets)
        return;
    Stringer json;
    json.Object().Key("id").Value(id).Key("revision").Value(revision).CloseObject();
    try {
        sockets->events->Publish("commits", json.ToString());
    } catch (const std::exception&) {
        // Events are a hint; subscribers also learn revisions from replies.
    }
}

// Written to a temporary file of its own in the same folder, flushed and
// renamed (the folder flushed after it), so that a document is either the
// old or the new one after a crash.
void ConfigurationService::Persist(const std::string& id, const Document& document)
{
    if (settings.storeDirectory.empty())
        return;
    Stringer json;
    json.Object().Key("revision").Value(document.revision).Key("payload").Value(document.payload);
    json.Key("change").Value(document.change).CloseObject();
    const std::string path = settings.storeDirectory + "/" + FileNameOf(id);
    const std::string text = json.ToString();
    QrvPlatform::ReplacedFile::Options options;
    options.temporarySuffix = ".tmp";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile file(path, options);
    if (!file.IsOpen())
        throw std::runtime_error("Cannot create a temporary file beside " + path + ": " + std::strerror(errno));
    if (!file.Write(text.data(), text.size()))
        throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
    if (!file.Commit())
        throw std::runtime_error("Cannot save " + path + ": " + std::strerror(errno));
}

void ConfigurationService::Load()
{
    if (settings.storeDirectory.empty())
        return;
    ::mkdir(settings.storeDirectory.c_str(), 0755);
    DIR* directory = ::opendir(settings.storeDirectory.c_str());
    if (directory == nullptr)
        throw std::runtime_error("Cannot open " + settings.storeDirectory + ": " + std::strerror(errno));
    // Filled aside and moved in at the end, so a damaged file leaves the present documents alone.
    std::map<std::string, Document> loaded;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(directory))
        names.emplace_back(entry->d_name);
    ::closedir(directory);
    for (const std::string& name : names) {
        std::string id;
        if (!IdOf(name, id))
            continue;
        const std::string path = settings.storeDirectory + "/" + name;
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        Json::Value root;
        // A file that cannot be opened gives an empty text, which fails to parse and is reported
        // here too.
        if (!Parse(text.str(), root) || !root.isObject() || !root["revision"].isInt() || !root["payload"].isString())
            throw std::runtime_error("Stored document " + path + " is damaged");
        loaded[id] = Document{root["revision"].asInt(), root["payload"].asString(),
                              root["change"].isString() ? root["change"].asString() : std::string()};
    }
    std::lock_guard<std::mutex> lock(mutex);
    documents = std::move(loaded);
}

} // namespace Qrv::Sim
