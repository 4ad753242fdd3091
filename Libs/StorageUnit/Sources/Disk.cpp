/*
 * Keeps the identity and the running statistics of a drive and converts them to and from keyed
 * records. The records nest: a Disk holds a BaseInfo and a Stats, and Stats holds one
 * ReadWriteStats for reads and one for writes. ReadWriteStats gathers transfers and busy or idle
 * periods in two sliding windows. UpdateWindow turns these into the instant bandwidth and usage
 * ratio, so it has to run before serializing if those two values are to be current. Reading tries
 * every item and returns false if one of them fails.
 */
#include <QRV/STRV/Data/Disk.h>

#include <QRV/Generic/StringHelpers.h>

#include <algorithm>

namespace QRV::STRV::Data::DiskImpl {

using Helpers::Key;
using Helpers::KLVSerializer;
using std::chrono::nanoseconds;

namespace {
// Writing and reading share these constants, so changing a key changes both what is sent and what
// is looked for in a received record.
constexpr Key kHighCritical{"HighCritical"};
constexpr Key kLowCritical{"LowCritical"};
constexpr Key kHighOperating{"HighOperating"};
constexpr Key kLowOperating{"LowOperating"};
constexpr Key kCurrent{"Current"};
constexpr Key kLifeTimeMin{"LifeTimeMin"};
constexpr Key kLifeTimeMax{"LifeTimeMax"};

constexpr Key kSasNumber{"SasNumber"};
constexpr Key kWWN{"WWN"};
constexpr Key kCapacityInLba{"CapacityInLba"};
constexpr Key kPrimaryDefect{"PrimaryDefect"};
constexpr Key kGrownDefect{"GrownDefect"};
constexpr Key kLbaSize{"LbaSize"};
// Used twice: for a nested record in BaseInfo and for a plain number in Stats. They do not collide
// because each sits in its own nested record.
constexpr Key kTemperature{"Temperature"};
constexpr Key kHumidity{"Humidity"};
constexpr Key kPowerOnTime{"PowerOnTime"};
constexpr Key kYearOfManufacture{"YearOfManufacture"};
constexpr Key kWeekOfManufacture{"WeekOfManufacture"};
constexpr Key kAccountingYear{"AccountingYear"};
constexpr Key kAccountingWeek{"AccountingWeek"};
constexpr Key kStartStopCycles{"StartStopCycles"};
constexpr Key kInterface{"Interface"};
constexpr Key kTechnology{"Technology"};
constexpr Key kVendor{"Vendor"};
constexpr Key kModel{"Model"};
constexpr Key kRevision{"Revision"};
constexpr Key kSerial{"Serial"};
constexpr Key kState{"State"};
constexpr Key kPosition{"Position"};
constexpr Key kDeviceType{"DeviceType"};

constexpr Key kNbOperations{"NbOperations"};
constexpr Key kNbFailed{"NbFailed"};
constexpr Key kTotalBytesTransferred{"TotalBytesTransferred"};
constexpr Key kBandwidth{"Bandwidth"};
constexpr Key kTime{"Time"};
constexpr Key kInstantBandwidth{"InstantBandwidth"};
constexpr Key kUsageRatio{"UsageRatio"};

constexpr Key kRead{"Read"};
constexpr Key kWrite{"Write"};
constexpr Key kMinLifeTimeTemperature{"MinLifeTimeTemperature"};
constexpr Key kMaxLifeTimeTemperature{"MaxLifeTimeTemperature"};
constexpr Key kNbInQueue{"NbInQueue"};

constexpr Key kData{"Data"};
constexpr Key kStats{"Stats"};

// Up to the first NUL, blanks trimmed; the identity texts also lose unprintable bytes.
std::string Clean(const std::string& text, bool printableOnly)
{
    // Without a NUL, find returns npos and substr keeps the whole text. Cutting comes before
    // trimming, so blanks just ahead of the NUL go as well: "NS02  " followed by a NUL and
    // leftovers becomes "NS02".
    std::string s = Generic::Trim(text.substr(0, text.find('\0')));
    return printableOnly ? Generic::StripUnprintable(s) : s;
}

// Reads the integer type behind the enum and assigns out only after success, so a missing item
// leaves the old value in place.
template <typename E>
bool ReadEnum(const KLVSerializer& klv, std::uint32_t key, E& out)
{
    std::underlying_type_t<E> raw{};
    if (!klv.ReadItemGeneric(key, raw))
        return false;
    out = static_cast<E>(raw);
    return true;
}
} // namespace

// --- EnvironmentalParam ---

template <typename V, V N>
void EnvironmentalParam<V, N>::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kHighCritical, highCritical);
    klv.AddItem(kLowCritical, lowCritical);
    klv.AddItem(kHighOperating, highOperating);
    klv.AddItem(kLowOperating, lowOperating);
    klv.AddItem(kCurrent, current);
    klv.AddItem(kLifeTimeMin, lifeTimeMin);
    klv.AddItem(kLifeTimeMax, lifeTimeMax);
}

template <typename V, V N>
bool EnvironmentalParam<V, N>::DoDeserialize(const KLVSerializer& klv)
{
    // In this and the other readers the read stands left of "&& ok", so it runs even after an
    // earlier failure. With the operands swapped, the first missing item would stop all later
    // fields from being filled.
    bool ok = klv.ReadItemGeneric(kHighCritical, highCritical);
    ok = klv.ReadItemGeneric(kLowCritical, lowCritical) && ok;
    ok = klv.ReadItemGeneric(kHighOperating, highOperating) && ok;
    ok = klv.ReadItemGeneric(kLowOperating, lowOperating) && ok;
    ok = klv.ReadItemGeneric(kCurrent, current) && ok;
    ok = klv.ReadItemGeneric(kLifeTimeMin, lifeTimeMin) && ok;
    ok = klv.ReadItemGeneric(kLifeTimeMax, lifeTimeMax) && ok;
    return ok;
}

// The member definitions are in this source file, so other files can link only against the
// instantiations listed here. A new pair of type and default needs its own line.
template class EnvironmentalParam<unsigned char, 128>;
template class EnvironmentalParam<unsigned char, 255>;

// --- BaseInfo ---

void BaseInfo::SetVendor(const std::string& v) { m_vendor = Clean(v, true); }
void BaseInfo::SetModel(const std::string& v) { m_model = Clean(v, true); }
void BaseInfo::SetRevision(const std::string& v) { m_revision = Clean(v, true); }
void BaseInfo::SetSerialNumber(const std::string& v) { m_serial = Clean(v, true); }
void BaseInfo::SetYearOfManufacture(const std::string& v) { m_yearOfManufacture = Clean(v, false); }
void BaseInfo::SetWeekOfManufacture(const std::string& v) { m_weekOfManufacture = Clean(v, false); }
void BaseInfo::SetAccountingYear(const std::string& v) { m_accountingYear = Clean(v, false); }
void BaseInfo::SetAccountingWeek(const std::string& v) { m_accountingWeek = Clean(v, false); }

// These vendor tests compare the whole text and ignore ASCII case: "Hitachi" matches, while a
// vendor text with anything added does not.
bool BaseInfo::IsHitachi() const { return Generic::AsciiToUpper(m_vendor) == "HITACHI"; }
bool BaseInfo::IsIntel() const { return Generic::AsciiToUpper(m_vendor) == "INTEL"; }
bool BaseInfo::IsSeagate() const { return Generic::AsciiToUpper(m_vendor) == "SEAGATE"; }
bool BaseInfo::IsHgst() const { return Generic::AsciiToUpper(m_vendor) == "HGST"; }
bool BaseInfo::IsWesternDigital() const { return Generic::AsciiToUpper(m_vendor) == "WD"; }

void BaseInfo::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kSasNumber, m_sasNumber);
    klv.AddItem(kWWN, m_wwn);
    klv.AddItem(kCapacityInLba, m_capacityInLba);
    klv.AddItem(kPrimaryDefect, m_primaryDefect);
    klv.AddItem(kGrownDefect, m_grownDefect);
    klv.AddItem(kLbaSize, m_lbaSize);
    klv.AddItemSpecialized(kTemperature, m_temperature);
    klv.AddItemSpecialized(kHumidity, m_humidity);
    klv.AddItem(kPowerOnTime, m_powerOnTime);
    klv.AddItem(kYearOfManufacture, m_yearOfManufacture);
    klv.AddItem(kWeekOfManufacture, m_weekOfManufacture);
    klv.AddItem(kAccountingYear, m_accountingYear);
    klv.AddItem(kAccountingWeek, m_accountingWeek);
    klv.AddItem(kStartStopCycles, m_startStopCycles);
    // Enums are written as integers of a stated width, 32 bits for interface and technology, 8
    // bits for state and device type.
    klv.AddItem(kInterface, static_cast<std::uint32_t>(m_interface));
    klv.AddItem(kTechnology, static_cast<std::uint32_t>(m_technology));
    klv.AddItem(kVendor, m_vendor);
    klv.AddItem(kModel, m_model);
    klv.AddItem(kRevision, m_revision);
    klv.AddItem(kSerial, m_serial);
    klv.AddItem(kState, static_cast<std::uint8_t>(m_state));
    klv.AddItem(kPosition, m_position);
    klv.AddItem(kDeviceType, static_cast<std::uint8_t>(m_deviceType));
}

bool BaseInfo::DoDeserialize(const KLVSerializer& klv)
{
    // Texts are kept as they arrive; only the setters clean.
    bool ok = klv.ReadItemGeneric(kSasNumber, m_sasNumber);
    ok = klv.ReadItemGeneric(kWWN, m_wwn) && ok;
    ok = klv.ReadItemGeneric(kCapacityInLba, m_capacityInLba) && ok;
    ok = klv.ReadItemGeneric(kPrimaryDefect, m_primaryDefect) && ok;
    ok = klv.ReadItemGeneric(kGrownDefect, m_grownDefect) && ok;
    ok = klv.ReadItemGeneric(kLbaSize, m_lbaSize) && ok;
    ok = klv.ReadItemSpecialized(kTemperature, m_temperature) && ok;
    ok = klv.ReadItemSpecialized(kHumidity, m_humidity) && ok;
    ok = klv.ReadItemGeneric(kPowerOnTime, m_powerOnTime) && ok;
    ok = klv.ReadItem(kYearOfManufacture, m_yearOfManufacture) && ok;
    ok = klv.ReadItem(kWeekOfManufacture, m_weekOfManufacture) && ok;
    ok = klv.ReadItem(kAccountingYear, m_accountingYear) && ok;
    ok = klv.ReadItem(kAccountingWeek, m_accountingWeek) && ok;
    ok = klv.ReadItemGeneric(kStartStopCycles, m_startStopCycles) && ok;
    ok = ReadEnum(klv, kInterface, m_interface) && ok;
    ok = ReadEnum(klv, kTechnology, m_technology) && ok;
    ok = klv.ReadItem(kVendor, m_vendor) && ok;
    ok = klv.ReadItem(kModel, m_model) && ok;
    ok = klv.ReadItem(kRevision, m_revision) && ok;
    ok = klv.ReadItem(kSerial, m_serial) && ok;
    ok = ReadEnum(klv, kState, m_state) && ok;
    ok = klv.ReadItemGeneric(kPosition, m_position) && ok;
    ok = ReadEnum(klv, kDeviceType, m_deviceType) && ok;
    return ok;
}

// --- ReadWriteStats ---

ReadWriteStats::ReadWriteStats(NowFunction now) : m_now(now)
{
    // One clock reading serves both starts, so the first period counts from construction whichever
    // state the object begins in.
    const auto t = m_now();
    m_busyStart = t;
    m_idleStart = t;
    Reset();
}

// Clears the counters and the derived figures but keeps both windows and their totals, so the next
// UpdateWindow still takes recent activity into account. Restart drops the windows too.
void ReadWriteStats::Reset()
{
    m_nbOperations = 0;
    m_nbFailed = 0;
    m_totalBytes = 0;
    m_instantBandwidth = 0;
    m_usageRatio = 0;
    m_bandwidth.Clear();
    m_time.Clear();
}

// Assigns a newly built object that uses the same clock function, which also empties the windows
// and starts the periods anew.
void ReadWriteStats::Restart()
{
    *this = ReadWriteStats(m_now);
}

// A failed operation raises both the operation count and the failure count, but adds no bytes, no
// time and no entry to the transfer window.
void ReadWriteStats::AddOperation(unsigned int bytes, unsigned int durationUs, bool success)
{
    ++m_nbOperations;
    if (!success) {
        ++m_nbFailed;
        return;
    }
    m_totalBytes += bytes;
    // A duration of 0 would divide by zero, so such an operation is left out of the time and
    // bandwidth figures; its bytes still count.
    if (durationUs != 0) {
        m_time.Add(durationUs);
        // Bytes per second from microseconds: 1,048,576 bytes in 5000 us give 209,715,200. The
        // product is about 10^12 here, hence the 64-bit step.
        m_bandwidth.Add(static_cast<std::uint32_t>(static_cast<std::uint64_t>(bytes) * 1000000u / durationUs));
    }
    const auto now = m_now();
    m_transfers.emplace_back(now, bytes);
    m_bytesInWindow += bytes;
    TrimTransferWindow(now);
}

// Entries are appended in time order, so the scan can stop at the first one young enough. An entry
// exactly kWindow old stays. m_bytesInWindow is lowered with each dropped entry and must remain
// the sum of those kept.
void ReadWriteStats::TrimTransferWindow(Clock::time_point now)
{
    std::size_t drop = 0;
    while (drop < m_transfers.size() && now - m_transfers[drop].first > kWindow) {
        m_bytesInWindow -= m_transfers[drop].second;
        ++drop;
    }
    // Erasing the whole run at once moves the remaining entries only one time.
    if (drop)
        m_transfers.erase(m_transfers.begin(), m_transfers.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ReadWriteStats::SetStartStopOperation(bool start)
{
    const auto now = m_now();
    // A start ends an idle period, a stop a busy one; the same call twice records nothing.
    if (start == m_idle)
        ClosePeriod(!start, now);
    // Runs even when the call recorded nothing, because the open period keeps growing and pushes
    // old periods out of the window.
    TrimActivityWindow(now);
}

// Ends the open period of the given kind and opens the other at the same instant, so no time is
// lost or counted twice. The length goes into the total of its kind, the common total and the
// list; all three have to stay in step for trimming to subtract correctly.
void ReadWriteStats::ClosePeriod(bool busy, Clock::time_point now)
{
    const nanoseconds d = now - (busy ? m_busyStart : m_idleStart);
    (busy ? m_busyTotal : m_idleTotal) += d;
    m_activityTotal += d;
    m_activity.emplace_back(busy, d);
    (busy ? m_idleStart : m_busyStart) = now;
    // Closing a busy period leaves the drive idle and closing an idle one leaves it busy, so the
    // new idle flag equals busy.
    m_idle = busy;
}

// Drops whole closed periods, oldest first, until they and the open period fit in the window. If
// kWindow were 10 s, closed periods of 4, 3 and 2 s with 3 s open would span 12 s; dropping the
// first leaves 8 s. An open period longer than the window removes all closed ones and is itself
// never shortened.
void ReadWriteStats::TrimActivityWindow(Clock::time_point now)
{
    nanoseconds span = (now - (m_idle ? m_idleStart : m_busyStart)) + m_activityTotal;
    std::size_t drop = 0;
    while (span > kWindow && drop < m_activity.size()) {
        const auto& [busy, length] = m_activity[drop];
        (busy ? m_busyTotal : m_idleTotal) -= length;
        m_activityTotal -= length;
        span -= length;
        ++drop;
    }
    if (drop)
        m_activity.erase(m_activity.begin(), m_activity.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Refreshes the two windowed figures from a single clock reading. Trimming comes before each
// calculation, so expired entries do not count.
void ReadWriteStats::UpdateWindow()
{
    const auto now = m_now();
    TrimTransferWindow(now);
    // Divides by the full window, not by the time actually observed, so the rate climbs gradually
    // after a start. With a 5 s window, 50,000,000 bytes give 10,000,000 bytes per second.
    m_instantBandwidth = static_cast<std::uint32_t>(m_bytesInWindow * 1000000u /
                                                    static_cast<std::uint64_t>(kWindow.count() / 1000));
    TrimActivityWindow(now);
    // The open period is not yet in the totals, so its length is added here; only the one matching
    // the current state can differ from 0.
    const std::int64_t openBusy = m_idle ? 0 : (now - m_busyStart).count();
    const std::int64_t openIdle = m_idle ? (now - m_idleStart).count() : 0;
    // Closed periods of 3 s busy and 5 s idle with 2 s of open busy time make a span of 10 s and a
    // ratio of 50. The division rounds down.
    const std::int64_t span = m_activityTotal.count() + openBusy + openIdle;
    // No clock progress since construction leaves nothing to divide by: 0 then.
    m_usageRatio = span > 0 ? static_cast<std::uint8_t>((m_busyTotal.count() + openBusy) * 100 / span) : 0;
}

// Only counters and figures are written, not the windows behind them. The instant bandwidth and
// usage ratio go out as they were last set.
void ReadWriteStats::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kNbOperations, m_nbOperations);
    klv.AddItem(kNbFailed, m_nbFailed);
    klv.AddItem(kTotalBytesTransferred, m_totalBytes);
    klv.AddItemSpecialized(kBandwidth, m_bandwidth);
    klv.AddItemSpecialized(kTime, m_time);
    klv.AddItem(kInstantBandwidth, m_instantBandwidth);
    klv.AddItem(kUsageRatio, m_usageRatio);
}

bool ReadWriteStats::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kNbOperations, m_nbOperations);
    ok = klv.ReadItemGeneric(kNbFailed, m_nbFailed) && ok;
    ok = klv.ReadItemGeneric(kTotalBytesTransferred, m_totalBytes) && ok;
    ok = klv.ReadItemSpecialized(kBandwidth, m_bandwidth) && ok;
    ok = klv.ReadItemSpecialized(kTime, m_time) && ok;
    ok = klv.ReadItemGeneric(kInstantBandwidth, m_instantBandwidth) && ok;
    ok = klv.ReadItemGeneric(kUsageRatio, m_usageRatio) && ok;
    return ok;
}

// Leaves out the instant bandwidth, the usage ratio and the windows, so two objects with equal
// counters, bandwidth and time compare equal even if these differ.
bool operator==(const ReadWriteStats& a, const ReadWriteStats& b)
{
    return a.GetNbOperations() == b.GetNbOperations() && a.GetNbFailed() == b.GetNbFailed() &&
           a.GetTotalBytesTransferred() == b.GetTotalBytesTransferred() && a.GetBandwidth() == b.GetBandwidth() &&
           a.GetTime() == b.GetTime();
}

// --- Stats ---

void Stats::Reset()
{
    m_read.Reset();
    m_write.Reset();
    m_temperature = 0;
    m_minLifeTimeTemperature = 0;
    m_maxLifeTimeTemperature = 0;
    m_nbInQueue = 0;
}

void Stats::Restart()
{
    // Reset clears the values that belong to Stats itself; the two Restart calls then also discard
    // the windows that Reset keeps.
    Reset();
    m_read.Restart();
    m_write.Restart();
}

void Stats::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kTemperature, m_temperature);
    klv.AddItem(kMinLifeTimeTemperature, m_minLifeTimeTemperature);
    klv.AddItem(kMaxLifeTimeTemperature, m_maxLifeTimeTemperature);
    klv.AddItemSpecialized(kRead, m_read);
    klv.AddItemSpecialized(kWrite, m_write);
    klv.AddItem(kNbInQueue, m_nbInQueue);
}

bool Stats::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kTemperature, m_temperature);
    ok = klv.ReadItemGeneric(kMinLifeTimeTemperature, m_minLifeTimeTemperature) && ok;
    ok = klv.ReadItemGeneric(kMaxLifeTimeTemperature, m_maxLifeTimeTemperature) && ok;
    ok = klv.ReadItemSpecialized(kRead, m_read) && ok;
    ok = klv.ReadItemSpecialized(kWrite, m_write) && ok;
    ok = klv.ReadItemGeneric(kNbInQueue, m_nbInQueue) && ok;
    return ok;
}

// --- Disk ---

void Disk::Clear()
{
    m_info.Clear();
    // Restart instead of Reset, so that no windowed activity carries over into a cleared disk.
    m_stats.Restart();
}

void Disk::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kData, m_info);
    klv.AddItemSpecialized(kStats, m_stats);
}

bool Disk::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemSpecialized(kData, m_info);
    ok = klv.ReadItemSpecialized(kStats, m_stats) && ok;
    return ok;
}

namespace {
// Orders by position, then device type, then serial number. Each later field decides only when the
// earlier ones are equal, which gives the strict order std::sort requires.
bool Before(const Disk& a, const Disk& b)
{
    const BaseInfo& x = a.GetBaseInfo();
    const BaseInfo& y = b.GetBaseInfo();
    if (x.GetPosition() != y.GetPosition())
        return x.GetPosition() < y.GetPosition();
    if (x.GetDeviceType() != y.GetDeviceType())
        return x.GetDeviceType() < y.GetDeviceType();
    return x.GetSerialNumber().compare(y.GetSerialNumber()) < 0;
}
} // namespace

// Descending order swaps the arguments instead of negating Before: a negation would be true for
// two equal disks, which std::sort does not allow. Disks equal in all three fields may end up in
// either order.
void SortDisksByPosition(std::vector<Disk>& disks, bool ascending)
{
    if (ascending)
        std::sort(disks.begin(), disks.end(), Before);
    else
        std::sort(disks.begin(), disks.end(), [](const Disk& a, const Disk& b) { return Before(b, a); });
}

} // namespace QRV::STRV::Data::DiskImpl
