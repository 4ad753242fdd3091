#pragma once

// A small document tree and an in-memory data exchange that answers as the
// configuration service does (revisions per id, "revision_out_of_date" for a
// set at a stale revision), with scripted failures.
//
// /cfg
//   port      integer 80 in [1;65535]
//   enabled   boolean false
//   label     string "x", at most 16 bytes
//   mode      enumeration a, b, c
//   locked    integer 5 in [0;10], editable by "admin" only
//   items     list of 1 in [0;4]: value integer 0 in [0;100], name string ""
//   video     union of sdi (port integer 1 in [1;4]) and ip (addr string)

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/DataExchange.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Exchange {

using namespace Qrv::Configuration;

class DocumentFactory : public ConfigurationFactory {
public:
    explicit DocumentFactory(const std::string& user = "tavrolix", unsigned items = 1)
        : ConfigurationFactory(user), items_(items)
    {
    }

    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"tavrolix"}}, {"watchers", {"guest"}}});
        auto admin = builder.CreatePermission(PermissionDefinition::Allow, {"admin"});
        NodeBuilder root(builder.CreateRoot("cfg"));
        root.CreateIntegerParameter("port", 80, 1, 65535);
        root.CreateBooleanParameter("enabled", false);
        root.CreateStringParameter("label", "x", 16);
        root.CreateEnumerationParameter("mode", {"a", "b", "c"}, "a");
        root.CreateIntegerParameter("locked", 5, 0, 10, admin);
        root.CreateListParameter("items", items_, 0, 4, [](NodeBuilder& item) {
            item.CreateIntegerParameter("value", 0, 0, 100);
            item.CreateStringParameter("name", "", 16);
        });
        std::map<std::string, NodeBuilder::ChildBuilder> alternatives;
        alternatives["sdi"] = [](NodeBuilder& sdi) { sdi.CreateIntegerParameter("port", 1, 1, 4); };
        alternatives["ip"] = [](NodeBuilder& ip) { ip.CreateStringParameter("addr", "0.0.0.0", 15); };
        root.CreateUnionParameter("video", {"sdi"}, std::move(alternatives));
    }

private:
    unsigned items_;
};

inline void SetInteger(Configuration& configuration, const std::string& uri, int value)
{
    if (!configuration.GetIntegerParameter(URI(uri))->SetValue(value))
        throw std::logic_error("fixture: cannot set " + uri);
}

template <class T>
T& NodeAt(Configuration& configuration, const std::string& uri)
{
    URI path(uri);
    auto* node = dynamic_cast<T*>(configuration.GetRoot()->GetChild(SubURI(path)));
    if (node == nullptr)
        throw std::logic_error("fixture: no such node " + uri);
    return *node;
}

inline int GetInteger(const Configuration& configuration, const std::string& uri)
{
    return configuration.GetIntegerParameter(URI(uri))->GetValue();
}

inline std::vector<std::string> Texts(const Differences& differences)
{
    std::vector<std::string> texts;
    for (const Difference& difference : differences)
        texts.push_back(difference.GetURI().ToString() + ":" + std::to_string(difference.GetNature()));
    return texts;
}

// Answers as the service: every stored version gets the next revision of
// its id; a set at another revision than the stored one is out of date.
class FakeExchange : public DataExchange {
public:
    struct Document {
        int32_t revision = 0;
        std::string payload;
        std::string change;
    };

    SetResponse Set(const std::string& id, const std::string& payload, int32_t revision,
                    const std::string& change) override
    {
        ++sets;
        Fail();
        sent.push_back({id, payload, revision, change});
        SetResponse response;
        response.valid = true;
        Document& document = documents[id];
        if (document.revision != revision) {
            response.outOfDate = true;
            return response;
        }
        document = {revision + 1, payload, change};
        response.revision = document.revision;
        heard[id] = response.revision;
        return response;
    }

    GetResponse Get(const std::string& id, int32_t) override
    {
        ++gets;
        Fail();
        GetResponse response;
        response.valid = true;
        auto found = documents.find(id);
        if (found != documents.end()) {
            response.revision = found->second.revision;
            response.payload = found->second.payload;
            response.change = found->second.change;
        }
        heard[id] = response.revision;
        return response;
    }

    int32_t GetRevision(const std::string& id) override
    {
        auto found = heard.find(id);
        return found == heard.end() ? 0 : found->second;
    }

    bool Copy(const std::string& id, std::string target) override
    {
        Fail();
        auto found = documents.find(id);
        if (found == documents.end())
            return false;
        Document& copy = documents[target];
        copy = {copy.revision + 1, found->second.payload, ""};
        return true;
    }

    void DestroyMessenger() override { ++destroyed; }

    // Another writer stores a document; its "commits" event is heard.
    void Store(const std::string& id, const std::string& payload, const std::string& change = "")
    {
        Document& document = documents[id];
        document = {document.revision + 1, payload, change};
        heard[id] = document.revision;
    }

    struct Sent {
        std::string id;
        std::string payload;
        int32_t revision;
        std::string change;
    };

    std::map<std::string, Document> documents;
    std::map<std::string, int32_t> heard;
    std::vector<Sent> sent;
    int sets = 0;
    int gets = 0;
    int destroyed = 0;
    bool unresponsive = false;

private:
    void Fail() const
    {
        if (unresponsive)
            throw CommunicationError("Service is unresponsive");
    }
};

} // namespace Exchange
