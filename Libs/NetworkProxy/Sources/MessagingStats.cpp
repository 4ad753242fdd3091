/*
 * Carries messaging statistics between KLV form and memory, and sums up round-trip times over the
 * peers of a service. The records are nested: a peer has a tx and an rx side, a service has a list
 * of peers and its bandwidth figures, and the outer records wrap further ones, so a read or write
 * at the top runs down through the inner ones. Writers stop at the first failure, while readers
 * try each field and combine the results. Comparisons follow the same nesting.
 */
#include <QRV/Tevo/DataModel/MessagingStats.h>

#include <limits>
#include <tuple>

namespace QRV::Tevo::DataModel {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

RttInfo::~RttInfo() = default;
RttInfos::~RttInfos() = default;
MessageBandwidthInfo::~MessageBandwidthInfo() = default;
ServiceInfo::~ServiceInfo() = default;
MessagingInfo::~MessagingInfo() = default;
TavrolixInfo::~TavrolixInfo() = default;

bool RttInfo::WriteKLV(KLVWriter& writer) const
{
    // The && chain ends at the first item that can't be added, so a false result may leave a
    // partly filled writer behind.
    return writer.AddItem(NumericKey(Keys::Min), m_min) && writer.AddItem(NumericKey(Keys::Mean), m_mean) &&
           writer.AddItem(NumericKey(Keys::Max), m_max) && writer.AddItem(NumericKey(Keys::Count), m_count);
}

bool RttInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Min), m_min);
    // The read comes before "&& ok", so that one missing value doesn't prevent the later ones from
    // being read.
    ok = reader.ReadItem(NumericKey(Keys::Mean), m_mean) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Max), m_max) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Count), m_count) && ok;
    return ok;
}

bool RttInfos::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Id), m_machineId) && writer.AddItem(NumericKey(Keys::Tx), m_tx) &&
           writer.AddItem(NumericKey(Keys::Rx), m_rx);
}

bool RttInfos::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Id), m_machineId);
    // Each direction is a complete RttInfo under a key of its own; a failure in tx still lets rx
    // be read.
    ok = reader.ReadItem(NumericKey(Keys::Tx), m_tx) && ok;
    ok = reader.ReadItem(NumericKey(Keys::Rx), m_rx) && ok;
    return ok;
}

bool MessageBandwidthInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::TxBw), m_tx) && writer.AddItem(NumericKey(Keys::RxBw), m_rx) &&
           writer.AddItem(NumericKey(Keys::InQueue), m_inQueue);
}

bool MessageBandwidthInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::TxBw), m_tx);
    ok = reader.ReadItem(NumericKey(Keys::RxBw), m_rx) && ok;
    ok = reader.ReadItem(NumericKey(Keys::InQueue), m_inQueue) && ok;
    return ok;
}

bool ServiceInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::BwInfo), m_bwInfo) &&
           writer.AddItemSpecialized(NumericKey(Keys::Peers), m_peers);
}

bool ServiceInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::BwInfo), m_bwInfo);
    // The peer list needs the Specialized call, matching the one in WriteKLV. It is read even if
    // the bandwidth figures failed.
    ok = reader.ReadItemSpecialized(NumericKey(Keys::Peers), m_peers) && ok;
    return ok;
}

// Returns a copy of the first peer with this id. An unknown id gives a default RttInfos, so the
// caller can't tell from the call alone whether the peer was found.
RttInfos ServiceInfo::GetPeer(const QRV::Generic::stack_string<16>& machineId) const
{
    for (const RttInfos& p : m_peers)
        if (p.GetMachineId() == machineId)
            return p;
    return RttInfos();
}

namespace {
// Picks the direction in one place, so the three RTT methods below can each serve tx and rx with a
// single loop.
const RttInfo& Side(const RttInfos& peer, bool tx) noexcept
{
    return tx ? peer.GetTx() : peer.GetRx();
}
} // namespace

std::chrono::nanoseconds ServiceInfo::GetMinRTT(bool tx) const noexcept
{
    constexpr auto none = std::numeric_limits<std::int64_t>::max();
    // Starts at the largest value, so the first peer with samples replaces it.
    std::int64_t best = none;
    for (const RttInfos& p : m_peers) {
        const RttInfo& s = Side(p, tx);
        // Peers without samples are left out, as their minimum means nothing. With minimum 5 at
        // count 0 and minimum 8 at count 3, the result is 8.
        if (s.GetCount() != 0 && s.GetMin().count() < best)
            best = s.GetMin().count();
    }
    // If no peer had samples the result is 0 rather than the start value, so 0 can mean "nothing
    // measured".
    return std::chrono::nanoseconds(best == none ? 0 : best);
}

std::chrono::nanoseconds ServiceInfo::GetMaxRTT(bool tx) const noexcept
{
    constexpr auto none = std::numeric_limits<std::int64_t>::min();
    // Starts at the smallest value, the counterpart of GetMinRTT, and is likewise turned into 0 if
    // no peer has samples.
    std::int64_t best = none;
    for (const RttInfos& p : m_peers) {
        const RttInfo& s = Side(p, tx);
        if (s.GetCount() != 0 && s.GetMax().count() > best)
            best = s.GetMax().count();
    }
    return std::chrono::nanoseconds(best == none ? 0 : best);
}

std::chrono::nanoseconds ServiceInfo::GetMeanRTT(bool tx) const noexcept
{
    // Summed in 128 bits: no peer list can overflow it.
    __int128 sum = 0;
    std::int64_t n = 0;
    for (const RttInfos& p : m_peers) {
        const RttInfo& s = Side(p, tx);
        if (s.GetCount() != 0) {
            // Each peer counts once, whatever its number of samples: a mean of 10 over 100 samples
            // and a mean of 20 over one sample give 15.
            sum += s.GetMean().count();
            ++n;
        }
    }
    // Guards against dividing by zero when no peer has samples. The division drops the fraction,
    // so 10 and 15 give 12. An average of 64-bit values fits 64 bits again, which makes the
    // narrowing cast lossless.
    return std::chrono::nanoseconds(n == 0 ? 0 : static_cast<std::int64_t>(sum / n));
}

bool MessagingInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::UCode), m_ucode) && writer.AddItem(NumericKey(Keys::Tavrolix), m_tavrolix);
}

bool MessagingInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::UCode), m_ucode);
    // Tried even when UCode failed, with the failure kept in ok.
    ok = reader.ReadItem(NumericKey(Keys::Tavrolix), m_tavrolix) && ok;
    return ok;
}

bool TavrolixInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Key), m_key) &&
           writer.AddItem(NumericKey(Keys::MessagingInfo), m_messagingInfo);
}

bool TavrolixInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Key), m_key);
    // Reads the nested record, whose own ReadKLV result has to reach the caller through this
    // return value.
    ok = reader.ReadItem(NumericKey(Keys::MessagingInfo), m_messagingInfo) && ok;
    return ok;
}

// ------------------------------------------------------------------ comparisons

bool operator==(const RttInfo& a, const RttInfo& b) noexcept
{
    return a.GetMin() == b.GetMin() && a.GetMean() == b.GetMean() && a.GetMax() == b.GetMax() &&
           a.GetCount() == b.GetCount();
}

bool operator<(const RttInfo& a, const RttInfo& b) noexcept
{
    // The minimum decides first: (1, 9, 9, 4) sorts before (2, 2, 2, 4), although its mean and
    // maximum are larger.
    return std::make_tuple(a.GetMin(), a.GetMean(), a.GetMax(), a.GetCount()) <
           std::make_tuple(b.GetMin(), b.GetMean(), b.GetMax(), b.GetCount());
}

bool operator==(const RttInfos& a, const RttInfos& b) noexcept
{
    return a.GetMachineId() == b.GetMachineId() && a.GetTx() == b.GetTx() && a.GetRx() == b.GetRx();
}

bool operator<(const RttInfos& a, const RttInfos& b) noexcept
{
    // The machine id leads, so sorted peers are grouped by machine before their timings matter.
    if (a.GetMachineId() != b.GetMachineId())
        return a.GetMachineId() < b.GetMachineId();
    if (a.GetTx() != b.GetTx())
        return a.GetTx() < b.GetTx();
    return a.GetRx() < b.GetRx();
}

bool operator==(const MessageBandwidthInfo& a, const MessageBandwidthInfo& b) noexcept
{
    return a.GetTxBandwidth() == b.GetTxBandwidth() && a.GetRxBandwidth() == b.GetRxBandwidth() &&
           a.GetNbInQueue() == b.GetNbInQueue();
}

bool operator<(const MessageBandwidthInfo& a, const MessageBandwidthInfo& b) noexcept
{
    return std::make_tuple(a.GetTxBandwidth(), a.GetRxBandwidth(), a.GetNbInQueue()) <
           std::make_tuple(b.GetTxBandwidth(), b.GetRxBandwidth(), b.GetNbInQueue());
}

bool operator==(const ServiceInfo& a, const ServiceInfo& b) noexcept
{
    return a.GetBwInfo() == b.GetBwInfo() && a.GetPeers() == b.GetPeers();
}

bool operator<(const ServiceInfo& a, const ServiceInfo& b) noexcept
{
    if (a.GetBwInfo() != b.GetBwInfo())
        return a.GetBwInfo() < b.GetBwInfo();
    // Reached only with equal bandwidth figures.
    return Detail::ListLess(a.GetPeers(), b.GetPeers());
}

bool operator==(const MessagingInfo& a, const MessagingInfo& b) noexcept
{
    return a.GetUCode() == b.GetUCode() && a.GetTavrolix() == b.GetTavrolix();
}

bool operator<(const MessagingInfo& a, const MessagingInfo& b) noexcept
{
    if (a.GetUCode() != b.GetUCode())
        return a.GetUCode() < b.GetUCode();
    // With equal UCode parts, the Tavrolix part alone settles the order.
    return a.GetTavrolix() < b.GetTavrolix();
}

bool operator==(const TavrolixInfo& a, const TavrolixInfo& b) noexcept
{
    return a.GetKey() == b.GetKey() && a.GetMessagingInfo() == b.GetMessagingInfo();
}

bool operator<(const TavrolixInfo& a, const TavrolixInfo& b) noexcept
{
    // Records with different keys are ordered without looking at their statistics.
    if (a.GetKey() != b.GetKey())
        return a.GetKey() < b.GetKey();
    return a.GetMessagingInfo() < b.GetMessagingInfo();
}

} // namespace QRV::Tevo::DataModel
