#pragma once
// Drive records: identity and health of a drive or enclosure (BaseInfo), and
// its read and write statistics (Stats) with the two-second windows behind the
// instantaneous bandwidth and the busy ratio.
#include <QRV/STRV/Helpers/Stat.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace QRV::STRV::Data::DiskImpl {

enum ControllerInterface : std::uint32_t { Sata = 0, Scsi = 1, UndeterminedInterface = 2 };
enum MediaTechnology : std::uint32_t { Rotational = 0, SolidState = 1, UndeterminedTechnology = 2 };
enum State : std::uint8_t { NotMounted = 0, Bad = 1, NoPartition = 3, Ok = 4, Unknown = 5 };
// The SCSI peripheral device type the unit reports.
enum DeviceType : std::uint8_t { DirectAccess = 0, EnclosureServices = 13 };

// Temperature or humidity figures of a drive; a limit the unit has no figure
// for holds NoFigure (128 for temperatures, 255 for humidity).
template <typename V, V NoFigure>
class EnvironmentalParam : public Helpers::ISerializableWithParams<EnvironmentalParam<V, NoFigure>> {
public:
    V highCritical = NoFigure;
    V lowCritical = NoFigure;
    V highOperating = NoFigure;
    V lowOperating = NoFigure;
    V current = 0;
    V lifeTimeMin = 0;
    V lifeTimeMax = 0;

    void Clear() override { *this = EnvironmentalParam(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};
using Temperature = EnvironmentalParam<unsigned char, 128>;
using Humidity = EnvironmentalParam<unsigned char, 255>;
extern template class EnvironmentalParam<unsigned char, 128>;
extern template class EnvironmentalParam<unsigned char, 255>;

class BaseInfo : public Helpers::ISerializableWithParams<BaseInfo> {
public:
    BaseInfo() = default;

    std::uint64_t GetSasNumber() const { return m_sasNumber; }
    void SetSasNumber(std::uint64_t v) { m_sasNumber = v; }
    std::uint64_t GetWorldWideNumber() const { return m_wwn; }
    void SetWorldWideNumber(std::uint64_t v) { m_wwn = v; }
    std::uint64_t GetCapacityInLba() const { return m_capacityInLba; }
    void SetCapacityInLba(std::uint64_t v) { m_capacityInLba = v; }
    std::uint32_t GetLBASize() const { return m_lbaSize; }
    void SetLBASize(std::uint32_t v) { m_lbaSize = v; }
    std::uint64_t GetPrimaryDefect() const { return m_primaryDefect; }
    void SetPrimaryDefect(std::uint64_t v) { m_primaryDefect = v; }
    std::uint64_t GetGrownDefect() const { return m_grownDefect; }
    void SetGrownDefect(std::uint64_t v) { m_grownDefect = v; }
    std::uint32_t GetPowerOnTime() const { return m_powerOnTime; }
    void SetPowerOnTime(std::uint32_t minutes) { m_powerOnTime = minutes; }
    std::uint32_t GetStartStopCycles() const { return m_startStopCycles; }
    void SetStartStopCycles(std::uint32_t v) { m_startStopCycles = v; }
    std::uint32_t GetPosition() const { return m_position; }
    void SetPosition(std::uint32_t v) { m_position = v; }

    std::uint64_t GetCapacityInBytes() const { return m_capacityInLba * m_lbaSize; }
    std::uint64_t GetCapacityInGB() const { return Helpers::ConvertBytesToGB(GetCapacityInBytes()); }

    const Temperature& GetTemperature() const { return m_temperature; }
    Temperature& GetTemperature() { return m_temperature; }
    const Humidity& GetHumidity() const { return m_humidity; }
    Humidity& GetHumidity() { return m_humidity; }

    // Setters keep the text up to its first NUL and trim blanks; the vendor,
    // model, revision and serial number setters also drop unprintable bytes.
    const std::string& GetVendor() const { return m_vendor; }
    const std::string& GetModel() const { return m_model; }
    const std::string& GetRevision() const { return m_revision; }
    const std::string& GetSerialNumber() const { return m_serial; }
    const std::string& GetYearOfManufacture() const { return m_yearOfManufacture; }
    const std::string& GetWeekOfManufacture() const { return m_weekOfManufacture; }
    const std::string& GetAccountingYear() const { return m_accountingYear; }
    const std::string& GetAccountingWeek() const { return m_accountingWeek; }
    void SetVendor(const std::string& v);
    void SetModel(const std::string& v);
    void SetRevision(const std::string& v);
    void SetSerialNumber(const std::string& v);
    void SetYearOfManufacture(const std::string& v);
    void SetWeekOfManufacture(const std::string& v);
    void SetAccountingYear(const std::string& v);
    void SetAccountingWeek(const std::string& v);

    void SetControllerInterface(ControllerInterface v) { m_interface = v; }
    bool IsSata() const { return m_interface == Sata; }
    bool IsScsi() const { return m_interface == Scsi; }
    void SetMediaTechnology(MediaTechnology v) { m_technology = v; }
    bool IsRotational() const { return m_technology == Rotational; }
    bool IsSSD() const { return m_technology == SolidState; }
    void SetState(State v) { m_state = v; }
    // Any stored state above 4 reads as 5 (unknown).
    State GetState() const { return m_state <= Ok ? m_state : Unknown; }
    void SetDeviceType(DeviceType v) { m_deviceType = v; }
    DeviceType GetDeviceType() const { return m_deviceType; }

    bool IsHitachi() const;
    bool IsIntel() const;
    bool IsSeagate() const;
    bool IsHgst() const;
    bool IsWesternDigital() const;

    void Clear() override { *this = BaseInfo(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint64_t m_sasNumber = 0;
    std::uint64_t m_wwn = 0;
    std::uint64_t m_capacityInLba = 0;
    std::uint64_t m_primaryDefect = 0;
    std::uint64_t m_grownDefect = 0;
    std::uint32_t m_lbaSize = 0;
    Temperature m_temperature;
    Humidity m_humidity;
    std::uint32_t m_powerOnTime = 0;
    std::string m_yearOfManufacture;
    std::string m_weekOfManufacture;
    std::string m_accountingYear;
    std::string m_accountingWeek;
    std::uint32_t m_startStopCycles = 0;
    ControllerInterface m_interface = UndeterminedInterface;
    MediaTechnology m_technology = UndeterminedTechnology;
    std::string m_vendor;
    std::string m_model;
    std::string m_revision;
    std::string m_serial;
    State m_state = Unknown;
    std::uint32_t m_position = 0;
    DeviceType m_deviceType = DirectAccess;
};

// Statistics of one direction. The windows and the busy/idle state are the
// unit's own bookkeeping: they are neither written nor read.
class ReadWriteStats : public Helpers::ISerializableWithParams<ReadWriteStats> {
public:
    using Clock = std::chrono::steady_clock;
    // The clock the windows read; tests hand in a fake one.
    using NowFunction = Clock::time_point (*)();

    explicit ReadWriteStats(NowFunction now = &Clock::now);

    std::uint32_t GetNbOperations() const { return m_nbOperations; }
    std::uint32_t GetNbFailed() const { return m_nbFailed; }
    std::uint64_t GetTotalBytesTransferred() const { return m_totalBytes; }
    // Bytes per second of each successful operation.
    const Helpers::Stat<unsigned int>& GetBandwidth() const { return m_bandwidth; }
    // Duration of each successful operation, microseconds.
    const Helpers::Stat<unsigned int>& GetTime() const { return m_time; }
    // Bytes per second over the last two seconds (as of the last UpdateWindow).
    std::uint32_t GetInstantaneousBandwidth() const { return m_instantBandwidth; }
    // Percent of the last two seconds spent busy (as of the last UpdateWindow).
    std::uint8_t GetUsageRatio() const { return m_usageRatio; }

    void AddOperation(unsigned int bytes, unsigned int durationUs, bool success);
    void SetStartStopOperation(bool start);
    void UpdateWindow();

    // Counters and statistics to 0; the windows and the busy/idle state stay.
    void Reset();
    void Clear() override { Reset(); }
    // Starts afresh: empty windows, a new idle period from now, counters cleared.
    void Restart();

    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    static constexpr std::chrono::nanoseconds kWindow{2'000'000'000};

    void TrimTransferWindow(Clock::time_point now);
    void TrimActivityWindow(Clock::time_point now);
    // Records the busy (or idle) period that ends now and opens the other kind.
    void ClosePeriod(bool busy, Clock::time_point now);

    std::uint32_t m_nbOperations = 0;
    std::uint32_t m_nbFailed = 0;
    std::uint64_t m_totalBytes = 0;
    Helpers::Stat<unsigned int> m_bandwidth;
    Helpers::Stat<unsigned int> m_time;
    std::uint32_t m_instantBandwidth = 0;
    std::uint8_t m_usageRatio = 0;

    NowFunction m_now;
    std::uint64_t m_bytesInWindow = 0;
    std::vector<std::pair<Clock::time_point, std::uint32_t>> m_transfers; // oldest first
    std::vector<std::pair<bool, std::chrono::nanoseconds>> m_activity;  // (busy, length), oldest first
    Clock::time_point m_busyStart;
    Clock::time_point m_idleStart;
    std::chrono::nanoseconds m_idleTotal{0};
    std::chrono::nanoseconds m_busyTotal{0};
    std::chrono::nanoseconds m_activityTotal{0};
    bool m_idle = true;
};

// Operations, failures, bytes and the two statistics; the windows are not compared.
bool operator==(const ReadWriteStats& a, const ReadWriteStats& b);

class Stats : public Helpers::ISerializableWithParams<Stats> {
public:
    explicit Stats(ReadWriteStats::NowFunction now = &ReadWriteStats::Clock::now) : m_read(now), m_write(now) {}

    const ReadWriteStats& GetRead() const { return m_read; }
    const ReadWriteStats& GetWrite() const { return m_write; }
    std::uint8_t GetTemperature() const { return m_temperature; }
    void SetTemperature(std::uint8_t v) { m_temperature = v; }
    std::uint8_t GetMinLifeTimeTemperature() const { return m_minLifeTimeTemperature; }
    void SetMinLifeTimeTemperature(std::uint8_t v) { m_minLifeTimeTemperature = v; }
    std::uint8_t GetMaxLifeTimeTemperature() const { return m_maxLifeTimeTemperature; }
    void SetMaxLifeTimeTemperature(std::uint8_t v) { m_maxLifeTimeTemperature = v; }
    std::uint32_t GetNbInQueue() const { return m_nbInQueue; }
    void SetNbInQueue(std::uint32_t v) { m_nbInQueue = v; }

    void AddOperation(unsigned int bytes, unsigned int durationUs, bool isRead, bool success)
    {
        (isRead ? m_read : m_write).AddOperation(bytes, durationUs, success);
    }
    void SetStartStopOperation(bool start, bool isRead) { (isRead ? m_read : m_write).SetStartStopOperation(start); }
    void UpdateWindow()
    {
        m_read.UpdateWindow();
        m_write.UpdateWindow();
    }

    void Reset();
    void Clear() override { Reset(); }
    void Restart();

    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    ReadWriteStats m_read;
    ReadWriteStats m_write;
    std::uint8_t m_temperature = 0;
    std::uint8_t m_minLifeTimeTemperature = 0;
    std::uint8_t m_maxLifeTimeTemperature = 0;
    std::uint32_t m_nbInQueue = 0;
};

class Disk : public Helpers::ISerializableWithParams<Disk> {
public:
    Disk() = default;
    Disk(BaseInfo info, Stats stats) : m_info(std::move(info)), m_stats(std::move(stats)) {}

    const BaseInfo& GetBaseInfo() const { return m_info; }
    const Stats& GetStats() const { return m_stats; }

    // What Disk() builds; the statistics' windows restart now.
    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    BaseInfo m_info;
    Stats m_stats;
};

// By position, then device type, then serial number; descending is the exact
// reverse (drives tied on all three keep no fixed order).
void SortDisksByPosition(std::vector<Disk>& disks, bool ascending);

// The drive summary line (see Logger::PrintDiskSummary), no line end.
std::ostream& operator<<(std::ostream& os, const Disk& disk);

} // namespace QRV::STRV::Data::DiskImpl
