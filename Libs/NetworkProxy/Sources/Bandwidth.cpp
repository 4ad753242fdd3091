/*
 * Serializes bandwidth figures as key-value records and compares them. A single rate is nested in
 * the per-machine and storage records, and the per-machine record is nested in turn in the summary
 * of the local machine and its connected ones. Writers stop at the first item that fails, while
 * readers try every item and return false if one could not be read, so an object may be partly
 * updated after a failed read.
 */
#include <QRV/Tevo/DataModel/Bandwidth.h>
#include <QRV/Tevo/DataModel/BandwidthInfo.h>

#include <tuple>

namespace QRV::Tevo::DataModel {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

Bandwidth::~Bandwidth() = default;

bool Bandwidth::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(KeyValue), m_rate);
}

bool Bandwidth::ReadKLV(const KLVReader& reader)
{
    return reader.ReadItem(NumericKey(KeyValue), m_rate);
}

// Gives value as a whole percentage of base, rounded down: 250 against 1000 is 25, and 1 against 3
// is 33. The result is not capped, so 300 against 200 is 150.
std::uint32_t BandwidthRatio(const Bandwidth& value, const Bandwidth& base) noexcept
{
    const std::uint64_t b = base.AsBytePerSecond().Get();
    // A zero base yields 0 instead of a division by zero.
    if (b == 0)
        return 0;
    // Multiplying by 100 first keeps the precision, and 128 bits keep the product from overflowing
    // for large 64-bit rates.
    const unsigned __int128 product = static_cast<unsigned __int128>(value.AsBytePerSecond().Get()) * 100u;
    return static_cast<std::uint32_t>(product / b);
}

BandwidthInfo::~BandwidthInfo() = default;
StorageBandwidthInfo::~StorageBandwidthInfo() = default;
TevoBandwidthInfo::~TevoBandwidthInfo() = default;

bool BandwidthInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::TxBandwidth), m_tx) && writer.AddItem(NumericKey(Keys::RxBandwidth), m_rx) &&
           writer.AddItem(NumericKey(Keys::MaxBandwidth), m_max) &&
           writer.AddItem(NumericKey(Keys::MachineId), m_machineId);
}

bool BandwidthInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::TxBandwidth), m_tx);
    // The read stands before && ok so that it runs even when an earlier item failed; swapped, one
    // missing item would leave the rest unread.
    ok = reader.ReadItem(NumericKey(Keys::RxBandwidth), m_rx) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MaxBandwidth), m_max) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MachineId), m_machineId) && ok;
    return ok;
}

bool StorageBandwidthInfo::WriteKLV(KLVWriter& writer) const
{
    // The chain ends at the first failure, leaving the items before it already in the writer.
    return writer.AddItem(NumericKey(Keys::ReadBandwidth), m_read) &&
           writer.AddItem(NumericKey(Keys::WriteBandwidth), m_write) &&
           writer.AddItem(NumericKey(Keys::RatedBandwidth), m_rated);
}

bool StorageBandwidthInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::ReadBandwidth), m_read);
    ok = reader.ReadItem(NumericKey(Keys::WriteBandwidth), m_write) && ok;
    ok = reader.ReadItem(NumericKey(Keys::RatedBandwidth), m_rated) && ok;
    return ok;
}

// Counts the connected machines whose transmit rate differs from a default-constructed one. The
// local machine is not included.
std::uint32_t TevoBandwidthInfo::GetNbTx() const noexcept
{
    std::uint32_t n = 0;
    for (const BandwidthInfo& m : m_connected)
        n += m.GetTxBandwidth() != Bandwidth() ? 1u : 0u;
    return n;
}

std::uint32_t TevoBandwidthInfo::GetNbRx() const noexcept
{
    std::uint32_t n = 0;
    // With receive rates of 0, 5 and 8 against a default of 0, this counts 2.
    for (const BandwidthInfo& m : m_connected)
        n += m.GetRxBandwidth() != Bandwidth() ? 1u : 0u;
    return n;
}

bool TevoBandwidthInfo::WriteKLV(KLVWriter& writer) const
{
    // The local record is a plain item; the list of machines goes through the specialized call,
    // and the reader has to use the matching one.
    return writer.AddItem(NumericKey(Keys::Local), m_local) &&
           writer.AddItemSpecialized(NumericKey(Keys::ConnectedMachines), m_connected);
}

bool TevoBandwidthInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::Local), m_local);
    // The list is read even if the local record was missing, and the result is still false then.
    ok = reader.ReadItemSpecialized(NumericKey(Keys::ConnectedMachines), m_connected) && ok;
    return ok;
}

bool operator==(const BandwidthInfo& a, const BandwidthInfo& b) noexcept
{
    return a.GetMachineId() == b.GetMachineId() && a.GetTxBandwidth() == b.GetTxBandwidth() &&
           a.GetRxBandwidth() == b.GetRxBandwidth() && a.GetMaxBandwidth() == b.GetMaxBandwidth();
}

bool operator<(const BandwidthInfo& a, const BandwidthInfo& b) noexcept
{
    // The machine id decides first, so a sorted list is grouped by machine; the rates only break
    // ties. The fields are those equality compares, so two records are equal exactly when neither
    // is less.
    if (a.GetMachineId() != b.GetMachineId())
        return a.GetMachineId() < b.GetMachineId();
    return std::make_tuple(a.GetTxBandwidth(), a.GetRxBandwidth(), a.GetMaxBandwidth()) <
           std::make_tuple(b.GetTxBandwidth(), b.GetRxBandwidth(), b.GetMaxBandwidth());
}

bool operator==(const StorageBandwidthInfo& a, const StorageBandwidthInfo& b) noexcept
{
    return a.GetReadBandwidth() == b.GetReadBandwidth() && a.GetWriteBandwidth() == b.GetWriteBandwidth() &&
           a.GetRatedBandwidth() == b.GetRatedBandwidth();
}

bool operator<(const StorageBandwidthInfo& a, const StorageBandwidthInfo& b) noexcept
{
    // Compares lexicographically: the write rate matters only when the read rates are equal, and
    // the rated one only when both are.
    return std::make_tuple(a.GetReadBandwidth(), a.GetWriteBandwidth(), a.GetRatedBandwidth()) <
           std::make_tuple(b.GetReadBandwidth(), b.GetWriteBandwidth(), b.GetRatedBandwidth());
}

bool operator==(const TevoBandwidthInfo& a, const TevoBandwidthInfo& b) noexcept
{
    return a.GetLocal() == b.GetLocal() && a.GetConnectedMachines() == b.GetConnectedMachines();
}

bool operator<(const TevoBandwidthInfo& a, const TevoBandwidthInfo& b) noexcept
{
    // The connected machines are compared only when the local records are equal.
    if (a.GetLocal() != b.GetLocal())
        return a.GetLocal() < b.GetLocal();
    return Detail::ListLess(a.GetConnectedMachines(), b.GetConnectedMachines());
}

} // namespace QRV::Tevo::DataModel
