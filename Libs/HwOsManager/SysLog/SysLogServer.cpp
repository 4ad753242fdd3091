/*
 * Moves log messages from an in-process source and a microcode pipe to per-channel files, and
 * passes commands to the microcode through a one-record mailbox in shared memory. A background
 * task runs ProcessMessages after each 20 ms sleep: it sends at most one queued command, then
 * repeatedly picks a source, reads a message and follows that source's route for the channel to a
 * destination slot. Sources, routes, destinations and files are shared under mMutex, while the
 * command queue is guarded by the lock of the current mailbox proxy. Construction wires channels
 * 64 to 277; EnableUCodeLog later adds the pipe and channels 0 to 55.
 */
#include "SysLogServer.h"

#include "RTMonitoring.h"
#include "SysLogChannelNames.h"

#include <CString.h>
#include <Core/System/Os/RootedPath.h>
#include <FileRelease.h>
#include <HwOsBase/GlobalReference.h>

#include <json/json.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using Qrv::Tavrolix::CString;

namespace {

constexpr unsigned GeneralChannel = 5;
const char kInitialHeader[] =
    "---------------------------------------- QRV BROADCAST --- Machine 000000 --- Tavrolix version "
    "00.00.00.00000 --- HW Edition 0.00";
// Lies outside the thresholds 0 to 3, so after a configuration read it still marks the channels
// that the file did not set.
constexpr unsigned char Unset = 255;

// Scoped hold of the server mutex.
class Hold {
public:
    explicit Hold(Qrv::Tavrolix::Concurrency::Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~Hold() { m_mutex.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Qrv::Tavrolix::Concurrency::Mutex& m_mutex;
};

// Place of the command record within the shared memory; the two helpers below add a field offset
// to it. They return volatile pointers because the other side changes this memory outside the
// compiler's view.
constexpr std::size_t MailboxOffset = offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, command);

volatile std::uint8_t* MailboxByte(_MMAP_COMRAM* base, std::size_t field)
{
    return ComramByte(base, MailboxOffset + field);
}

volatile std::uint32_t* MailboxWord(_MMAP_COMRAM* base, std::size_t field)
{
    return ComramWord(base, MailboxOffset + field);
}

bool InFileRange(unsigned channel, unsigned first, unsigned last)
{
    return channel >= first && channel <= last;
}

} // namespace

CSysLogServer& CSysLogServer::GetInstance()
{
    static CSysLogServer instance(true);
    return instance;
}

// The task starts last, after Init has built files and routes, so that RunTask cannot meet
// half-filled tables. With startTask false nothing is processed until a caller runs
// ProcessMessages or a flush.
CSysLogServer::CSysLogServer(bool startTask)
    : mTavrolixSource(*this, Jvx::Os::RootedPath("/mnt/APPS/data/log/").c_str()),
      mMailbox(std::make_shared<ComramProxy>()),
      mThresholdsPath(Jvx::Os::RootedPath("/mnt/APPS/data/qrv/logcfg.cfg")),
      mSizesPath(Jvx::Os::RootedPath("/mnt/APPS/data/qrv/logcfgparam.json"))
{
    for (auto& t : mThreshold) {
        t.store(0, std::memory_order_relaxed);
    }
    std::snprintf(mHeader, sizeof mHeader, "%s", kInitialHeader);
    mPipeReader.SetNoticeSource(&mTavrolixSource);
    Init();
    if (startTask) {
        mTask = std::async(std::launch::async, [this] { RunTask(); });
    }
}

// Shutdown drains the sources while the files still exist, and the task is joined before the files
// are released, since a running pass would write through the destination pointers.
CSysLogServer::~CSysLogServer()
{
    Shutdown();
    mRunning.store(false);
    if (mTask.valid()) {
        // The task ends within one 20 ms sleep and one pass.
        try {
            // get() waits for the task and rethrows what escaped from it. It is caught here
            // because an exception leaving a destructor would terminate the program.
            mTask.get();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "log server: the task ended by an exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "log server: the task ended by an exception\n");
        }
    }
    {
        Hold hold(mMutex);
        // The slots hold plain pointers to objects that mFiles owns, so they are cleared before
        // the files are destroyed.
        for (auto& slot : mDestinations) {
            slot = nullptr;
        }
        for (auto& file : mFiles) {
            file.reset();
        }
    }
    mMailbox.store(nullptr);
}

void CSysLogServer::RunTask()
{
    using Qrv::Tavrolix::Monitoring::RTMonitoring;
    while (mRunning.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Tested again after the sleep, so that a stop requested meanwhile does not start another
        // pass.
        if (!mRunning.load()) {
            break;
        }
        RTMonitoring::OnTaskStart(Qrv::Tavrolix::Monitoring::SysLog);
        ProcessMessages();
        RTMonitoring::OnTaskStop(Qrv::Tavrolix::Monitoring::SysLog);
    }
}

void CSysLogServer::Init()
{
    {
        Hold hold(mMutex);
        for (Source& slot : mSources) {
            // A channel left at NoRoute has its messages dropped in Deliver.
            slot.route.fill(NoRoute);
        }
        mDestinations.fill(nullptr);
    }
    // AddSource takes the mutex itself, which is why the hold above ends first. As the first
    // source added, this one gets index 0, the index used for its routes below.
    AddSource(&mTavrolixSource);
    Hold hold(mMutex);
    InitThresholds();
    for (unsigned channel = 64; channel <= 277; ++channel) {
        CSysLogFile* file = mFiles[channel].get();
        // Registers the file only if it has no slot yet. If the destination table is full, the id
        // stays NoRoute and the channel remains without a route.
        unsigned id = GetDestIdLocked(file);
        if (id == NoRoute && AddDestinationLocked(file)) {
            id = GetDestIdLocked(file);
        }
        if (id != NoRoute) {
            mSources[0].route[channel] = id;
        }
    }
}

// Reads fixed 7-byte records: three channel digits, a mark, a threshold digit and CR LF.
// "070*2\r\n" gives channel 70 threshold 2 and makes it the selected channel. A missing file
// changes nothing, and a short tail ends the loop. Records are found by position alone, so one
// extra byte shifts all that follow.
void CSysLogServer::ReadThresholds(unsigned first, unsigned last, bool queueCommands)
{
    std::FILE* file = std::fopen(mThresholdsPath.c_str(), "rbe");
    if (file == nullptr) {
        return;
    }
    char record[7];
    while (std::fread(record, 1, sizeof record, file) == sizeof record) {
        if (record[0] < '0' || record[0] > '9' || record[1] < '0' || record[1] > '9' || record[2] < '0' ||
            record[2] > '9') {
            continue;
        }
        const unsigned channel =
            static_cast<unsigned>((record[0] - '0') * 100 + (record[1] - '0') * 10 + (record[2] - '0'));
        // Lets one file serve both channel groups, each read in its own pass, and keeps a number
        // such as 999 from indexing past the tables.
        if (!InFileRange(channel, first, last)) {
            continue;
        }
        if (record[3] == '*') {
            mSelectedChannel_U32 = channel;
        }
        if (record[4] >= '0' && record[4] <= '3') {
            const auto threshold = static_cast<unsigned char>(record[4] - '0');
            mThreshold[channel].store(threshold);
            if (queueCommands) {
                QueueCommand(1, threshold, channel, 0);
            }
        }
    }
    std::fclose(file);
}

// Takes one JSON object per line, so a line that does not parse is skipped without losing the
// others. A missing member counts as 0 and then meets the same range tests as a given value.
void CSysLogServer::ReadFileSizes(unsigned first, unsigned last)
{
    std::ifstream in(mSizesPath);
    if (!in) {
        return;
    }
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string line;
    while (std::getline(in, line)) {
        Json::Value value;
        std::string errors;
        if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) || !value.isObject()) {
            continue;
        }
        double channel = 0;
        double size = 0;
        if (value.isMember("Channel")) {
            if (!value["Channel"].isNumeric()) {
                continue;
            }
            channel = value["Channel"].asDouble();
        }
        if (value.isMember("FileSize")) {
            if (!value["FileSize"].isNumeric()) {
                continue;
            }
            size = value["FileSize"].asDouble();
        }
        // The limits are tested on the doubles, before the casts below, because converting a
        // double that does not fit the integer type is undefined.
        if (channel < first || channel > last || size < MinFileSize || size > MaxFileSize) {
            continue;
        }
        const auto c = static_cast<unsigned>(channel);
        if (!SysLog::IsMicrocodeChannel(c) && !SysLog::IsApplicationChannel(c)) {
            continue;
        }
        mMaxSize[c] = static_cast<std::uint32_t>(size);
    }
}

// Builds the file from the current threshold and size, so both must be set beforehand, and the
// caller holds the mutex. The new file takes over the slot of the old one; routes store slot
// numbers and therefore stay valid. A first file has no slot yet, and the caller has to register
// it.
void CSysLogServer::ReplaceFile(unsigned channel)
{
    auto file = std::make_unique<CSysLogFile>(channel, mThreshold[channel].load(), mHeader, true, mMaxSize[channel]);
    file->SetNoticeSource(&mTavrolixSource);
    CSysLogFile* previous = mFiles[channel].get();
    if (previous != nullptr) {
        for (auto& slot : mDestinations) {
            if (slot == previous) {
                slot = file.get();
            }
        }
    }
    // Destroys the previous file, so this must come after the slots have been moved off it.
    mFiles[channel] = std::move(file);
}

// Marks the channels as unset, overlays the saved thresholds, gives the rest Critical, then
// recreates the files. The caller holds the mutex. On a reload the files return to their old slots
// through ReplaceFile.
void CSysLogServer::InitThresholds()
{
    for (unsigned channel = 64; channel <= 277; ++channel) {
        mThreshold[channel].store(Unset);
        mMaxSize[channel] = CSysLogFile::DefaultMaxSize;
    }
    ReadThresholds(64, 277, false);
    for (unsigned channel = 64; channel <= 277; ++channel) {
        if (mThreshold[channel].load() == Unset) {
            mThreshold[channel].store(SysLog::Critical);
        }
    }
    ReadFileSizes(64, 277);
    for (unsigned channel = 64; channel <= 277; ++channel) {
        ReplaceFile(channel);
    }
}

// Does for channels 0 to 55 what InitThresholds does for the others, and also queues a threshold
// command for each channel: from ReadThresholds if the file has a value, otherwise from the
// default below.
void CSysLogServer::InitUCodeThresholds()
{
    for (unsigned channel = 0; channel <= 55; ++channel) {
        mThreshold[channel].store(Unset);
        mMaxSize[channel] = CSysLogFile::DefaultMaxSize;
    }
    ReadThresholds(0, 55, true);
    for (unsigned channel = 0; channel <= 55; ++channel) {
        if (mThreshold[channel].load() == Unset) {
            mThreshold[channel].store(SysLog::Critical);
            // Takes the mailbox lock while the caller holds mMutex. Code that holds the mailbox
            // lock must therefore not wait for mMutex, or the two could block each other.
            QueueCommand(1, SysLog::Critical, channel, 0);
        }
    }
    ReadFileSizes(0, 55);
    for (unsigned channel = 0; channel <= 55; ++channel) {
        ReplaceFile(channel);
        CSysLogFile* file = mFiles[channel].get();
        unsigned id = GetDestIdLocked(file);
        if (id == NoRoute && AddDestinationLocked(file)) {
            id = GetDestIdLocked(file);
        }
        if (id != NoRoute) {
            // Both sources share one slot per channel, so microcode and in-process messages for a
            // channel end in the same file.
            mSources[1].route[channel] = id;
            mSources[0].route[channel] = id;
        }
    }
}

void CSysLogServer::ReloadThresholds()
{
    Hold hold(mMutex);
    InitThresholds();
    // GetSourceId returns sourceCount when the reader is not registered, so the microcode channels
    // are reloaded only while the pipe is a source.
    if (GetSourceId(&mPipeReader) != sourceCount) {
        InitUCodeThresholds();
    }
}

// Writes the 7-byte records that ReadThresholds expects: channel 70 with threshold 2 becomes
// "070-2\r\n", or "070*2\r\n" if it is selected. A change of this format has to be made in both
// methods. Channels 56 to 63 are left out.
bool CSysLogServer::SaveThresholdConfig()
{
    std::string text;
    auto add = [&](unsigned channel) {
        char record[10];
        CString::Format(record, sizeof record, channel == mSelectedChannel_U32 ? "%3.3d*%d\r\n" : "%3.3d-%d\r\n",
                        static_cast<int>(channel), static_cast<int>(mThreshold[channel].load()));
        text += record;
    };
    for (unsigned channel = 0; channel <= 55; ++channel) {
        add(channel);
    }
    for (unsigned channel = 64; channel <= 277; ++channel) {
        add(channel);
    }
    // Written whole to a temporary file, flushed, then renamed over the old one.
    return QrvPlatform::FileRelease::Save(mThresholdsPath, text.data(), text.size());
}

void CSysLogServer::ExtractFiles(unsigned channel)
{
    Hold hold(mMutex);
    if (channel < SysLog::ChannelCount && mFiles[channel]) {
        mFiles[channel]->ExtractFiles();
    }
}

void CSysLogServer::DeleteFiles(unsigned channel)
{
    Hold hold(mMutex);
    if (channel < SysLog::ChannelCount && mFiles[channel]) {
        mFiles[channel]->DeleteFiles();
    }
}

void CSysLogServer::EnableLogs()
{
    mEnabled.store(true);
    QueueCommand(4, 0, 0, 0);
}

void CSysLogServer::DisableLogs()
{
    mEnabled.store(false);
    QueueCommand(2, 0, 0, 0);
}

// A message passes when its criticity is from 1 up to the threshold: threshold 2 lets 1 and 2
// through and stops 3, and threshold 0 stops them all.
bool CSysLogServer::CanIDisplayLogMessage(unsigned channel, unsigned char criticity) const
{
    return channel < SysLog::ChannelCount && IsEnabled() && criticity != 0 && criticity <= GetThreshold(channel);
}

unsigned char CSysLogServer::GetThreshold(unsigned channel) const
{
    return channel < SysLog::ChannelCount ? mThreshold[channel].load(std::memory_order_relaxed) : 0;
}

std::uint32_t CSysLogServer::GetMaxFileSize(unsigned channel)
{
    Hold hold(mMutex);
    return channel < SysLog::ChannelCount && mFiles[channel] ? mFiles[channel]->MaxSize() : 0;
}

// Values above 3 count as 3. A non-zero threshold is stored before the file is told and zero only
// at the end, so while the channel is being switched off GetThreshold still returns the old value
// and messages about the change are not filtered by the new one.
void CSysLogServer::SetThreshold(unsigned channel, unsigned char threshold)
{
    if (channel >= SysLog::ChannelCount) {
        return;
    }
    if (threshold > 3) {
        threshold = 3;
    }
    if (threshold > 0) {
        mThreshold[channel].store(threshold);
    }
    {
        Hold hold(mMutex);
        if (mFiles[channel]) {
            mFiles[channel]->SetThreshold(threshold);
        }
    }
    // Channels from 64 up are not announced to the microcode.
    if (channel <= 63) {
        QueueCommand(1, threshold, channel, 0);
    }
    if (threshold == 0) {
        mThreshold[channel].store(0);
    }
}

void CSysLogServer::SetLogFileHeader(unsigned machine, const std::string& version, const std::string& edition)
{
    char text[HeaderSize];
    CString::Format(text, sizeof text,
                    "------------------------------------- QRV BROADCAST --- Machine %-6u --- Tavrolix version "
                    "%-14s --- HW Edition %-4s",
                    machine, version.c_str(), edition.c_str());
    Hold hold(mMutex);
    // An unchanged header ends here, so repeated calls with the same values do not touch the
    // files.
    if (std::strcmp(text, mHeader) == 0) {
        return;
    }
    std::memcpy(mHeader, text, sizeof mHeader);
    for (auto& file : mFiles) {
        if (file) {
            file->SetLogFileHeader(mHeader);
        }
    }
}

bool CSysLogServer::IsFileOpened(unsigned channel)
{
    // Channel 227 counts as open whatever the state of its file; Flush makes the same exception
    // once that file exists.
    if (channel == 227) {
        return true;
    }
    Hold hold(mMutex);
    return IsFileOpenedLocked(channel);
}

bool CSysLogServer::IsFileOpenedLocked(unsigned channel) const
{
    return channel < SysLog::ChannelCount && mFiles[channel] && mFiles[channel]->IsOpen();
}

// Takes the first free place and returns false if there is none. The place matters, because routes
// belong to the index: with the in-process source at 0, the pipe reader gets 1, whose routes
// InitUCodeThresholds fills.
bool CSysLogServer::AddSource(CSysLogSource* source)
{
    Hold hold(mMutex);
    for (Source& slot : mSources) {
        if (slot.source == nullptr) {
            slot.source = source;
            return true;
        }
    }
    return false;
}

void CSysLogServer::RemoveSource(CSysLogSource* source)
{
    Hold hold(mMutex);
    for (Source& slot : mSources) {
        if (slot.source == source) {
            // The routes of this index are kept and apply to the next source that takes the place.
            slot.source = nullptr;
        }
    }
}

unsigned CSysLogServer::GetSourceId(CSysLogSource* source)
{
    for (unsigned i = 0; i < sourceCount; ++i) {
        if (mSources[i].source == source) {
            return i;
        }
    }
    return sourceCount;
}

bool CSysLogServer::AddDestination(CSysLogDestination* destination)
{
    Hold hold(mMutex);
    return AddDestinationLocked(destination);
}

bool CSysLogServer::AddDestinationLocked(CSysLogDestination* destination)
{
    for (auto& slot : mDestinations) {
        if (slot == nullptr) {
            slot = destination;
            return true;
        }
    }
    return false;
}

unsigned CSysLogServer::GetDestId(CSysLogDestination* destination)
{
    Hold hold(mMutex);
    return GetDestIdLocked(destination);
}

unsigned CSysLogServer::GetDestIdLocked(CSysLogDestination* destination) const
{
    for (unsigned i = 0; i < SysLog::ChannelCount; ++i) {
        // The null test keeps a null destination from matching an empty slot and being given that
        // slot's number.
        if (mDestinations[i] == destination && destination != nullptr) {
            return i;
        }
    }
    return NoRoute;
}

// Sends all channels of one source to a single destination, replacing its earlier routes. The
// destination must have been added before, otherwise the call returns false and changes nothing.
bool CSysLogServer::Link(int source, CSysLogDestination* destination)
{
    Hold hold(mMutex);
    const unsigned id = GetDestIdLocked(destination);
    if (id == NoRoute || source < 0 || source > 1) {
        return false;
    }
    mSources[static_cast<unsigned>(source)].route.fill(id);
    return true;
}

bool CSysLogServer::Link(int source, unsigned channel, CSysLogDestination* destination)
{
    Hold hold(mMutex);
    const unsigned id = GetDestIdLocked(destination);
    if (id == NoRoute || source < 0 || source > 1 || channel >= SysLog::ChannelCount) {
        return false;
    }
    mSources[static_cast<unsigned>(source)].route[channel] = id;
    return true;
}

// Picks the files with the most lines, one per round, by scanning all slots not yet chosen. Line
// counts 5, 9, 9 in slots 0, 1, 2 give slots 1, 2, 0: the strict comparison leaves a tie to the
// lower slot and never picks a file with no lines. If files run out early, the entry of that round
// is zeroed and later entries are not written, so callers must go by the returned count.
unsigned CSysLogServer::GetMaxStatisticArray(unsigned count, SYSLOG_STAT* out)
{
    if (count < 1 || count > 19 || out == nullptr) {
        return 0;
    }
    Hold hold(mMutex);
    std::array<bool, SysLog::ChannelCount> chosen{};
    unsigned found = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        unsigned best = NoRoute;
        std::uint32_t bestLines = 0;
        for (unsigned slot = 0; slot < SysLog::ChannelCount; ++slot) {
            auto* file = dynamic_cast<CSysLogFile*>(mDestinations[slot]);
            if (file == nullptr || chosen[slot]) {
                continue;
            }
            if (file->Statistics().NbLines_U32 > bestLines) {
                bestLines = file->Statistics().NbLines_U32;
                best = slot;
            }
        }
        if (best == NoRoute) {
            break;
        }
        chosen[best] = true;
        // The plain cast holds because the dynamic_cast above succeeded for this slot under the
        // same hold.
        out[i] = static_cast<CSysLogFile*>(mDestinations[best])->Statistics();
        ++found;
    }
    return found;
}

void CSysLogServer::QueueCommand(std::uint8_t command, std::uint8_t parameter, std::uint32_t value1,
                                 std::uint32_t value2)
{
    SYSLOG_CMD_CONTROL record{};
    record.command = command;
    record.commandParameter = parameter;
    record.value1 = value1;
    record.value2 = value2;
    SendToMicrocode(record);
}

void CSysLogServer::SendToMicrocode(SYSLOG_CMD_CONTROL command)
{
    // The local shared_ptr keeps the proxy alive while it is locked, even if EnableUCodeLog
    // replaces the member meanwhile.
    std::shared_ptr<ComramProxy> proxy = mMailbox.load();
    ComramProxy::LockedComram lock(*proxy);
    _MMAP_COMRAM* base = lock.Get();
    if (base == nullptr) {
        return;
    }
    // Command 0 bypasses the queue: it writes 0xFF, the value for a free mailbox, at once. Other
    // commands wait in the ring until the parameterless overload finds the mailbox free.
    if (command.command == 0) {
        *MailboxByte(base, offsetof(SYSLOG_CMD_CONTROL, command)) = 0xFF;
        return;
    }
    // A full queue refuses the command instead of overwriting one not yet delivered.
    if (mQueueCount >= CommandQueueSize) {
        mCommandsRefused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    mQueue[mQueueWrite] = Command{command.command, command.commandParameter, command.value1, command.value2};
    mQueueWrite = (mQueueWrite + 1) % CommandQueueSize;
    ++mQueueCount;
}

void CSysLogServer::SendToMicrocode()
{
    std::shared_ptr<ComramProxy> proxy = mMailbox.load();
    ComramProxy::LockedComram lock(*proxy);
    _MMAP_COMRAM* base = lock.Get();
    // Sends at most one command per call. While the command byte is not 0xFF, the previous command
    // has not been taken yet and the queue stays as it is.
    if (base == nullptr || mQueueCount == 0 || *MailboxByte(base, offsetof(SYSLOG_CMD_CONTROL, command)) != 0xFF) {
        return;
    }
    // The parameter and both values go in before the command byte, because that byte marks the
    // mailbox as filled. Written first, it could let the other side read values of the previous
    // command.
    const Command& next = mQueue[mQueueRead];
    *MailboxByte(base, offsetof(SYSLOG_CMD_CONTROL, commandParameter)) = next.parameter;
    *MailboxWord(base, offsetof(SYSLOG_CMD_CONTROL, value1)) = next.value1;
    *MailboxWord(base, offsetof(SYSLOG_CMD_CONTROL, value2)) = next.value2;
    *MailboxByte(base, offsetof(SYSLOG_CMD_CONTROL, command)) = next.command;
    mQueueRead = (mQueueRead + 1) % CommandQueueSize;
    --mQueueCount;
}

unsigned CSysLogServer::PendingCommands()
{
    std::shared_ptr<ComramProxy> proxy = mMailbox.load();
    ComramProxy::LockedComram lock(*proxy);
    return mQueueCount;
}

void CSysLogServer::EnableUCodeLog(std::shared_ptr<ComramProxy> proxy)
{
    if (!proxy) {
        return;
    }
    {
        // The swap is made under the lock of the outgoing proxy, so it waits for a mailbox write
        // in progress there.
        std::shared_ptr<ComramProxy> current = mMailbox.load();
        ComramProxy::LockedComram lock(*current);
        mMailbox.store(proxy);
    }
    mPipeReader.Configure(proxy);
    AddSource(&mPipeReader);
    {
        Hold hold(mMutex);
        InitUCodeThresholds();
    }
    // Command 0 frees the mailbox at once, so the thresholds queued just before can start to
    // leave; commands 4 and 16 go into the queue behind them.
    QueueCommand(0, 0, 0, 0);
    QueueCommand(4, 0, 0, 0);
    QueueCommand(16, 0, 0, 0);
}

void CSysLogServer::DisableUCodeLog()
{
    // Only unregisters the reader; the files, the routes and the mailbox stay in place.
    RemoveSource(&mPipeReader);
}

// Prefers the source with the highest load, the lower index on a tie, but lets a waiting source go
// first after a number of turns that shrinks as its load grows. With nothing to read it returns 0,
// so the caller must cope with an empty slot or an empty message.
unsigned CSysLogServer::SelectSourceToProcess()
{
    unsigned chosen = 0;
    unsigned bestLoad = 0;
    for (unsigned i = 0; i < sourceCount; ++i) {
        Source& slot = mSources[i];
        if (slot.source == nullptr) {
            continue;
        }
        const unsigned load = slot.source->GiveLoad();
        if (i == 0) {
            mStatistics.ringLoad = load;
            if (load > mStatistics.ringLoadMax) {
                mStatistics.ringLoadMax = load;
            }
        } else {
            mStatistics.pipeLoad = load;
            if (load > mStatistics.pipeLoadMax) {
                mStatistics.pipeLoadMax = load;
            }
        }
        if (load == 0) {
            slot.waiting = 0;
            continue;
        }
        // At load 90 the limit is 10 / 10 + 1 = 2, so a source passed over three times wins the
        // fourth turn; at load 10 the limit is 10. The load must not exceed 100, or the unsigned
        // subtraction wraps.
        if (slot.waiting > (100 - load) / 10 + 1) {
            chosen = i;
            break;
        }
        ++slot.waiting;
        if (load > bestLoad) {
            chosen = i;
            bestLoad = load;
        }
    }
    mSources[chosen].waiting = 0;
    return chosen;
}

// The caller holds the mutex and has checked the channel number, which indexes the route table
// directly. With useHeld, a message for a destination that is not ready is kept in the slot for a
// later turn, and deliveries are counted; without it, such a message is dropped.
void CSysLogServer::Deliver(Source& slot, CSysLogMessage& message, bool useHeld)
{
    const std::uint32_t route = slot.route[message.mChannel_U32];
    if (route >= NoRoute || mDestinations[route] == nullptr) {
        return;
    }
    CSysLogDestination* destination = mDestinations[route];
    if (!destination->IsReadyForReceiving()) {
        if (useHeld) {
            slot.held = message;
            slot.isHeld = true;
        }
        return;
    }
    if (useHeld) {
        ++mStatistics.logsPerCall;
        if (mStatistics.logsPerCall > mStatistics.logsPerCallMax) {
            mStatistics.logsPerCallMax = mStatistics.logsPerCall;
        }
        slot.isHeld = false;
    }
    destination->WriteMessage(&message);
}

void CSysLogServer::ProcessMessages()
{
    // The field stamp follows the hub's field count.
    mFieldStamp_U32.store(GlobalReference.load());
    const std::uint32_t stamp = mFieldStamp_U32.load();
    // Queues the current stamp when it has moved by more than 5 since the last pass. The unsigned
    // difference also holds across a wrap: from 0xFFFFFFFE to 4 it is 6.
    if (stamp - mLastStamp_U32 > 5u) {
        QueueCommand(8, 0, 0, stamp);
    }
    mLastStamp_U32 = stamp;
    SendToMicrocode();

    Hold hold(mMutex);
    // exchange reads and clears the request in one step, so a reset asked for during this pass is
    // kept for the next one.
    if (mStatisticsResetRequested.exchange(false)) {
        mStatistics = Statistics{};
        mCommandsRefused.store(0, std::memory_order_relaxed);
    }
    mStatistics.logsPerCall = 0;
    CSysLogMessage message;
    for (unsigned turn = 0; turn < loopsPerBgTask; ++turn) {
        const unsigned id = SelectSourceToProcess();
        Source& slot = mSources[id];
        if (slot.source == nullptr) {
            continue;
        }
        // A held message goes before a new read, which keeps the order within its source.
        if (slot.isHeld) {
            message = slot.held;
        } else {
            slot.source->ReadMessage(&message);
        }
        // Length 0 means there was nothing to read. A channel beyond the table must stop here,
        // since Deliver would index the routes with it; it is reported on the general channel
        // instead.
        if (message.mTextLength_U8 == 0 || message.mChannel_U32 >= SysLog::ChannelCount) {
            if (message.mChannel_U32 >= SysLog::ChannelCount) {
                mTavrolixSource.LogMessage(GeneralChannel, SysLog::Critical, 0, 0, 0, "SYSLOG DEBUG - Channel == %d",
                                           static_cast<int>(message.mChannel_U32));
            }
            slot.isHeld = false;
            continue;
        }
        Deliver(slot, message, true);
    }

    const std::uint32_t reference = GlobalReference.load();
    // A pass counts as overflow only if each of its turns delivered a message. The first such pass
    // sets the start and later ones measure from it: full passes at 100, 101 and 103 give duration
    // 3 and 3 calls.
    if (mStatistics.logsPerCall < loopsPerBgTask) {
        mStatistics.inOverflow = false;
        mStatistics.overflowDuration = 0;
        mStatistics.overflowCalls = 0;
        mStatistics.overflowStart = reference;
    } else {
        if (!mStatistics.inOverflow) {
            mStatistics.overflowStart = reference;
            mStatistics.inOverflow = true;
        } else {
            mStatistics.overflowDuration = reference - mStatistics.overflowStart;
            if (mStatistics.overflowDuration > mStatistics.overflowDurationMax) {
                mStatistics.overflowDurationMax = mStatistics.overflowDuration;
                mStatistics.overflowDurationMaxStart = mStatistics.overflowStart;
            }
        }
        ++mStatistics.overflowCalls;
        if (mStatistics.overflowCalls > mStatistics.overflowCallsMax) {
            mStatistics.overflowCallsMax = mStatistics.overflowCalls;
        }
    }
}

CSysLogServer::Statistics CSysLogServer::GetStatistics()
{
    Statistics copy;
    {
        Hold hold(mMutex);
        copy = mStatistics;
    }
    // Refused commands are counted in a separate atomic because they occur under the mailbox lock,
    // not under mMutex.
    copy.commandsRefused = mCommandsRefused.load(std::memory_order_relaxed);
    return copy;
}

// Reads up to count messages and stops at the first empty or out-of-range one. Deliver runs
// without holding back, so nothing is left in the slot for later.
void CSysLogServer::Flush(unsigned source, unsigned count)
{
    if (source >= sourceCount) {
        return;
    }
    Hold hold(mMutex);
    Source& slot = mSources[source];
    CSysLogMessage message;
    for (unsigned i = 0; i < count; ++i) {
        if (slot.source == nullptr) {
            continue;
        }
        slot.source->ReadMessage(&message);
        if (message.mTextLength_U8 == 0 || message.mChannel_U32 >= SysLog::ChannelCount) {
            break;
        }
        Deliver(slot, message, false);
    }
    // One further read for each open file picks up messages that came in after the loop above
    // ended; they go to whatever channel they carry, not to the one being counted here.
    for (unsigned channel = 0; channel < SysLog::ChannelCount; ++channel) {
        const bool open = mFiles[channel] && (channel == 227 || mFiles[channel]->IsOpen());
        if (!open || slot.source == nullptr) {
            continue;
        }
        slot.source->ReadMessage(&message);
        if (message.mTextLength_U8 != 0 && message.mChannel_U32 < SysLog::ChannelCount) {
            Deliver(slot, message, false);
        }
    }
}

void CSysLogServer::FlushPendingMessages()
{
    // The count bounds the work, so a source that keeps filling cannot hold up the caller for
    // ever.
    Flush(0, 10240);
    Flush(1, 10240);
}

// The first flush writes out what is pending, so that the exit notice follows it in the files. The
// notices enter the in-process source like other messages, hence the second flush. No file is
// closed here; the destructor releases them afterwards.
void CSysLogServer::Shutdown()
{
    FlushPendingMessages();
    {
        Hold hold(mMutex);
        for (unsigned channel = 0; channel < SysLog::ChannelCount; ++channel) {
            if (IsFileOpenedLocked(channel)) {
                mTavrolixSource.LogMessage(channel, SysLog::Critical, 0, 0, 0, "Exiting System Logging");
            }
        }
    }
    // The notices reach the files before they close.
    FlushPendingMessages();
}
