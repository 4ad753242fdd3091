/*
 * Defines the records that travel over the proxy links, each able to write itself to and read
 * itself from a KLV stream under keys hashed from item names. An outgoing message starts with a
 * RemoteMsg, which names the protocol, the time-out, the payload size and up to 64 recipients,
 * each with its own ticket. What arrives is a RemoteRequest or a RemoteResponse, which carries the
 * sender's id, protocol, ticket and the payload bytes themselves. The ticket is the link between
 * the two directions: a response is matched to its request by it. Equality and `<` are declared
 * per record, and the other orderings are derived from `<`.
 */
#pragma once
// Records of the proxy's messaging service: the header this server puts in
// front of each request or response (RemoteMsg with its recipients), and the
// requests and responses the proxy delivers from other servers. Each record
// reads true only when all of its items were read.
#include <QRV/Generic/StackString.h>
#include <QRV/Generic/StrongType.h>
#include <QRV/Tevo/RecordSupport.h>

#include <array>
#include <cstdint>
#include <vector>

namespace QRV::Tevo::Messaging {

// Empty tags: they make the three wrappers below different types although each holds a 32-bit
// number, so a ticket and a protocol id stay distinct in signatures and overloads.
struct _RemoteTicket {};
struct _ProtocolId {};
struct _CmdId {};

using RemoteTicket = QRV::Generic::StrongType<std::uint32_t, _RemoteTicket>;
using ProtocolId = QRV::Generic::StrongType<std::uint32_t, _ProtocolId>;
using CmdId = QRV::Generic::StrongType<std::uint32_t, _CmdId>;

namespace Keys {
// Computed at compile time from the text, so the spelling and case of each string are part of the
// format: changing one changes the key, and records from the other side no longer match. Inside
// Messaging, `Keys::` means this namespace and hides the Keys of Node.h.
inline constexpr std::uint32_t Id = QRV::Generic::Hash::Crc32("Id");
inline constexpr std::uint32_t Ticket = QRV::Generic::Hash::Crc32("Ticket");
inline constexpr std::uint32_t Recipients = QRV::Generic::Hash::Crc32("Recipients");
inline constexpr std::uint32_t PayloadSize = QRV::Generic::Hash::Crc32("PayloadSize");
inline constexpr std::uint32_t Timeout = QRV::Generic::Hash::Crc32("Timeout");
// Within Keys this name hides the ProtocolId type, and outside it the two are told apart by the
// `Keys::` prefix.
inline constexpr std::uint32_t ProtocolId = QRV::Generic::Hash::Crc32("ProtocolId");
inline constexpr std::uint32_t Source = QRV::Generic::Hash::Crc32("Source");
inline constexpr std::uint32_t Request = QRV::Generic::Hash::Crc32("Request");
inline constexpr std::uint32_t Delivered = QRV::Generic::Hash::Crc32("Delivered");
} // namespace Keys

// One destination of a message with the ticket of its request. Tickets are per recipient, so a
// message to three nodes has three of them and each can end differently.
class Recipient : public QRV::Generic::Serialization::IKLVSerializable {
public:
    Recipient() = default;
    Recipient(const QRV::Generic::stack_string<16>& id, RemoteTicket ticket) : m_id(id), m_ticket(ticket) {}
    Recipient(const Recipient&) = default;
    Recipient& operator=(const Recipient&) = default;
    ~Recipient() override;

    const QRV::Generic::stack_string<16>& GetId() const noexcept { return m_id; }
    RemoteTicket GetTicket() const noexcept { return m_ticket; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    QRV::Generic::stack_string<16> m_id;
    RemoteTicket m_ticket{};
};

class RemoteMsg : public QRV::Generic::Serialization::IKLVSerializable {
public:
    // Sets the size of the array below and so the size of each RemoteMsg, whether its places are
    // used or not.
    static constexpr std::uint32_t MaxRecipients = 64;

    RemoteMsg() = default;
    RemoteMsg(const RemoteMsg&) = default;
    RemoteMsg& operator=(const RemoteMsg&) = default;
    ~RemoteMsg() override;

    // False, and nothing changes, when 64 recipients are held.
    bool AddRecipient(const Recipient& recipient);
    // Back to no recipients, so that one header can be reused without building its 64 places again.
    void ClearRecipients() noexcept { m_count = 0; }
    // Only the slots below this count are in use. ClearRecipients resets the count alone, so later
    // slots may still hold recipients of an earlier message.
    std::uint32_t GetNbRecipients() const noexcept { return m_count; }
    // Slot i, or one shared empty recipient at or beyond the count.
    const Recipient& GetRecipient(unsigned i) const noexcept;

    // The setters return the record itself so that a header can be filled in one chained
    // expression.
    RemoteMsg& SetPayloadSize(std::uint32_t size) noexcept { m_payloadSize = size; return *this; }
    // Milliseconds, whereas ProxyClient holds its time-outs in nanoseconds, so a value has to be
    // divided by 1000000 first: 10 s is 10000000000 there and 10000 here.
    RemoteMsg& SetTimeout(std::uint32_t milliseconds) noexcept { m_timeout = milliseconds; return *this; }
    RemoteMsg& SetProtocolId(ProtocolId id) noexcept { m_protocolId = id; return *this; }
    std::uint32_t GetPayloadSize() const noexcept { return m_payloadSize; }
    std::uint32_t GetTimeout() const noexcept { return m_timeout; }
    ProtocolId GetProtocolId() const noexcept { return m_protocolId; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    // A recipient count above 64 fails the read and leaves no recipients.
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Held inside the record, so adding a recipient allocates no array, but copying a header
    // copies all 64 places.
    std::array<Recipient, MaxRecipients> m_recipients{};
    std::uint32_t m_count = 0;
    // A size only: the header never holds the payload bytes, unlike the two records that follow.
    std::uint32_t m_payloadSize = 0;
    std::uint32_t m_timeout = 0;
    ProtocolId m_protocolId{};
};

class RemoteRequest : public QRV::Generic::Serialization::IKLVSerializable {
public:
    RemoteRequest() = default;
    // The payload is taken by value and then moved in: a caller that moves its vector into the
    // call avoids copying the bytes.
    RemoteRequest(const QRV::Generic::stack_string<16>& source, ProtocolId protocol, RemoteTicket ticket,
                  std::vector<std::uint8_t> payload)
        : m_source(source), m_protocolId(protocol), m_ticket(ticket), m_payload(std::move(payload))
    {
    }
    RemoteRequest(const RemoteRequest&) = default;
    RemoteRequest& operator=(const RemoteRequest&) = default;
    // Has to be written out, because the declared destructor stops the compiler from adding moves
    // by itself, and a move would then silently copy the payload.
    RemoteRequest(RemoteRequest&&) = default;
    RemoteRequest& operator=(RemoteRequest&&) = default;
    ~RemoteRequest() override;

    const QRV::Generic::stack_string<16>& GetSource() const noexcept { return m_source; }
    ProtocolId GetProtocolId() const noexcept { return m_protocolId; }
    RemoteTicket GetTicket() const noexcept { return m_ticket; }
    // A reference into the record: it must not be used after the record is destroyed, and
    // assigning to the record changes what it shows.
    const std::vector<std::uint8_t>& GetPayload() const noexcept { return m_payload; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    QRV::Generic::stack_string<16> m_source;
    ProtocolId m_protocolId{};
    RemoteTicket m_ticket{};
    std::vector<std::uint8_t> m_payload;
};

// Has the same items as a request plus the delivered flag, which tells an answer from a message
// that did not reach its destination.
class RemoteResponse : public QRV::Generic::Serialization::IKLVSerializable {
public:
    RemoteResponse() = default;
    RemoteResponse(bool delivered, const QRV::Generic::stack_string<16>& source, ProtocolId protocol,
                   RemoteTicket ticket, std::vector<std::uint8_t> payload)
        : m_delivered(delivered), m_source(source), m_protocolId(protocol), m_ticket(ticket),
          m_payload(std::move(payload))
    {
    }
    RemoteResponse(const RemoteResponse&) = default;
    RemoteResponse& operator=(const RemoteResponse&) = default;
    RemoteResponse(RemoteResponse&&) = default;
    RemoteResponse& operator=(RemoteResponse&&) = default;
    ~RemoteResponse() override;

    bool WasDelivered() const noexcept { return m_delivered; }
    const QRV::Generic::stack_string<16>& GetSource() const noexcept { return m_source; }
    ProtocolId GetProtocolId() const noexcept { return m_protocolId; }
    RemoteTicket GetTicket() const noexcept { return m_ticket; }
    const std::vector<std::uint8_t>& GetPayload() const noexcept { return m_payload; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Starts false, so a record that was never filled does not pass for an answer.
    bool m_delivered = false;
    QRV::Generic::stack_string<16> m_source;
    ProtocolId m_protocolId{};
    RemoteTicket m_ticket{};
    std::vector<std::uint8_t> m_payload;
};

// Texts and payloads order by unsigned bytes, a prefix first.
bool operator==(const Recipient& a, const Recipient& b) noexcept;
// For payloads this puts {1, 2} before {1, 2, 0}, and {0x7F} before {0x80}.
bool operator<(const Recipient& a, const Recipient& b) noexcept;
bool operator==(const RemoteMsg& a, const RemoteMsg& b) noexcept;
bool operator<(const RemoteMsg& a, const RemoteMsg& b) noexcept;
bool operator==(const RemoteRequest& a, const RemoteRequest& b) noexcept;
bool operator<(const RemoteRequest& a, const RemoteRequest& b) noexcept;
bool operator==(const RemoteResponse& a, const RemoteResponse& b) noexcept;
bool operator<(const RemoteResponse& a, const RemoteResponse& b) noexcept;
// Expands to whole functions, hence no semicolon. `a <= b` becomes `!(b < a)`, so `<` and `==`
// have to look at the same items: if `<` skipped one, two records differing only there would be
// both `<=` and `>=` and yet unequal.
QRV_TEVO_ORDER_FROM_LESS(Recipient)
QRV_TEVO_ORDER_FROM_LESS(RemoteMsg)
QRV_TEVO_ORDER_FROM_LESS(RemoteRequest)
QRV_TEVO_ORDER_FROM_LESS(RemoteResponse)

} // namespace QRV::Tevo::Messaging
