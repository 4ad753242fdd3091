// The monitoring singletons: temperatures, genlock time and PTP metadata.
#include "BrzMonitoring.h"

#include "BrzToolBoxRecords.h"

#include <DeviceClock.h>
#include <TimeMeasure.h>

CTemperaturesMonitoring* CTemperaturesMonitoring::mpInstance = nullptr;
PTPClockGrabber* PTPClockGrabber::mpInstance = nullptr;
PTPSynchronizationMetadatasGrabber* PTPSynchronizationMetadatasGrabber::mpInstance = nullptr;

namespace {

// Background work timed under its name when timing is on.
class BackgroundTiming {
public:
    // The measure opens here and closes in the destructor, so an early return in the timed block
    // still ends it.
    explicit BackgroundTiming(const char* name)
    {
        if (gpMeasure != nullptr)
            gpMeasure->startBkg(name, false);
    }
    ~BackgroundTiming()
    {
        if (gpMeasure != nullptr)
            gpMeasure->endBkg();
    }
    // A copy would end the same measure a second time.
    BackgroundTiming(const BackgroundTiming&) = delete;
    BackgroundTiming& operator=(const BackgroundTiming&) = delete;
};

std::uint32_t NowMs()
{
    return Qrv::Device::Clock().NowMs();
}

} // namespace

// ------------------------------------------------------------ temperatures

CTemperaturesMonitoring::CTemperaturesMonitoring() : m_lastRefreshMs(NowMs())
{
    LogConstruction("CTemperatureMonitoring");
}

void CTemperaturesMonitoring::Init()
{
    // A repeated call keeps the existing instance and its readings.
    if (mpInstance == nullptr)
        mpInstance = new CTemperaturesMonitoring();
}

void CTemperaturesMonitoring::Shutdown()
{
    delete mpInstance;
    // Clearing the pointer makes Instance return null again and lets a later Init create a fresh
    // object.
    mpInstance = nullptr;
}

void CTemperaturesMonitoring::MdlBgTask()
{
    BackgroundTiming timing("TempMon::Refresh");
    RefreshCycle();
}

void CTemperaturesMonitoring::RefreshCycle()
{
    const std::uint32_t now = NowMs();
    // More than the full period has to pass: at 5000 ms nothing happens, at 5001 ms the values are
    // read.
    if (Qrv::Device::ElapsedMs(m_lastRefreshMs, now) <= m_periodMs)
        return;
    // Stamped before the read, so a failed read is not retried until another period has gone by.
    m_lastRefreshMs = now;
    ReadValues();
}

void CTemperaturesMonitoring::ReadValues()
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS record{};
    // A failed read keeps the values of the last good one.
    if (toolbox.ReadTemperatures(&record) != 0 || toolbox.Window() == nullptr)
        return;
    m_board = record.kjxBoardTemp;
    m_cpu = record.kjxCpuTemp;
    m_memory = record.kjxMemoryTemp;
    for (unsigned i = 0; i < 8; ++i)
        m_modules[i] = record.qb10xModuleTemp[i];
    m_storage = record.storageTemp;
}

// Leaves the refresh time alone, so the zeros stay until a setter or the next successful read
// replaces them.
void CTemperaturesMonitoring::ClearValues()
{
    m_board = m_cpu = m_memory = m_storage = 0;
    for (auto& t : m_modules)
        t = 0;
}

// ------------------------------------------------------------ genlock time

PTPClockGrabber::PTPClockGrabber(bool fiftyHzFamily) : m_fiftyHz(fiftyHzFamily)
{
    LogConstruction("PTPClockGrabber");
}

void PTPClockGrabber::Init(bool fiftyHzFamily)
{
    // The first call fixes the rate family; a later call with the other family has no effect until
    // Shutdown.
    if (mpInstance == nullptr)
        mpInstance = new PTPClockGrabber(fiftyHzFamily);
}

void PTPClockGrabber::Shutdown()
{
    delete mpInstance;
    mpInstance = nullptr;
}

void PTPClockGrabber::Grab()
{
    // Without a window the ring does not advance and keeps its former readings.
    if (!HasWindow())
        return;
    const volatile std::uint8_t* p = Mailbox() + GenlockTimeOffset;
    // The bytes are stored most significant first, so each pass moves the earlier ones up by eight
    // bits.
    unsigned long long t = 0;
    for (unsigned i = 0; i < 8; ++i)
        t = (t << 8) | p[i];
    Pipeline(t);
}

void PTPClockGrabber::Pipeline(unsigned long long t)
{
    // The newest reading replaces the oldest, and the position moves on to the next oldest, which
    // PipelineEnd returns. After readings 1 to 6 the position is back at 0 and PipelineEnd gives
    // reading 1.
    m_ring[m_position] = t;
    m_position = static_cast<std::uint8_t>((m_position + 1) % RingSize);
}

// Reduces the oldest reading to its place within six fields, rounds that to the closest third of
// the period and returns the signed distance in nanoseconds. With a period of 120,000,000, a
// remainder of 41,000,000 gives q = 1, whose boundary is 40,000,000, hence 1,000,000. A remainder
// of 39,000,000 also gives q = 1, and the unsigned difference converts to -1,000,000.
int PTPClockGrabber::GenlockPhaseDeducedFromGenlockTime() const
{
    const std::uint64_t period = Period();
    const std::uint64_t r = (PipelineEnd() + period) % period;
    const std::uint32_t p32 = static_cast<std::uint32_t>(period);
    const std::uint32_t r32 = static_cast<std::uint32_t>(r);
    const std::uint32_t q = (3u * r32 + p32 / 2u) / p32;
    // The distance from the nearest frame boundary (a third of the period).
    return static_cast<int>(r32 - static_cast<std::uint32_t>((static_cast<std::uint64_t>(q) * p32) / 3u));
}

// ------------------------------------------------------------ PTP metadata

PTPSynchronizationMetadatasGrabber::PTPSynchronizationMetadatasGrabber(unsigned int module)
    : m_module(module), m_lastCycleMs(NowMs())
{
    LogConstruction("PTPSynchronizationMetadatasGrabber");
}

void PTPSynchronizationMetadatasGrabber::Init(unsigned int module)
{
    // The module number is taken from the first call only; choosing another module needs Shutdown
    // first.
    if (mpInstance == nullptr)
        mpInstance = new PTPSynchronizationMetadatasGrabber(module);
}

void PTPSynchronizationMetadatasGrabber::Shutdown()
{
    delete mpInstance;
    mpInstance = nullptr;
}

void PTPSynchronizationMetadatasGrabber::MdlBgTask()
{
    BackgroundTiming timing("PTPClockMD::Refresh");
    Grab();
}

// Does one step per call: wait for the period, read, then request a refresh. Because the read
// precedes the request, whatever a request brings is picked up in a later cycle at the earliest,
// and no call waits for an answer.
void PTPSynchronizationMetadatasGrabber::Grab()
{
    switch (m_step) {
    case 0: {
        const std::uint32_t now = NowMs();
        if (Qrv::Device::ElapsedMs(m_lastCycleMs, now) > m_periodMs) {
            m_lastCycleMs = now;
            m_step = 1;
        }
        break;
    }
    case 1: {
        QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas read;
        // A failed read leaves the former metadata and the valid flag as they were, and the cycle
        // still goes on to the request.
        if (QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatasCacheReader().Read(read)) {
            m_metadatas = read;
            m_valid = 1;
        }
        m_step = 2;
        break;
    }
    default: {
        QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatasCacheRefreshRequest request(m_module);
        request.Send();
        m_step = 0;
        break;
    }
    }
}

// Returns false and leaves the output untouched until a first read has succeeded. From then on it
// hands out the last good copy, however old.
bool PTPSynchronizationMetadatasGrabber::GetMetadatas(QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas& out) const
{
    if (m_valid == 0)
        return false;
    out = m_metadatas;
    return true;
}
