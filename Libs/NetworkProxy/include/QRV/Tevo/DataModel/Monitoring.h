/*
 * Holds the monitoring figures as plain value records nested three deep: NetworkMonitoringInfo
 * owns a list of LocalMonitoringInfo, and each of those owns a list of SFPInfo beside its
 * bandwidth, synchronisation, election and messaging records. A producer fills them from the
 * inside out with the setters and writes the outermost one with WriteKLV. A consumer starts from a
 * default record, calls ReadKLV and goes on to the getters only if that returned true. A machine
 * is identified through its bandwidth record, so that one has to be set before the machine is
 * added by id. The records hold no lock, so sharing one between threads needs protection from its
 * owner.
 */
#pragma once
// The proxy's monitoring answer: per machine its SFP ports, bandwidth,
// protocol states and messaging statistics, and for the network the size of the
// shared database and the longest transfer times. Each record reads true only
// when all of its items were read.
#include <QRV/Generic/StrongType.h>
#include <QRV/Tevo/DataModel/BandwidthInfo.h>
#include <QRV/Tevo/DataModel/Debug.h>
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/RecordSupport.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace QRV::Tevo::DataModel {

// The empty tag only makes this instantiation a type of its own: a StrongType over the same 64-bit
// integer with another tag is a different type to the compiler.
struct _MacAddress {};
using MacAddress = QRV::Generic::StrongType<std::uint64_t, _MacAddress>;

namespace Keys {
// Keys tag the items in the encoded form, so writer and reader must agree on each value. If one
// side changes a key, the other no longer finds that item and the whole record reads false.
inline constexpr std::uint32_t CrcError = 0x6D99C2F9;
inline constexpr std::uint32_t OverflowError = 0x141B6110;
inline constexpr std::uint32_t GenError = 0xF7347D9D;
inline constexpr std::uint32_t PacketCounter = 0xF8257731;
inline constexpr std::uint32_t PauseCounter = 0x0442B812;
inline constexpr std::uint32_t PacketDropped = 0xEB81EAF8;
inline constexpr std::uint32_t LinkStatus = 0x1672D3B8;
// The two MAC addresses are the 8-byte items of a port; the seven keys above belong to its 4-byte
// items.
inline constexpr std::uint32_t HpsMac = 0x028EB288;
inline constexpr std::uint32_t FpgaMac = 0xC902DD50;
// From here to AccessFilterList the keys belong to the items of one machine; Machines and those
// after it belong to the network record.
inline constexpr std::uint32_t SFPs = 0xFF5CF3F0;
inline constexpr std::uint32_t LocalBw = 0xF78E1B5B;
inline constexpr std::uint32_t SyncInfo = 0x61E89C76;
inline constexpr std::uint32_t BullyInfo = 0x7FC08AA0;
inline constexpr std::uint32_t StorageInfo = 0x3BCB3648;
inline constexpr std::uint32_t AccessFilterList = 0x0A080345;
inline constexpr std::uint32_t Machines = 0x08B8EFBB;
inline constexpr std::uint32_t DbSize = 0xB04F99BC;
// The two transfer-time items have no key name: these are their key values.
inline constexpr std::uint32_t MaxTimeToTransferDbToASingleMachine = 0x5914EBF9;
inline constexpr std::uint32_t MaxTimeToTransferDbToAllMachines = 0x80F45AEC;
} // namespace Keys

class SFPInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    // Seven 4-byte items and two 8-byte items, each with its 8-byte header.
    static constexpr std::uint32_t EncodedSize = 7 * 12 + 2 * 16;
    // 7 * 12 is 84 and 2 * 16 is 32, together 116. This compares constants only and does not look
    // at WriteKLV, so a new item has to be added by hand both to the sum and to this figure.
    static_assert(EncodedSize == 116);

    SFPInfo() = default;
    SFPInfo(const SFPInfo&) = default;
    SFPInfo& operator=(const SFPInfo&) = default;
    // Declaring the destructor and the copies suppresses the implicit moves, so std::move on a
    // port copies it. That is cheap, since the nine fields are small and own no list.
    ~SFPInfo() override;

    std::uint32_t GetCrcError() const noexcept { return m_crcError; }
    std::uint32_t GetOverflowError() const noexcept { return m_overflowError; }
    std::uint32_t GetGenError() const noexcept { return m_genError; }
    std::uint32_t GetPacketCounter() const noexcept { return m_packetCounter; }
    std::uint32_t GetPauseCounter() const noexcept { return m_pauseCounter; }
    std::uint32_t GetPacketDropped() const noexcept { return m_packetDropped; }
    std::uint32_t GetLinkStatus() const noexcept { return m_linkStatus; }
    MacAddress GetHpsMacAddress() const noexcept { return m_hpsMac; }
    MacAddress GetFpgaMacAddress() const noexcept { return m_fpgaMac; }

    void SetCrcError(unsigned int v) noexcept { m_crcError = v; }
    void SetOverflowError(unsigned int v) noexcept { m_overflowError = v; }
    void SetGenError(unsigned int v) noexcept { m_genError = v; }
    void SetPacketCounter(unsigned int v) noexcept { m_packetCounter = v; }
    void SetPauseCounter(unsigned int v) noexcept { m_pauseCounter = v; }
    void SetPacketDropped(unsigned int v) noexcept { m_packetDropped = v; }
    void SetLinkStatus(unsigned int v) noexcept { m_linkStatus = v; }
    void SetHpsMacAddress(MacAddress v) noexcept { m_hpsMac = v; }
    void SetFpgaMacAddress(MacAddress v) noexcept { m_fpgaMac = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Counters start at zero, so a getter cannot tell a port that was never filled in from one
    // that counted nothing.
    std::uint32_t m_crcError = 0;
    std::uint32_t m_overflowError = 0;
    std::uint32_t m_genError = 0;
    std::uint32_t m_packetCounter = 0;
    std::uint32_t m_pauseCounter = 0;
    std::uint32_t m_packetDropped = 0;
    std::uint32_t m_linkStatus = 0;
    MacAddress m_hpsMac{};
    MacAddress m_fpgaMac{};
};

class LocalMonitoringInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    LocalMonitoringInfo() = default;
    LocalMonitoringInfo(const LocalMonitoringInfo&) = default;
    LocalMonitoringInfo& operator=(const LocalMonitoringInfo&) = default;
    // Has to be asked for explicitly, because the declared copies and destructor suppress the
    // implicit moves. Without it and the move assignment below, a moved record would copy its port
    // list.
    LocalMonitoringInfo(LocalMonitoringInfo&&) = default;
    LocalMonitoringInfo& operator=(LocalMonitoringInfo&&) = default;
    ~LocalMonitoringInfo() override;

    // The machine id of the local bandwidth record.
    const MachineId& GetNodeId() const noexcept { return m_localBw.GetLocal().GetMachineId(); }
    // Refers into this record: SetSFPs or ReadKLV may change the list, and it dies with the
    // record. NetworkMonitoringInfo::GetInfosOfMachine returns a temporary, so store that result
    // in a variable before keeping this reference.
    const std::vector<SFPInfo>& GetSFPs() const noexcept { return m_sfps; }
    const TevoBandwidthInfo& GetLocalBandwidthInfo() const noexcept { return m_localBw; }
    const StorageBandwidthInfo& GetStorageBandwidthInfo() const noexcept { return m_storage; }
    const TevoSyncDebug& GetSyncInfo() const noexcept { return m_sync; }
    const BullyDebug& GetBullyInfo() const noexcept { return m_bully; }
    const MessagingInfo& GetMessagingInfo() const noexcept { return m_messaging; }
    const TevoDataAccessListDebug& GetDataAccessFilterList() const noexcept { return m_accessFilter; }

    void SetSFPs(std::vector<SFPInfo> v) { m_sfps = std::move(v); }
    // Also changes the identity of the record, because GetNodeId reads the machine id from here
    // and no separate id is stored. Call it before handing the record to
    // NetworkMonitoringInfo::SetInfos, which matches by that id.
    void SetLocalBandwidthInfo(TevoBandwidthInfo v) { m_localBw = std::move(v); }
    void SetStorageBandwidthInfo(StorageBandwidthInfo v) { m_storage = v; }
    void SetSyncInfo(TevoSyncDebug v) { m_sync = v; }
    void SetBullyInfo(BullyDebug v) { m_bully = v; }
    void SetMessagingInfo(MessagingInfo v) { m_messaging = std::move(v); }
    void SetDataAccessFilterList(TevoDataAccessListDebug v) { m_accessFilter = v; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::vector<SFPInfo> m_sfps;
    TevoBandwidthInfo m_localBw;
    StorageBandwidthInfo m_storage;
    TevoSyncDebug m_sync;
    BullyDebug m_bully;
    MessagingInfo m_messaging;
    TevoDataAccessListDebug m_accessFilter;
};

class NetworkMonitoringInfo : public QRV::Generic::Serialization::IKLVSerializable {
public:
    NetworkMonitoringInfo() = default;
    NetworkMonitoringInfo(const NetworkMonitoringInfo&) = default;
    NetworkMonitoringInfo& operator=(const NetworkMonitoringInfo&) = default;
    NetworkMonitoringInfo(NetworkMonitoringInfo&&) = default;
    NetworkMonitoringInfo& operator=(NetworkMonitoringInfo&&) = default;
    ~NetworkMonitoringInfo() override;

    // References to single records in this list do not survive either SetInfos: replacing
    // overwrites them, and appending may reallocate the vector.
    const std::vector<LocalMonitoringInfo>& GetInfosOfMachines() const noexcept { return m_machines; }
    std::uint32_t GetDbSize() const noexcept { return m_dbSize; }
    std::chrono::nanoseconds GetMaxTimeToTransferDbToASingleMachine() const noexcept { return m_maxToOne; }
    std::chrono::nanoseconds GetMaxTimeToTransferDbToAllMachines() const noexcept { return m_maxToAll; }

    // Holds at most 4294967295. A caller with a 64-bit size has to check it first, as 4294967296
    // would convert to 0 without an error.
    void SetDbSize(unsigned int v) noexcept { m_dbSize = v; }
    // Coarser durations convert implicitly and without loss, so passing 5 milliseconds stores
    // 5000000 nanoseconds. A bare number does not compile, which keeps the unit visible at the
    // call.
    void SetMaxTimeToTransferDbToASingleMachine(const std::chrono::nanoseconds& v) noexcept { m_maxToOne = v; }
    void SetMaxTimeToTransferDbToAllMachines(const std::chrono::nanoseconds& v) noexcept { m_maxToAll = v; }

    // Replaces the whole list.
    void SetInfos(std::vector<LocalMonitoringInfo> infos) { m_machines = std::move(infos); }
    // Replaces the first record of the same machine id in place, else appends.
    void SetInfos(LocalMonitoringInfo info);
    // A copy of the first record of that machine, or a default record.
    LocalMonitoringInfo GetInfosOfMachine(const QRV::Generic::stack_string<16>& machineId) const;

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::vector<LocalMonitoringInfo> m_machines;
    std::uint32_t m_dbSize = 0;
    std::chrono::nanoseconds m_maxToOne{0};
    std::chrono::nanoseconds m_maxToAll{0};
};

// A field added to a record belongs in both of its operators. Left out of one, two records could
// compare equal and still be ordered one before the other.
bool operator==(const SFPInfo& a, const SFPInfo& b) noexcept;
bool operator<(const SFPInfo& a, const SFPInfo& b) noexcept;
// Being noexcept, a comparison that threw from a nested record would end the process through
// std::terminate.
bool operator==(const LocalMonitoringInfo& a, const LocalMonitoringInfo& b) noexcept;
bool operator<(const LocalMonitoringInfo& a, const LocalMonitoringInfo& b) noexcept;
bool operator==(const NetworkMonitoringInfo& a, const NetworkMonitoringInfo& b) noexcept;
bool operator<(const NetworkMonitoringInfo& a, const NetworkMonitoringInfo& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(SFPInfo)
QRV_TEVO_ORDER_FROM_LESS(LocalMonitoringInfo)
QRV_TEVO_ORDER_FROM_LESS(NetworkMonitoringInfo)

} // namespace QRV::Tevo::DataModel
