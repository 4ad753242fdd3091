/*
 * Talks to the storage side of the microcode through a command mailbox and keeps a local picture
 * of slots, trays, units and global data. Commands go through Exchange, which fills the box, rings
 * the doorbell and polls the status byte with interrupts disabled. HasChanged drives the rest:
 * each call past its guard fetches at most one log chunk, then folds a pending change log into the
 * picture and returns the area. The constructor's version and start commands come first, and
 * GetAllStorageInfo polls HasChanged until the picture settles or time runs out.
 */
#include "BrzDisk.h"
#include "GivenUpPosts.h"
#include "LeBytes.h"

#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/StableRead.h>
#include <NqzTimer.h>
#include <Wyx/WyxTime.h>
#include <QRV/Generic/StringHelpers.h>
#include <SysLogServer.h>
#include <TscTimer.h>

#include <cstring>

// Eight bytes cover box bytes 4 to 11, the last being the one BuildTrays writes at 11; the twelve
// of the log parameters are three 32-bit values at 4, 8 and 12.
static_assert(sizeof(RAID_BUILD_TRAY_COMMAND_PARAMS) == 8);
static_assert(sizeof(RAID_LOG_DOWNLOAD_COMMAND_PARAMS) == 12);

namespace {

constexpr unsigned CalibrationMs = 200;
constexpr std::uint8_t VersionCommand = 176, StartCommand = 194, SimulateCommand = 195, BuildCommand = 196,
                       LogCommand = 143;

// A change-log record: its length with kind and index, where it goes.
struct RecordKind {
    std::size_t length;
    enum Target { Slot, Tray, Unit, Global1, Global2, Entry } target;
    // In slots, trays, units and entries byte 0 collects the flag bits, so their data starts at 1.
    // The two global blocks share m_globalFlags instead and start at 0.
    std::size_t at;          // first byte in the target
    std::uint8_t flag;       // target flag bit
    std::uint32_t change;    // change bit
    bool counts;             // reported by HasChanged
};

// Indexed by the kind byte; the empty first row is never used because kind 0 ends the walk in
// HasChanged. Payloads are length minus 2 and lie back to back: a slot takes 53 bytes at 1, 29 at
// 54 and 39 at 83. A new kind also needs the upper bound in HasChanged raised.
constexpr RecordKind Kinds[12] = {
    {},
    {55, RecordKind::Slot, 1, 0x02, 0x2, true},
    {31, RecordKind::Slot, 54, 0x04, 0x4, true},
    {41, RecordKind::Slot, 83, 0x01, 0x8, false},
    {6, RecordKind::Tray, 1, 0x02, 0x10, true},
    {23, RecordKind::Tray, 5, 0x04, 0x20, true},
    {20, RecordKind::Tray, 26, 0x01, 0x40, false},
    {49, RecordKind::Unit, 1, 0x02, 0x80, true},
    {8, RecordKind::Unit, 48, 0x04, 0x100, true},
    {18, RecordKind::Global1, 0, 0x01, 0x200, true},
    {17, RecordKind::Global2, 0, 0x02, 0x400, true},
    {14, RecordKind::Entry, 1, 0x02, 0x800, false},
};

void LogError(const char* text, unsigned value = 0)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(cBrzBase::ErrorChannel, 1, 0, 1, 1, text, value);
}

bool Elapsed(unsigned long long start, unsigned ms)
{
    return GL_NqzTimer_O.IsTimeElapsed(start, GL_NqzTimer_O.TimeToTick(ms, 1000));
}

// 0x80 is what Exchange writes when posting; 0xFF stands for a torn read. Exchange also returns
// 0xFF when there is no window, so callers see either value as no final answer.
bool InWork(unsigned char status)
{
    return status == 0x80 || status == 0xFF;
}

// Two equal reads of a final value, or what stands when the time is up (a
// value that moved between the two reads counts as 0xFF).
unsigned char AwaitStatus(const volatile std::uint8_t* box, const CTscTimer& timer)
{
    unsigned char status;
    // The status is read at least once even if the timer has already run out, so an answer that is
    // present is still taken.
    do {
        const std::uint8_t first = box[1];
        const std::uint8_t second = box[1];
        status = first == second ? first : 0xFF;
    } while (InWork(status) && !timer.isTimedOut());
    return status;
}

} // namespace

cBrzDisk::cBrzDisk()
{
    if (HasWindow()) {
        m_changeLog = Mailbox() + ChangeLogOffset;
        const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
        // A status of 0 is not enough here: the storage state must also have left 0. When the time
        // is up the start command is sent all the same.
        for (;;) {
            const unsigned char status = ExecuteUCodeCommand(VersionCommand, 1000);
            ReadVersion(status);
            if ((status == 0 && StorageState() != 0) || Elapsed(start, VersionTimeoutMs))
                break;
        }
        ExecuteUCodeCommand(StartCommand, 1000);
    }
    LogConstruction("cBrzDisk");
}

cBrzDisk::~cBrzDisk()
{
    if (m_logFile != nullptr)
        std::fclose(m_logFile);
}

void cBrzDisk::ReadVersion(unsigned char)
{
    for (std::size_t i = 0; i < VersionSize; ++i)
        m_version[i] = Mailbox()[4 + i];
}

// Posts one command and waits for its final status. The writer puts the parameters in the box and
// runs only once the box is known to be free, so it must not be called earlier. Returns an in-work
// value if the command was not posted or did not finish in time.
template <typename Write>
unsigned char cBrzDisk::Exchange(unsigned char cmd, unsigned int timeoutMs, const Write& write)
{
    if (!HasWindow())
        return 0xFF;
    CTscTimer timer(CalibrationMs);
    ZoltDisableInterrupt(__FILE__, __LINE__);
    volatile std::uint8_t* box = Mailbox();
    // An earlier command that timed out may still be running in the microcode. Its box must not be
    // overwritten, so it gets up to timeoutMs to finish; if it does not, the mark stays and
    // nothing is posted. With the command's own wait, a call can last about twice timeoutMs.
    if (CGivenUpPosts::Marked(0)) {
        const std::uint8_t first = box[1];
        const std::uint8_t second = box[1];
        unsigned char standing = first == second ? first : 0xFF;
        if (InWork(standing)) {
            timer.reset(timeoutMs * 1000u);
            standing = AwaitStatus(box, timer);
        }
        if (InWork(standing)) {
            ZoltEnableInterrupt(__FILE__, __LINE__);
            return standing;
        }
        CGivenUpPosts::Clear(0);
    }
    timer.reset(timeoutMs * 1000u);
    // The order matters: parameters and command first, then 0x80 over the old status so that a
    // previous answer is not taken for this one, and the doorbell last, when the box is complete.
    write();
    box[0] = cmd;
    box[1] = 0x80;
    box[3] = 1;
    box[DoorbellOffset] = 1;
    const unsigned char status = AwaitStatus(box, timer);
    // Remembered so that the next call waits for this command before reusing the box.
    if (InWork(status))
        CGivenUpPosts::Mark(0);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    return status;
}

unsigned char cBrzDisk::ExecuteUCodeCommand(unsigned char cmd, unsigned int timeoutMs)
{
    return Exchange(cmd, timeoutMs, [] {});
}

// Unlike the constructor, accepts status 0 without looking at the storage state. Each attempt
// overwrites m_version, so after a false return it holds what the last attempt left in the box.
bool cBrzDisk::ReloadVersionNumber()
{
    if (!HasWindow())
        return false;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    for (;;) {
        const unsigned char status = ExecuteUCodeCommand(VersionCommand, 1000);
        ReadVersion(status);
        if (status == 0)
            return true;
        if (Elapsed(start, VersionTimeoutMs))
            return false;
    }
}

unsigned char cBrzDisk::BuildTrays(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                                   std::uint8_t f)
{
    if (!HasWindow())
        return 0xFF;
    const std::uint8_t values[] = {a, b, c, d, e};
    return Exchange(BuildCommand, 1000, [&] {
        for (std::size_t i = 0; i < 5; ++i)
            Put8(4 + i, values[i]);
        // The sixth value goes to byte 11, past bytes 9 and 10, where SimulateTrayBuilding finds
        // its two results.
        Put8(11, f);
    });
}

void cBrzDisk::SimulateTrayBuilding(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                                    std::uint8_t* out1, std::uint8_t* out2)
{
    if (!HasWindow())
        return;
    const std::uint8_t values[] = {a, b, c, d, e};
    Exchange(SimulateCommand, 1000, [&] {
        for (std::size_t i = 0; i < 5; ++i)
            Put8(4 + i, values[i]);
    });
    if (out1 != nullptr)
        *out1 = Mailbox()[9];
    if (out2 != nullptr)
        *out2 = Mailbox()[10];
}

unsigned cBrzDisk::GetNbSpares() const
{
    unsigned spares = 0;
    // The state byte is compared as signed, so -2 is a stored 0xFE. A slot zeroed by ClearPicture
    // is not counted.
    for (const auto& slot : m_slots)
        if (static_cast<std::int8_t>(slot[SlotStateAt]) == -2)
            ++spares;
    return spares;
}

// ------------------------------------------------------------ log download

std::FILE* cBrzDisk::StartLogDownload()
{
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    m_logFile = std::fopen(QRV::Generic::RootedPath(LogPath).c_str(), "w+be");
    if (m_logFile != nullptr) {
        m_logBytes = 0;
        m_logState = 1;
    } else {
        m_logState = 0;
    }
    return m_logFile;
}

void cBrzDisk::EndDownload()
{
    if (m_logFile != nullptr)
        std::fclose(m_logFile);
    m_logFile = nullptr;
    m_logState = 0;
}

// Fetches one chunk per call, from offset m_logBytes. That offset moves on only after the chunk is
// written and flushed, so a command that fails is simply repeated for the same place.
void cBrzDisk::DownloadLog()
{
    if (m_logState != 1 || m_logFile == nullptr || !HasWindow())
        return;
    // Held beyond Exchange's own lock so that the length is read before another command can reuse
    // the box. The length comes back in the field that carried ChunkSize.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    const unsigned char status = Exchange(LogCommand, 1000, [&] {
        Put32(4, LogWindowOffset);
        Put32(8, m_logBytes);
        Put32(12, ChunkSize);
    });
    const volatile std::uint8_t* box = Mailbox();
    const std::uint32_t length = BrzBytes::Load32(box + 12);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    if (status != 0)
        return; // nothing taken; asked again on the next pass
    if (length == 0) {
        EndDownload(); // the end of the log
        return;
    }
    // The length comes from shared memory and chunk holds ChunkSize bytes, so this test must stay
    // ahead of the copy.
    if (length > ChunkSize) {
        LogError("[BrzDrv] cBrzDisk: storage log chunk of %u bytes refused, download ended", length);
        EndDownload();
        return;
    }
    std::uint8_t chunk[ChunkSize];
    for (std::uint32_t i = 0; i < length; ++i)
        chunk[i] = box[LogWindowOffset + i];
    if (std::fwrite(chunk, 1, length, m_logFile) != length || std::fflush(m_logFile) != 0) {
        LogError("[BrzDrv] cBrzDisk: storage log write failed after %u bytes, download ended", m_logBytes);
        EndDownload();
        return;
    }
    m_logBytes += length;
}

// ------------------------------------------------------------- change log

void cBrzDisk::ClearPicture()
{
    std::memset(m_slots, 0, sizeof m_slots);
    std::memset(m_trays, 0, sizeof m_trays);
    std::memset(m_units, 0, sizeof m_units);
    m_globalFlags = 0;
    std::memset(m_global1, 0, sizeof m_global1);
    std::memset(m_global2, 0, sizeof m_global2);
}

// Returns true only if a stored record's kind has its counts field set. Kinds 3, 6 and 11 still
// set their bits in m_changes but do not make the result true.
bool cBrzDisk::HasChanged()
{
    if (StorageState() <= 3 || m_changeLog == nullptr)
        return false;
    m_changes = 0;
    DownloadLog();
    const std::uint8_t state = QRV::Ucode::Api::ReadStableTo_8(m_changeLog);
    // Byte 0 is the handshake: writing 1 hands the area to the microcode, 2 brings records to add
    // to the picture, and 3 brings records that replace it, hence the clearing first.
    if (state == 0) {
        m_changeLog[0] = 1;
        return false;
    }
    if (state != 2 && state != 3)
        return false;
    if (state == 3)
        ClearPicture();
    std::uint8_t area[AreaSize];
    for (std::size_t i = 0; i < AreaSize; ++i)
        area[i] = m_changeLog[i];
    bool changed = false;
    // Records start after the state byte. A kind 1 record at 1 has its index at 2, its payload at
    // 3 to 55, and the next record follows at 56.
    for (std::size_t p = 1; p < AreaSize;) {
        const std::uint8_t kind = area[p];
        if (kind == 0 || kind > 11)
            break;
        const RecordKind& k = Kinds[kind];
        if (p + k.length > AreaSize)
            break; // cut at the end of the area: nothing taken from it
        const std::uint8_t* payload = area + p + 2;
        const std::size_t n = k.length - 2;
        const unsigned index = area[p + 1];
        std::uint8_t* target = nullptr;
        std::uint8_t* flags = nullptr;
        switch (k.target) {
        case RecordKind::Slot:
            if (index < Slots)
                flags = target = m_slots[index];
            break;
        case RecordKind::Tray:
            if (index < Trays)
                flags = target = m_trays[index];
            break;
        case RecordKind::Unit:
            if (index < Units)
                flags = target = m_units[index];
            break;
        case RecordKind::Global1:
            target = m_global1;
            flags = &m_globalFlags;
            break;
        case RecordKind::Global2:
            target = m_global2;
            flags = &m_globalFlags;
            break;
        case RecordKind::Entry: {
            // An entry number needs more than the index byte: it is the payload's first two bytes,
            // high byte first, and these are also stored with the entry.
            const unsigned entry = (payload[0] << 8) | payload[1];
            if (entry < Entries)
                flags = target = m_entries[entry];
            break;
        }
        }
        if (target != nullptr) {
            std::memcpy(target + k.at, payload, n);
            *flags |= k.flag;
            m_changes |= k.change;
            changed = changed || k.counts;
        }
        // Advances even when the index was out of range, so one unusable record does not hide
        // those behind it.
        p += k.length;
    }
    // Given back only after parsing, with the copy already taken; from here the microcode may
    // refill the area.
    m_changeLog[0] = 1;
    return changed;
}

bool cBrzDisk::Incomplete() const
{
    // Bits 2 and 4 mark a slot's first two records; exactly one of them means the other is still
    // due. The third record, bit 1, is not required, and an untouched slot counts as complete.
    for (const auto& slot : m_slots)
        if ((slot[0] & 6) == 2 || (slot[0] & 6) == 4)
            return true;
    for (const auto& tray : m_trays)
        if ((tray[0] & 6) == 2 || (tray[0] & 6) == 4)
            return true;
    // A unit needs only its first record; one known just by its second, flags 4, is incomplete.
    for (const auto& unit : m_units)
        if (unit[0] != 0 && (unit[0] & 2) == 0)
            return true;
    return false;
}

int cBrzDisk::GetAllStorageInfo()
{
    constexpr unsigned QuietMs = 2000, LongestMs = 60000, CompleteMs = 2000;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    unsigned long long quiet = start;
    for (;;) {
        if (StorageState() > 3)
            HasChanged();
        // 0x296 covers kinds 1, 2, 4, 7 and 9. One of these, or a zero in byte 8 of the second
        // global block, restarts the quiet period, so while that byte stays zero the loop runs the
        // full 60 seconds.
        if ((m_changes & 0x296) != 0 || m_global2[8] == 0)
            quiet = GL_NqzTimer_O.GetCurrentTick();
        if (Elapsed(quiet, QuietMs) || Elapsed(start, LongestMs))
            break;
        Wyx_Sleep(0);
    }
    const unsigned long long complete = GL_NqzTimer_O.GetCurrentTick();
    for (bool first = true;; first = false) {
        if (StorageState() > 3)
            HasChanged();
        // Only the first pass can leave early, when both global blocks are in and nothing is half
        // filled. Otherwise changes are collected for the whole CompleteMs, and the result is 0
        // either way.
        if (first && (m_globalFlags & 3) == 3 && !Incomplete())
            return 0;
        if (Elapsed(complete, CompleteMs))
            return 0;
        Wyx_Sleep(0);
    }
}
