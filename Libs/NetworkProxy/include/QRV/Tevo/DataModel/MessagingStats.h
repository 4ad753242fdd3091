/*
 * Builds messaging statistics from nested value records. RttInfo summarises one direction,
 * RttInfos joins both directions for one peer, and ServiceInfo combines a list of peers with the
 * service's rates and queue length. MessagingInfo then holds two services side by side, while
 * TavrolixInfo holds one service with a numeric key. ServiceInfo is also what
 * TevoEngine::GetMessagingDebug returns. A count of 0 marks a direction without measurements, and
 * the summaries over peers rely on that.
 */
#pragma once
// Messaging statistics of one machine: round-trip times per peer and direction,
// the rates and queue of a messaging service, the microcode's and the host's
// services, and the host's report to the monitoring service. Each record reads
// true only when all of its items were read.
#include <QRV/Generic/StackString.h>
#include <QRV/Tevo/DataModel/Bandwidth.h>
#include <QRV/Tevo/RecordSupport.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace QRV::Tevo::DataModel {

namespace Keys {
// Hashed at compile time from the quoted text, so that text is part of the data format and must
// stay byte for byte the same between writer and reader.
inline constexpr std::uint32_t Min = QRV::Generic::Hash::Crc32("Min");
inline constexpr std::uint32_t Mean = QRV::Generic::Hash::Crc32("Mean");
inline constexpr std::uint32_t Max = QRV::Generic::Hash::Crc32("Max");
inline constexpr std::uint32_t Count = QRV::Generic::Hash::Crc32("Count");
inline constexpr std::uint32_t Id = QRV::Generic::Hash::Crc32("Id");
inline constexpr std::uint32_t Tx = QRV::Generic::Hash::Crc32("Tx");
inline constexpr std::uint32_t Rx = QRV::Generic::Hash::Crc32("Rx");
inline constexpr std::uint32_t TxBw = QRV::Generic::Hash::Crc32("TxBw");
inline constexpr std::uint32_t RxBw = QRV::Generic::Hash::Crc32("RxBw");
inline constexpr std::uint32_t InQueue = QRV::Generic::Hash::Crc32("InQueue");
inline constexpr std::uint32_t BwInfo = QRV::Generic::Hash::Crc32("BwInfo");
inline constexpr std::uint32_t Peers = QRV::Generic::Hash::Crc32("Peers");
inline constexpr std::uint32_t UCode = QRV::Generic::Hash::Crc32("UCode");
inline constexpr std::uint32_t Tavrolix = QRV::Generic::Hash::Crc32("Tavrolix");
inline constexpr std::uint32_t Key = QRV::Generic::Hash::Crc32("Key");
inline constexpr std::uint32_t MessagingInfo = QRV::Generic::Hash::Crc32("MessagingInfo");
} // namespace Keys

// Summary of the round trips in one direction: shortest, mean and longest time with the number
// measured. The single samples are not kept, so two summaries can be merged exactly only for the
// extremes and the count; a merged mean is subject to rounding.
class RttInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    RttInfo() = default;
    // Takes minimum, mean and maximum in that order. They share one type and are not checked
    // against each other, so swapped arguments go unnoticed.
    RttInfo(std::chrono::nanoseconds min, std::chrono::nanoseconds mean, std::chrono::nanoseconds max,
            unsigned long long count)
        : m_min(min), m_mean(mean), m_max(max), m_count(count)
    {
    }
    RttInfo(const RttInfo&) = default;
    RttInfo& operator=(const RttInfo&) = default;
    ~RttInfo() override;

    std::chrono::nanoseconds GetMin() const noexcept { return m_min; }
    std::chrono::nanoseconds GetMean() const noexcept { return m_mean; }
    std::chrono::nanoseconds GetMax() const noexcept { return m_max; }
    std::uint64_t GetCount() const noexcept { return m_count; }
    void SetMin(std::chrono::nanoseconds v) noexcept { m_min = v; }
    void SetMean(std::chrono::nanoseconds v) noexcept { m_mean = v; }
    void SetMax(std::chrono::nanoseconds v) noexcept { m_max = v; }
    // The count decides whether ServiceInfo takes this side into account. A summary filled in with
    // times but left at count 0 is ignored there.
    void SetCount(unsigned long long v) noexcept { m_count = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Zero times alone do not say that nothing was measured; test the count for that.
    std::chrono::nanoseconds m_min{0};
    std::chrono::nanoseconds m_mean{0};
    std::chrono::nanoseconds m_max{0};
    std::uint64_t m_count = 0;
};

// Both directions for a single peer, despite the plural name. The list of peers is in ServiceInfo.
class RttInfos : public QRV::Generic::Serialization::IKLVSerializable {
public:
    RttInfos() = default;
    // Leaves both directions at count 0, so such an entry is found by its id but adds nothing to
    // the summaries over peers. Being explicit, it keeps a bare machine id from turning into a
    // record unnoticed.
    explicit RttInfos(const QRV::Generic::stack_string<16>& id) : m_machineId(id) {}
    RttInfos(const QRV::Generic::stack_string<16>& id, const RttInfo& tx, const RttInfo& rx)
        : m_machineId(id), m_tx(tx), m_rx(rx)
    {
    }
    RttInfos(const RttInfos&) = default;
    RttInfos& operator=(const RttInfos&) = default;
    ~RttInfos() override;

    const QRV::Generic::stack_string<16>& GetMachineId() const noexcept { return m_machineId; }
    // The references from this getter and the next stay tied to this object. On the temporary that
    // ServiceInfo::GetPeer returns, copy the value or keep the entry in a variable first.
    const RttInfo& GetTx() const noexcept { return m_tx; }
    const RttInfo& GetRx() const noexcept { return m_rx; }
    void SetMachineId(QRV::Generic::stack_string<16> v) noexcept { m_machineId = v; }
    void SetTx(RttInfo v) { m_tx = v; }
    void SetRx(RttInfo v) { m_rx = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    QRV::Generic::stack_string<16> m_machineId;
    RttInfo m_tx;
    RttInfo m_rx;
};

// Send and receive rates of one messaging service with its queue length. It covers the service as
// a whole; figures per peer are in RttInfos.
class MessageBandwidthInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    MessageBandwidthInfo() = default;
    // Transmit comes before receive, and both have the same type, so the order must be watched at
    // the call.
    MessageBandwidthInfo(Bandwidth tx, Bandwidth rx, std::uint32_t nbInQueue) : m_tx(tx), m_rx(rx), m_inQueue(nbInQueue) {}
    MessageBandwidthInfo(const MessageBandwidthInfo&) = default;
    MessageBandwidthInfo& operator=(const MessageBandwidthInfo&) = default;
    ~MessageBandwidthInfo() override;

    Bandwidth GetTxBandwidth() const noexcept { return m_tx; }
    Bandwidth GetRxBandwidth() const noexcept { return m_rx; }
    std::uint32_t GetNbInQueue() const noexcept { return m_inQueue; }
    void SetTxBandwidth(Bandwidth v) noexcept { m_tx = v; }
    void SetRxBandwidth(Bandwidth v) noexcept { m_rx = v; }
    void SetNbInQueue(std::uint32_t v) noexcept { m_inQueue = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    Bandwidth m_tx;
    Bandwidth m_rx;
    std::uint32_t m_inQueue = 0;
};

// One messaging service: its overall rates and queue beside the round trips of its peers. The
// peers are kept in a plain vector, so neither unique ids nor an order is enforced.
class ServiceInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    ServiceInfo() = default;
    ServiceInfo(const ServiceInfo&) = default;
    ServiceInfo& operator=(const ServiceInfo&) = default;
    // The declared destructor and copy operations would otherwise suppress the moves, and handing
    // this record on by value would copy the peer list each time.
    ServiceInfo(ServiceInfo&&) = default;
    ServiceInfo& operator=(ServiceInfo&&) = default;
    ~ServiceInfo() override;

    const MessageBandwidthInfo& GetBwInfo() const noexcept { return m_bwInfo; }
    // Elements reached through this reference become invalid once SetPeers replaces the list.
    const std::vector<RttInfos>& GetPeers() const noexcept { return m_peers; }
    void SetBwInfo(MessageBandwidthInfo v) { m_bwInfo = v; }
    // Replaces the former list entirely. Entries with the same id are kept as given; GetPeer then
    // finds the first of them, but the summaries count each one.
    void SetPeers(std::vector<RttInfos> peers) { m_peers = std::move(peers); }

    // The first peer entry of that id, or an empty entry.
    RttInfos GetPeer(const QRV::Generic::stack_string<16>& machineId) const;
    // Over the peers whose selected side has a count other than 0; 0 when there is none.
    // The mean weighs each peer the same and truncates toward zero.
    std::chrono::nanoseconds GetMinRTT(bool tx) const noexcept;
    // Two peers with means of 100 ns over 1 trip and 201 ns over 1000 trips give 301 / 2, so 150
    // ns: the trip counts do not act as weights. A peer whose count is 0 on this side is left out
    // of the divisor too.
    std::chrono::nanoseconds GetMeanRTT(bool tx) const noexcept;
    // A result of 0 does not by itself prove that a round trip was measured. Check the peers'
    // counts when the difference matters.
    std::chrono::nanoseconds GetMaxRTT(bool tx) const noexcept;

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    MessageBandwidthInfo m_bwInfo;
    std::vector<RttInfos> m_peers;
};

// The microcode's service and the host's service of one machine, kept in separate members so that
// their peers and rates are not mixed.
class MessagingInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    MessagingInfo() = default;
    // Both arguments have the same type; the microcode's service comes first. They are taken by
    // value and moved on, so an rvalue argument costs no copy of its peer list.
    MessagingInfo(ServiceInfo ucode, ServiceInfo tavrolix) : m_ucode(std::move(ucode)), m_tavrolix(std::move(tavrolix)) {}
    MessagingInfo(const MessagingInfo&) = default;
    MessagingInfo& operator=(const MessagingInfo&) = default;
    // Restores the moves that the declared copy operations suppress, which lets both nested peer
    // lists change owner without being copied.
    MessagingInfo(MessagingInfo&&) = default;
    MessagingInfo& operator=(MessagingInfo&&) = default;
    ~MessagingInfo() override;

    const ServiceInfo& GetUCode() const noexcept { return m_ucode; }
    const ServiceInfo& GetTavrolix() const noexcept { return m_tavrolix; }
    void SetUCode(ServiceInfo v) { m_ucode = std::move(v); }
    void SetTavrolix(ServiceInfo v) { m_tavrolix = std::move(v); }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    ServiceInfo m_ucode;
    ServiceInfo m_tavrolix;
};

// The host's service figures together with the key sent along with them. Only copy operations are
// declared, so std::move on a whole record still copies the peer list.
class TavrolixInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    TavrolixInfo() = default;
    // The parameters run opposite to the members: the service comes first, then the key. The
    // initialisers follow the member order, which is the order in which they are carried out.
    TavrolixInfo(ServiceInfo messagingInfo, std::uint32_t key) : m_key(key), m_messagingInfo(std::move(messagingInfo)) {}
    TavrolixInfo(const TavrolixInfo&) = default;
    TavrolixInfo& operator=(const TavrolixInfo&) = default;
    ~TavrolixInfo() override;

    const ServiceInfo& GetMessagingInfo() const noexcept { return m_messagingInfo; }
    std::uint32_t GetKey() const noexcept { return m_key; }
    // Moves the argument into place, so passing an rvalue here hands over the peer list without a
    // copy.
    void SetMessagingInfo(ServiceInfo v) { m_messagingInfo = std::move(v); }
    void SetKey(std::uint32_t v) noexcept { m_key = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::uint32_t m_key = 0;
    ServiceInfo m_messagingInfo;
};

// These comparisons are noexcept although several of the records contain vectors. Compare the
// elements in place, because an allocation that fails inside would terminate the process.
bool operator==(const RttInfo& a, const RttInfo& b) noexcept;
bool operator<(const RttInfo& a, const RttInfo& b) noexcept;
bool operator==(const RttInfos& a, const RttInfos& b) noexcept;
bool operator<(const RttInfos& a, const RttInfos& b) noexcept;
bool operator==(const MessageBandwidthInfo& a, const MessageBandwidthInfo& b) noexcept;
bool operator<(const MessageBandwidthInfo& a, const MessageBandwidthInfo& b) noexcept;
bool operator==(const ServiceInfo& a, const ServiceInfo& b) noexcept;
bool operator<(const ServiceInfo& a, const ServiceInfo& b) noexcept;
bool operator==(const MessagingInfo& a, const MessagingInfo& b) noexcept;
bool operator<(const MessagingInfo& a, const MessagingInfo& b) noexcept;
bool operator==(const TavrolixInfo& a, const TavrolixInfo& b) noexcept;
bool operator<(const TavrolixInfo& a, const TavrolixInfo& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(RttInfo)
QRV_TEVO_ORDER_FROM_LESS(RttInfos)
QRV_TEVO_ORDER_FROM_LESS(MessageBandwidthInfo)
QRV_TEVO_ORDER_FROM_LESS(ServiceInfo)
QRV_TEVO_ORDER_FROM_LESS(MessagingInfo)
QRV_TEVO_ORDER_FROM_LESS(TavrolixInfo)

} // namespace QRV::Tevo::DataModel
