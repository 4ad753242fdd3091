/*
 * Holds monitoring figures as plain value records. BandwidthInfo describes one machine, and
 * TevoBandwidthInfo groups the local machine's record with a list of such records for its peers.
 * StorageBandwidthInfo stands apart and carries no machine id. Percentages are not stored: the
 * ratio getters compute them through BandwidthRatio at each call, so they follow the latest
 * setter. The records have no locking of their own.
 */
#pragma once
// Bandwidth figures of one machine in the proxy's monitoring answer: network
// rates with their share of the maximum, storage rates with their share of the
// rated bandwidth, and the rates of the machines it is connected to. Each
// record reads true only when all of its items were read.
#include <QRV/Generic/StackString.h>
#include <QRV/Tevo/DataModel/Bandwidth.h>
#include <QRV/Tevo/RecordSupport.h>

#include <cstdint>
#include <vector>

namespace QRV::Tevo::DataModel {

using MachineId = QRV::Generic::stack_string<16>;

namespace Keys {
// These keys are literal numbers, unlike those in Debug.h and MessagingStats.h, which are hashed
// from text. Renaming a constant here leaves its value as it is. The Keys namespace is shared by
// these headers, so a new name must not clash with theirs.
inline constexpr std::uint32_t TxBandwidth = 0xA88F9944;
inline constexpr std::uint32_t RxBandwidth = 0x403A5307;
inline constexpr std::uint32_t MaxBandwidth = 0x4F2CBF87;
// Inside Keys this constant hides the MachineId type alias of the enclosing namespace.
inline constexpr std::uint32_t MachineId = 0xE1CF465E;
inline constexpr std::uint32_t ReadBandwidth = 0x71F47130;
inline constexpr std::uint32_t WriteBandwidth = 0x6BEA2AEB;
inline constexpr std::uint32_t RatedBandwidth = 0xF48912B5;
inline constexpr std::uint32_t Local = 0x4A17A7EC;
inline constexpr std::uint32_t ConnectedMachines = 0xC1A37BC5;
} // namespace Keys

// Whole percentage value * 100 / base, rounded down, in 128 bits so that it never
// wraps; the low 32 bits of the quotient; 0 for a zero base; not clamped.
std::uint32_t BandwidthRatio(const Bandwidth& value, const Bandwidth& base) noexcept;

// One machine's transmit and receive rates with the maximum they are measured against.
class BandwidthInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    BandwidthInfo() = default;
    // The three rates share one type, so the compiler does not notice swapped arguments. The order
    // is transmit, receive, maximum.
    BandwidthInfo(const MachineId& id, Bandwidth tx, Bandwidth rx, Bandwidth max)
        : m_machineId(id), m_tx(tx), m_rx(rx), m_max(max)
    {
    }
    BandwidthInfo(const BandwidthInfo&) = default;
    BandwidthInfo& operator=(const BandwidthInfo&) = default;
    ~BandwidthInfo() override;

    const MachineId& GetMachineId() const noexcept { return m_machineId; }
    Bandwidth GetTxBandwidth() const noexcept { return m_tx; }
    Bandwidth GetRxBandwidth() const noexcept { return m_rx; }
    Bandwidth GetMaxBandwidth() const noexcept { return m_max; }
    // With 30 MB/s sent and a maximum of 80 MB/s this is 3000 / 80, so 37. A default record has a
    // zero maximum and gives 0.
    std::uint32_t GetTxRatio() const noexcept { return BandwidthRatio(m_tx, m_max); }
    std::uint32_t GetRxRatio() const noexcept { return BandwidthRatio(m_rx, m_max); }

    void SetMachineId(const MachineId& id) noexcept { m_machineId = id; }
    // Rates are stored as given, without a check against the maximum, so a ratio above 100 is
    // possible.
    void SetTxBandwidth(Bandwidth v) noexcept { m_tx = v; }
    void SetRxBandwidth(Bandwidth v) noexcept { m_rx = v; }
    void SetMaxBandwidth(Bandwidth v) noexcept { m_max = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    MachineId m_machineId;
    Bandwidth m_tx;
    Bandwidth m_rx;
    Bandwidth m_max;
};

// Read and write rates of the storage, measured against one rated figure that both directions
// share.
class StorageBandwidthInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    StorageBandwidthInfo() = default;
    StorageBandwidthInfo(Bandwidth read, Bandwidth write, Bandwidth rated) : m_read(read), m_write(write), m_rated(rated) {}
    StorageBandwidthInfo(const StorageBandwidthInfo&) = default;
    StorageBandwidthInfo& operator=(const StorageBandwidthInfo&) = default;
    ~StorageBandwidthInfo() override;

    Bandwidth GetReadBandwidth() const noexcept { return m_read; }
    Bandwidth GetWriteBandwidth() const noexcept { return m_write; }
    Bandwidth GetRatedBandwidth() const noexcept { return m_rated; }
    // The sum wraps modulo 2^64, as Bandwidth addition does.
    Bandwidth GetTotalBandwidth() const noexcept { return m_read + m_write; }
    std::uint32_t GetReadRatio() const noexcept { return BandwidthRatio(m_read, m_rated); }
    std::uint32_t GetWriteRatio() const noexcept { return BandwidthRatio(m_write, m_rated); }
    // Taken from the summed rates, so it can exceed the sum of the two rounded ratios. With 50
    // read, 50 written and 300 rated, each side gives 16 but the total gives 33.
    std::uint32_t GetTotalRatio() const noexcept { return BandwidthRatio(GetTotalBandwidth(), m_rated); }

    void SetReadBandwidth(Bandwidth v) noexcept { m_read = v; }
    void SetWriteBandwidth(Bandwidth v) noexcept { m_write = v; }
    void SetRatedBandwidth(Bandwidth v) noexcept { m_rated = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    Bandwidth m_read;
    Bandwidth m_write;
    Bandwidth m_rated;
};

// The local machine's figures beside those of the machines connected to it.
class TevoBandwidthInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    TevoBandwidthInfo() = default;
    TevoBandwidthInfo(const TevoBandwidthInfo&) = default;
    TevoBandwidthInfo& operator=(const TevoBandwidthInfo&) = default;
    // Declaring the copy operations and the destructor suppresses the implicit moves. Without
    // these two lines, moving the record would copy the vector.
    TevoBandwidthInfo(TevoBandwidthInfo&&) = default;
    TevoBandwidthInfo& operator=(TevoBandwidthInfo&&) = default;
    ~TevoBandwidthInfo() override;

    const BandwidthInfo& GetLocal() const noexcept { return m_local; }
    // Refers to the member itself: SetConnectedMachines or the end of this object invalidates
    // references to its elements.
    const std::vector<BandwidthInfo>& GetConnectedMachines() const noexcept { return m_connected; }
    // Connected machines with a transmit (receive) rate other than 0.
    std::uint32_t GetNbTx() const noexcept;
    // Counted apart from the transmit side, so a machine active both ways appears in both counts.
    std::uint32_t GetNbRx() const noexcept;

    void SetLocal(BandwidthInfo local) { m_local = local; }
    // Replaces the whole list. The parameter is by value, so a caller that passes an rvalue avoids
    // copying the elements.
    void SetConnectedMachines(std::vector<BandwidthInfo> machines) { m_connected = std::move(machines); }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    BandwidthInfo m_local;
    std::vector<BandwidthInfo> m_connected;
};

// The comparisons are noexcept, so an exception escaping one of them would terminate the process.
// Keep the bodies free of copies that allocate, above all for the record that holds a vector.
bool operator==(const BandwidthInfo& a, const BandwidthInfo& b) noexcept;
bool operator<(const BandwidthInfo& a, const BandwidthInfo& b) noexcept;
bool operator==(const StorageBandwidthInfo& a, const StorageBandwidthInfo& b) noexcept;
bool operator<(const StorageBandwidthInfo& a, const StorageBandwidthInfo& b) noexcept;
bool operator==(const TevoBandwidthInfo& a, const TevoBandwidthInfo& b) noexcept;
bool operator<(const TevoBandwidthInfo& a, const TevoBandwidthInfo& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(BandwidthInfo)
QRV_TEVO_ORDER_FROM_LESS(StorageBandwidthInfo)
QRV_TEVO_ORDER_FROM_LESS(TevoBandwidthInfo)

} // namespace QRV::Tevo::DataModel
