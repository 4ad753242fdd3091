/*
 * Holds the message header with its recipients, and the request and response records, together
 * with their KLV encoding and ordering. Writing stops at the first item that fails, whereas
 * reading tries the remaining fields and returns one combined result. The recipients are a fixed
 * array with a count, stored as one count item followed by one item per recipient. That count must
 * never exceed MaxRecipients, as it bounds each loop over the array and the key table.
 */
#include <QRV/Tevo/Messaging/Records.h>

#include <tuple>

namespace QRV::Tevo::Messaging {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;
namespace SD = QRV::Generic::Serialization::Detail;

namespace {
// Keys of the recipient collection: [0] the count, [i] recipient i. Computed once,
// so that encoding a header costs no key computation.
const std::array<std::uint32_t, RemoteMsg::MaxRecipients + 1>& RecipientKeys()
{
    // Initialised by the first caller; the language guarantees that this happens once even if
    // several threads arrive together.
    static const auto keys = [] {
        std::array<std::uint32_t, RemoteMsg::MaxRecipients + 1> k{};
        k[0] = SD::CollectionCountKey(NumericKey(Keys::Recipients));
        for (std::uint32_t i = 1; i <= RemoteMsg::MaxRecipients; ++i)
            k[i] = SD::CollectionElementKey(NumericKey(Keys::Recipients), i);
        return k;
    }();
    return keys;
}
} // namespace

Recipient::~Recipient() = default;
RemoteMsg::~RemoteMsg() = default;
RemoteRequest::~RemoteRequest() = default;
RemoteResponse::~RemoteResponse() = default;

bool Recipient::WriteKLV(KLVWriter& writer) const
{
    // A failed id skips the ticket, unlike in ReadKLV, where both are tried.
    return writer.AddItem(NumericKey(Keys::Id), m_id) && writer.AddItem(NumericKey(Keys::Ticket), m_ticket);
}

bool Recipient::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Id), m_id);
    ok = reader.ReadItem(NumericKey(Keys::Ticket), m_ticket) && ok;
    return ok;
}

bool RemoteMsg::AddRecipient(const Recipient& recipient)
{
    // A full list is left as it is, and the caller learns from the false result that the recipient
    // was not added.
    if (m_count >= MaxRecipients)
        return false;
    m_recipients[m_count++] = recipient;
    return true;
}

const Recipient& RemoteMsg::GetRecipient(unsigned i) const noexcept
{
    // Gives an index past the count something valid to refer to, so callers may hold the reference
    // without checking the range first. It is shared by all messages.
    static const Recipient empty;
    return i < m_count ? m_recipients[i] : empty;
}

bool RemoteMsg::WriteKLV(KLVWriter& writer) const
{
    const auto& keys = RecipientKeys();
    if (!writer.AddItem(NumericKey(keys[0]), m_count))
        return false;
    // Slot 0 of the keys belongs to the count, so recipient i uses keys[i + 1]. Two recipients
    // fill keys[1] and keys[2] after the count in keys[0].
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (!writer.AddItem(NumericKey(keys[i + 1]), m_recipients[i]))
            return false;
    return writer.AddItem(NumericKey(Keys::PayloadSize), m_payloadSize) &&
           writer.AddItem(NumericKey(Keys::Timeout), m_timeout) &&
           writer.AddItem(NumericKey(Keys::ProtocolId), m_protocolId);
}

bool RemoteMsg::ReadKLV(const KLVReader& reader)
{
    const auto& keys = RecipientKeys();
    bool ok = true;
    std::uint32_t count = 0;
    // Cleared up front, so that a missing or excessive count leaves a message without recipients
    // rather than with those from an earlier use of the object.
    m_count = 0;
    // The count comes from the input and is checked in a local variable before it is used as an
    // index. A value of MaxRecipients is accepted, one more is refused.
    if (!reader.ReadItem(NumericKey(keys[0]), count) || count > MaxRecipients) {
        ok = false;
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            // Resets the slot, so that a failed read doesn't leave the recipient of an earlier
            // message there.
            m_recipients[i] = Recipient();
            if (!reader.ReadItem(NumericKey(keys[i + 1]), m_recipients[i]))
                ok = false;
        }
        // Set even if a single recipient failed to read. The false result is then the sign that
        // the entries are incomplete.
        m_count = count;
    }
    // Still read after a bad recipient list; ok carries the earlier failure to the end.
    ok = reader.ReadItem(NumericKey(Keys::PayloadSize), m_payloadSize) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Timeout), m_timeout) && ok;
    ok = reader.ReadItem(NumericKey(Keys::ProtocolId), m_protocolId) && ok;
    return ok;
}

bool RemoteRequest::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Source), m_source) && writer.AddItem(NumericKey(Keys::Ticket), m_ticket) &&
           writer.AddItem(NumericKey(Keys::Request), m_payload) &&
           writer.AddItem(NumericKey(Keys::ProtocolId), m_protocolId);
}

bool RemoteRequest::ReadKLV(const KLVReader& reader)
{
    // Each read stands before "&& ok", so a missing source doesn't keep the other fields from
    // being read.
    bool ok = reader.ReadItem(NumericKey(Keys::Source), m_source);
    ok = reader.ReadItem(NumericKey(Keys::Ticket), m_ticket) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Request), m_payload) && ok;
    ok = reader.ReadItem(NumericKey(Keys::ProtocolId), m_protocolId) && ok;
    return ok;
}

bool RemoteResponse::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Source), m_source) &&
           writer.AddItem(NumericKey(Keys::Delivered), m_delivered) &&
           writer.AddItem(NumericKey(Keys::Ticket), m_ticket) && writer.AddItem(NumericKey(Keys::Request), m_payload) &&
           writer.AddItem(NumericKey(Keys::ProtocolId), m_protocolId);
}

bool RemoteResponse::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Source), m_source);
    ok = reader.ReadItem(NumericKey(Keys::Delivered), m_delivered) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Ticket), m_ticket) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Request), m_payload) && ok;
    ok = reader.ReadItem(NumericKey(Keys::ProtocolId), m_protocolId) && ok;
    return ok;
}

// ------------------------------------------------------------------ comparisons

bool operator==(const Recipient& a, const Recipient& b) noexcept
{
    return a.GetId() == b.GetId() && a.GetTicket() == b.GetTicket();
}

bool operator<(const Recipient& a, const Recipient& b) noexcept
{
    // The branch is entered only for a non-zero result, meaning the ids differ, and the sign then
    // gives the order. Equal ids leave the ticket to decide.
    if (const int c = Detail::CompareUnsigned(a.GetId(), b.GetId()))
        return c < 0;
    return a.GetTicket() < b.GetTicket();
}

bool operator==(const RemoteMsg& a, const RemoteMsg& b) noexcept
{
    // The counts are compared first, so the loop below stays within both lists.
    if (a.GetNbRecipients() != b.GetNbRecipients() || a.GetTimeout() != b.GetTimeout() ||
        a.GetProtocolId() != b.GetProtocolId() || a.GetPayloadSize() != b.GetPayloadSize())
        return false;
    // Position matters: the same recipients added in a different order make the messages unequal.
    for (unsigned i = 0; i < a.GetNbRecipients(); ++i)
        if (!(a.GetRecipient(i) == b.GetRecipient(i)))
            return false;
    return true;
}

bool operator<(const RemoteMsg& a, const RemoteMsg& b) noexcept
{
    const auto ka = std::make_tuple(a.GetNbRecipients(), a.GetPayloadSize(), a.GetTimeout(), a.GetProtocolId());
    const auto kb = std::make_tuple(b.GetNbRecipients(), b.GetPayloadSize(), b.GetTimeout(), b.GetProtocolId());
    // The recipient count leads the tuple, so a message with one recipient sorts before one with
    // two, whatever their ids. Past this point both counts are equal.
    if (ka != kb)
        return ka < kb;
    // The first pair that differs decides the order.
    for (unsigned i = 0; i < a.GetNbRecipients(); ++i)
        if (!(a.GetRecipient(i) == b.GetRecipient(i)))
            return a.GetRecipient(i) < b.GetRecipient(i);
    // Equal in all fields, so neither sorts before the other.
    return false;
}

bool operator==(const RemoteRequest& a, const RemoteRequest& b) noexcept
{
    return a.GetSource() == b.GetSource() && a.GetProtocolId() == b.GetProtocolId() &&
           a.GetTicket() == b.GetTicket() && a.GetPayload() == b.GetPayload();
}

bool operator<(const RemoteRequest& a, const RemoteRequest& b) noexcept
{
    if (const int c = Detail::CompareUnsigned(a.GetSource(), b.GetSource()))
        return c < 0;
    if (a.GetProtocolId() != b.GetProtocolId())
        return a.GetProtocolId() < b.GetProtocolId();
    if (a.GetTicket() != b.GetTicket())
        return a.GetTicket() < b.GetTicket();
    return Detail::CompareUnsigned(a.GetPayload(), b.GetPayload()) < 0;
}

bool operator==(const RemoteResponse& a, const RemoteResponse& b) noexcept
{
    return a.GetSource() == b.GetSource() && a.WasDelivered() == b.WasDelivered() &&
           a.GetProtocolId() == b.GetProtocolId() && a.GetTicket() == b.GetTicket() &&
           a.GetPayload() == b.GetPayload();
}

bool operator<(const RemoteResponse& a, const RemoteResponse& b) noexcept
{
    if (const int c = Detail::CompareUnsigned(a.GetSource(), b.GetSource()))
        return c < 0;
    // With the same source, an undelivered response sorts before a delivered one.
    if (a.WasDelivered() != b.WasDelivered())
        return !a.WasDelivered();
    if (a.GetProtocolId() != b.GetProtocolId())
        return a.GetProtocolId() < b.GetProtocolId();
    if (a.GetTicket() != b.GetTicket())
        return a.GetTicket() < b.GetTicket();
    // The payload comes last, so its contents are compared only when all other fields are equal.
    return Detail::CompareUnsigned(a.GetPayload(), b.GetPayload()) < 0;
}

} // namespace QRV::Tevo::Messaging
