/*
 * Moves the discovery commands and responses to and from KLV form, where each field is stored
 * under a numeric key, and compares them by value. Each WriteKLV has a ReadKLV that uses the same
 * keys, so a key has to change in both or the reader won't find the field. Responses with several
 * fields try each one and return a single combined result. The operator< overloads compare field
 * by field, which gives the records an order for sorting and ordered containers.
 */
#include <QRV/Tevo/Discovery/Protocol.h>

#include <tuple>

namespace QRV::Tevo::Discovery::Internal::Protocol {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

// The switch has no default: a value without a case falls through to the last line and is shown by
// its number, so a 9 without a case would give "Unknown (9)".
std::string EventNotifToStr(const eNotif& event)
{
    switch (event) {
    case NodeAdded: return "added";
    case NodeRemoved: return "removed";
    case NodeUpdated: return "updated";
    case NewMaster: return "is the new master";
    case Heartbeat: return "heartbeat";
    }
    return "Unknown (" + std::to_string(static_cast<std::int32_t>(event)) + ")";
}

RegisterEngineCmd::~RegisterEngineCmd() = default;
PublishServiceCmd::~PublishServiceCmd() = default;
PublishResponse::~PublishResponse() = default;
StartStopDiscoveryCmd::~StartStopDiscoveryCmd() = default;
StartStopDiscoveryResponse::~StartStopDiscoveryResponse() = default;
GetNodesResponse::~GetNodesResponse() = default;

bool RegisterEngineCmd::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Endpoint), m_endpoint);
}

bool RegisterEngineCmd::ReadKLV(const KLVReader& reader)
{
    return reader.ReadItem(NumericKey(Keys::Endpoint), m_endpoint);
}

bool PublishServiceCmd::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Service), m_service);
}

bool PublishServiceCmd::ReadKLV(const KLVReader& reader)
{
    return reader.ReadItem(NumericKey(Keys::Service), m_service);
}

bool PublishResponse::WriteKLV(KLVWriter& writer) const
{
    bool ok = writer.AddItem(NumericKey(Keys::Status), m_status);
    // The call stands to the left of "&& ok", so MyNode is written even when Status has failed.
    // With ok first, a failure would skip the remaining items.
    ok = writer.AddItem(NumericKey(Keys::MyNode), m_myNode) && ok;
    return ok;
}

// A false result doesn't undo the fields that were already read, so after a failure the object
// must not be taken as one consistent response.
bool PublishResponse::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Status), m_status);
    ok = reader.ReadItem(NumericKey(Keys::MyNode), m_myNode) && ok;
    return ok;
}

bool StartStopDiscoveryCmd::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Start), m_start);
}

bool StartStopDiscoveryCmd::ReadKLV(const KLVReader& reader)
{
    return reader.ReadItem(NumericKey(Keys::Start), m_start);
}

bool StartStopDiscoveryResponse::WriteKLV(KLVWriter& writer) const
{
    bool ok = writer.AddItem(NumericKey(Keys::Status), m_status);
    ok = writer.AddItem(NumericKey(Keys::Active), m_active) && ok;
    return ok;
}

bool StartStopDiscoveryResponse::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Status), m_status);
    // Read even if Status was missing; ok still ends up false, because the earlier result is
    // and-ed in.
    ok = reader.ReadItem(NumericKey(Keys::Active), m_active) && ok;
    return ok;
}

bool GetNodesResponse::WriteKLV(KLVWriter& writer) const
{
    // The node list goes through the Specialized call, and ReadKLV must use its counterpart for
    // the same key.
    bool ok = writer.AddItemSpecialized(NumericKey(Keys::Nodes), m_nodes);
    ok = writer.AddItem(NumericKey(Keys::MyId), m_myId) && ok;
    ok = writer.AddItem(NumericKey(Keys::MasterId), m_masterId) && ok;
    return ok;
}

bool GetNodesResponse::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItemSpecialized(NumericKey(Keys::Nodes), m_nodes);
    ok = reader.ReadItem(NumericKey(Keys::MyId), m_myId) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MasterId), m_masterId) && ok;
    return ok;
}

bool operator==(const RegisterEngineCmd& a, const RegisterEngineCmd& b) noexcept
{
    return a.GetEndpoint() == b.GetEndpoint();
}
bool operator<(const RegisterEngineCmd& a, const RegisterEngineCmd& b) noexcept
{
    return a.GetEndpoint() < b.GetEndpoint();
}
bool operator==(const PublishServiceCmd& a, const PublishServiceCmd& b) noexcept
{
    return a.GetService() == b.GetService();
}
bool operator<(const PublishServiceCmd& a, const PublishServiceCmd& b) noexcept
{
    return a.GetService() < b.GetService();
}
bool operator==(const PublishResponse& a, const PublishResponse& b) noexcept
{
    return a.GetStatus() == b.GetStatus() && a.GetMyNode() == b.GetMyNode();
}
bool operator<(const PublishResponse& a, const PublishResponse& b) noexcept
{
    // When the statuses differ, the false one sorts first: a false and b true gives true, the
    // reverse gives false. The node decides only between equal statuses.
    if (a.GetStatus() != b.GetStatus())
        return !a.GetStatus();
    return a.GetMyNode() < b.GetMyNode();
}
bool operator==(const StartStopDiscoveryCmd& a, const StartStopDiscoveryCmd& b) noexcept
{
    return a.IsStart() == b.IsStart();
}
bool operator<(const StartStopDiscoveryCmd& a, const StartStopDiscoveryCmd& b) noexcept
{
    // True for just one pair, stop before start. Two equal commands give false both ways, as a
    // strict ordering requires.
    return !a.IsStart() && b.IsStart();
}
bool operator==(const StartStopDiscoveryResponse& a, const StartStopDiscoveryResponse& b) noexcept
{
    return a.GetStatus() == b.GetStatus() && a.IsActive() == b.IsActive();
}
bool operator<(const StartStopDiscoveryResponse& a, const StartStopDiscoveryResponse& b) noexcept
{
    // Tuples compare from the left, so (false, true) sorts before (true, false): the status
    // outweighs the active flag.
    return std::make_tuple(a.GetStatus(), a.IsActive()) < std::make_tuple(b.GetStatus(), b.IsActive());
}
bool operator==(const GetNodesResponse& a, const GetNodesResponse& b) noexcept
{
    return a.GetNodes() == b.GetNodes() && a.GetMyId() == b.GetMyId() && a.GetMasterId() == b.GetMasterId();
}
bool operator<(const GetNodesResponse& a, const GetNodesResponse& b) noexcept
{
    // The list decides first, and the ids are looked at only when both lists are equal.
    if (a.GetNodes() != b.GetNodes())
        return Detail::ListLess(a.GetNodes(), b.GetNodes());
    if (a.GetMyId() != b.GetMyId())
        return a.GetMyId() < b.GetMyId();
    return a.GetMasterId() < b.GetMasterId();
}

} // namespace QRV::Tevo::Discovery::Internal::Protocol
