/*
 * Feeds recorder frames to one ffmpeg pipe per recorder, or writes them straight to files in
 * low-resolution mode, and tidies the folders they land in. Start only marks recorders as pending;
 * repeated ProcessPipeInitialization calls then create folders and open pipes until the state
 * becomes Started. Transcode handles a frame: one early frame is sent many times as a boost,
 * others go once through WriteToFfmpegPipe, and both end in Pour. A failed pipe write leads to
 * WriteError, which replaces the process. The per-recorder arrays share one index and have no
 * lock, so calls must come from one thread.
 */
#include "ThumbnailHandler.h"

#include "GlbLog.h"

#include <Core/System/Os/RootedPath.h>
#include <FileRelease.h>
#include <NqzTimer.h>
#include <SysLogServer.h>
#include <SystemClock.h>

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

namespace {

// Gap between two pipe openings, so the processes do not all start at once: the twelfth recorder
// opens 11 x 500 ms = 5.5 s after the first at the earliest.
constexpr unsigned PipeSpacingMs = 500;
constexpr unsigned BoostSpacingMs = 1000;
constexpr unsigned InitializationPeriodMs = 1000;
constexpr unsigned InitializationLengthMs = 60000;
constexpr unsigned RestartDelayMs = 20000;
// The ull suffix makes the product with a day count 64 bits wide: 50 days are 4,320,000,000 ms,
// more than 32 bits hold.
constexpr unsigned long long DayMs = 86400ull * 1000;

using GlbLog::Log;

// The stored timers are ticks, so the limit in milliseconds is converted to ticks before the
// comparison.
bool Elapsed(unsigned long long since, unsigned long long ms)
{
    return GL_NqzTimer_O.IsTimeElapsed(since, GL_NqzTimer_O.TimeToTick(ms, 1000));
}

// For the log only: the words are joined with spaces and not quoted, while the process itself is
// started from the argument vector.
std::string CommandText(const char* recorderDirectory)
{
    std::string text;
    for (const std::string& word : ThumbnailHandler::FfmpegCommand(recorderDirectory))
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The processor time the process has used (ns), -1 when it cannot be read.
long long ReaderProcessorTime(int pid)
{
    clockid_t clock{};
    timespec used{};
    // Process id 0 would mean the calling process, whose own processor time would then pass for
    // the reader's, so it is refused along with negative ids.
    if (pid <= 0 || ::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return -1;
    return static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

// Makes a folder that is not there (mode 0777 under the umask).
void MakeFolder(const char* path)
{
    // mkdir makes only the last level of a path, so the parent must exist already.
    if (path[0] != '\0' && ::access(path, F_OK) != 0)
        ::mkdir(path, 0777);
}

} // namespace

ThumbnailSettings& ThumbnailHandler::ProcessSettings()
{
    // Built at the first call and shared by the whole process. A handler copies it when
    // constructed, so a later change reaches only handlers built afterwards.
    static ThumbnailSettings settings;
    return settings;
}

// Hexadecimal D is binary 1101, so bit 1 of the mask is clear. The folder must end in a slash
// because the file pattern is appended directly: "/x/rec0/" gives "/x/rec0/00001.jpeg" as the
// first image.
std::vector<std::string> ThumbnailHandler::FfmpegCommand(const char* recorderDirectory)
{
    // The affinity mask keeps ffmpeg off CPU 1, the real-time thread's.
    return {"taskset", "0xfffffffD", "ffmpeg", "-i", "pipe:0", "-qscale:v", "3", "-s", "192x108", "-f", "image2",
            std::string(recorderDirectory) + "%05d.jpeg"};
}

ThumbnailHandler::ThumbnailHandler(bool autoRestart, std::uint8_t hour, std::uint8_t minute, std::uint32_t everyNDays,
                                   bool lowRes, std::string& directory)
    : m_RestartHour_U8(hour), m_RestartMinute_U8(minute),
      m_RestartEveryNDays_U32(everyNDays), m_LowRes_B(lowRes), m_Settings(ProcessSettings())
{
    m_PipeInitPending_U8[0] = 1;
    m_BoostPending_U8[0] = 1;
    // The directory argument counts only in low-resolution mode, and an empty one falls back to
    // /tmp/Lores/.
    const char* base = !lowRes ? "/tmp/Thumbnails/" : directory.empty() ? "/tmp/Lores/" : directory.c_str();
    m_BaseDirectory = Jvx::Os::RootedPath(base);
    m_Stats.reset();
    if (autoRestart)
        Log("[Thumbnails] AutoRestart enabled at %02dh%02d every %d day(s)", hour, minute, static_cast<int>(everyNDays));
    else
        Log("[Thumbnails] AutoRestart disabled");
}

const char* ThumbnailHandler::RecorderDirectory(std::uint32_t recorder) const
{
    return recorder < MaxRecorders ? m_RecorderDirectory[recorder] : "";
}

// Keeps counts within the fixed per-recorder arrays: 15 becomes 12. The message is logged once per
// handler, since the count is passed in again at repeated calls.
std::uint32_t ThumbnailHandler::Clamped(std::uint32_t count)
{
    if (count <= MaxRecorders)
        return count;
    if (!m_CountClampLogged_B) {
        m_CountClampLogged_B = true;
        Log("[Thumbnails] %u recorders asked for, thumbnails made for the first %u", count, MaxRecorders);
    }
    return MaxRecorders;
}

// Sets the file ending used by WriteLoresFile. A codec other than 0 or 1 leaves the ending as it
// was.
void ThumbnailHandler::ComputeExtension(std::uint32_t codec)
{
    if (codec == 0)
        m_Extension = "jpeg";
    else if (codec == 1)
        m_Extension = "h264";
}

void ThumbnailHandler::CreateThumbnailsDirectory()
{
    MakeFolder(m_BaseDirectory.c_str());
}

// Stores the path that cleaning, file writing and the ffmpeg command read later, so it has to run
// before the recorder's pipe is opened.
void ThumbnailHandler::CreateRecorderDirectory(std::uint32_t recorder)
{
    if (recorder >= MaxRecorders)
        return;
    char* directory = m_RecorderDirectory[recorder];
    const int length =
        std::snprintf(directory, DirectorySize, "%s/rec%d/", m_BaseDirectory.c_str(), static_cast<int>(recorder));
    // A folder whose name does not fit is none: a cut name would be another folder.
    if (length < 0 || static_cast<unsigned>(length) >= DirectorySize) {
        // An empty path marks a recorder without a folder: RemoveOldFiles returns at once and
        // StartRecorderFfmpegPipe launches nothing.
        directory[0] = '\0';
        return;
    }
    if (::access(directory, F_OK) != 0) {
        ::mkdir(directory, 0777);
    } else if (DIR* check = ::opendir(directory)) {
        ::closedir(check);
        // Frames a run that was killed removed but did not free.
        QrvPlatform::FileRelease::Sweep(directory);
    }
}

// Opens no pipe itself. It resets the transcoding phase, so the start-up request period applies
// again, and leaves the opening to ProcessPipeInitialization.
void ThumbnailHandler::Start(std::uint32_t count)
{
    count = Clamped(count);
    CreateThumbnailsDirectory();
    m_State_U32 = Starting;
    m_TranscodingPhase_U32 = 0;
    m_RecorderCount_U32 = count;
    for (std::uint32_t i = 0; i < count; ++i)
        m_PipeInitPending_U8[i] = 1;
    Log("[Thumbnails] Pipe processing starting...");
}

// Called repeatedly while starting. Each call opens the recorders that are due and leaves the
// others pending; the state becomes Started in the call that leaves none waiting.
void ThumbnailHandler::ProcessPipeInitialization(std::uint32_t count)
{
    if (m_State_U32 != Starting)
        return;
    count = Clamped(count);
    bool pending = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!m_PipeInitPending_U8[i])
            continue;
        // Recorder 0 never waits. Since the timer is set again after each recorder handled, the
        // next one finds less than 500 ms elapsed and stays pending for a later call.
        if (i != 0 && !Elapsed(m_PipeInitializationTimer_U64, PipeSpacingMs)) {
            pending = true;
            continue;
        }
        m_PipeInitPending_U8[i] = 0;
        m_BoostPending_U8[i] = 1;
        CreateRecorderDirectory(i);
        // The count given here may exceed the one given to Start. A pending recorder beyond
        // Start's count has its pipe closed and its folder emptied instead.
        if (i < m_RecorderCount_U32) {
            Log("[Thumbnails] Open pipe for recorder %d", static_cast<int>(i));
            RemoveOldFiles(i, 0);
            StartRecorderFfmpegPipe(i);
        } else {
            Log("[Thumbnails]   No pipe for recorder %d", static_cast<int>(i));
            StopRecorderFfmpegPipe(i);
            RemoveOldFiles(i, 0);
        }
        m_PipeInitializationTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
    }
    if (!pending) {
        m_State_U32 = Started;
        Log("[Thumbnails] Pipe processing started");
        m_Stats.log();
    }
}

// Phase 0 starts the timer and asks for a frame every 1000 ms, phase 1 switches to the given
// period after 60 s, and phase 2 stays put. A different period passed in phase 2 has no effect
// until Start or Stop resets the phase.
void ThumbnailHandler::ProcessTranscoding(std::uint32_t period)
{
    switch (m_TranscodingPhase_U32) {
    case 0:
        m_TranscodingInitializationTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
        m_TranscodingPhase_U32 = 1;
        m_FrameRequestPeriod_U32 = InitializationPeriodMs;
        Log("[Thumbnails] Transcoding initialization (period: %d ms)", static_cast<int>(InitializationPeriodMs));
        break;
    case 1:
        if (Elapsed(m_TranscodingInitializationTimer_U64, InitializationLengthMs)) {
            m_TranscodingPhase_U32 = 2;
            m_FrameRequestPeriod_U32 = period;
            Log("[Thumbnails] Frame request period update (period: %d ms)", static_cast<int>(period));
            m_Stats.log();
        }
        break;
    default:
        break;
    }
}

void ThumbnailHandler::Transcode(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size, std::uint8_t* data)
{
    if (size == 0 || data == nullptr || recorder >= MaxRecorders)
        return;
    // Cleaning comes before writing, so in low-resolution mode a folder can hold five files after
    // a new frame: four kept and the one just added.
    RemoveOldFiles(recorder, KeptFiles);
    // The boost timer is shared by the recorders, which spaces their boosts a second apart. A
    // recorder still waiting for its turn keeps its flag and has this frame written once in the
    // normal way.
    if (m_BoostPending_U8[recorder] && (recorder == 0 || Elapsed(m_ThumbnailBoostTimer_U64, BoostSpacingMs))) {
        m_BoostPending_U8[recorder] = 0;
        Log("[Thumbnails] Boost generation for recorder %d", static_cast<int>(recorder));
        if (m_LowRes_B) {
            for (unsigned i = 0; i < BoostWrites; ++i)
                writeFile(recorder, frameId, size, data);
        } else if (m_Pipes[recorder].Open()) {
            // The copies go in as ffmpeg takes them, a slice a pass: what it
            // does not take while it works through the first megabytes goes
            // in at the next passes, not in one long one.
            Boost& boost = m_Boost[recorder];
            // The frame is copied because the boost goes on over later calls, when the caller's
            // buffer may hold something else.
            boost.frame.assign(data, data + size);
            boost.copiesLeft = BoostWrites;
            boost.offset = 0;
            boost.progress = Fresh();
            boost.sliceLeft = Slice();
            ContinueBoost(recorder);
        }
        m_ThumbnailBoostTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
    } else if (Boost& boost = m_Boost[recorder]; boost.copiesLeft != 0) {
        // ffmpeg has not taken the boost yet: the boost's copies go first,
        // this frame is not written. Within the slice of the pass that
        // ContinueBoosts began; a frame from no pass has a slice of its own.
        if (!boost.inPass)
            boost.sliceLeft = Slice();
        // The remainder of a pass's slice is used once. If ContinueBoosts wrote 200,000 of 262,144
        // bytes, this frame's call may add 62,144; a further frame in the same pass starts a new
        // slice.
        boost.inPass = false;
        ContinueBoost(recorder);
    } else {
        writeFile(recorder, frameId, size, data);
    }
}

bool ThumbnailHandler::writeFile(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size, std::uint8_t* data)
{
    if (m_LowRes_B) {
        WriteLoresFile(recorder, frameId, size, data);
        return true;
    }
    return WriteToFfmpegPipe(recorder, data, size);
}

// The start of a write counts as a byte just taken, so a reader that takes nothing at all still
// gets one full write limit.
ThumbnailHandler::Progress ThumbnailHandler::Fresh() const
{
    Progress p;
    p.lastByte = Clock::now();
    p.limitEnd = p.lastByte + std::chrono::milliseconds(m_Settings.WriteLimitMs);
    return p;
}

// The offset and progress belong to the caller, so a write that returned Waiting resumes at the
// exact byte where it stopped. With the default limits, a reader that takes nothing and uses no
// processor time fails after about 1 s, while a working one has its limit renewed until 10 s have
// passed since its last byte.
ThumbnailHandler::Poured ThumbnailHandler::Pour(std::uint32_t recorder, const std::uint8_t* data, std::uint32_t size,
                                                std::uint32_t& offset, Progress& p, std::uint32_t* budget)
{
    // The input does not block: a reader that stops reading costs this
    // task the write limit, never a hang. The limit runs from the last
    // byte taken, and again from each limit's end at which the reader had
    // used the processor meanwhile: a busy reader pauses (ffmpeg works
    // through the megabytes it analysed first, for seconds on a loaded
    // machine) but goes on, a stopped one takes nothing more.
    const auto limit = std::chrono::milliseconds(m_Settings.WriteLimitMs);
    const auto busyLimit = std::chrono::milliseconds(m_Settings.BusyLimitMs);
    const int fd = m_Pipes[recorder].input;
    const int reader = m_Pipes[recorder].pid;
    while (offset < size) {
        if (budget != nullptr && *budget == 0)
            return Poured::Waiting;
        const std::uint32_t wanted = budget != nullptr ? std::min(size - offset, *budget) : size - offset;
        const ssize_t n = ::write(fd, data + offset, wanted);
        if (n > 0) {
            offset += static_cast<std::uint32_t>(n);
            if (budget != nullptr)
                *budget -= static_cast<std::uint32_t>(n);
            p.lastByte = Clock::now();
            p.limitEnd = p.lastByte + limit;
            p.stalling = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The processor time is sampled once at the start of a stall, as the base for judging
            // whether the reader worked during the limit.
            if (!p.stalling) {
                p.stalling = true;
                p.readerTime = ReaderProcessorTime(reader);
            }
            Clock::time_point now = Clock::now();
            if (now >= p.limitEnd) {
                const long long used = ReaderProcessorTime(reader);
                // An unreadable processor time counts as a stopped reader, as does one that has
                // not grown since the last sample.
                if (used < 0 || used <= p.readerTime || now - p.lastByte >= busyLimit)
                    return Poured::Failed;
                p.readerTime = used;
                p.limitEnd = now + limit;
            }
            if (budget != nullptr)
                return Poured::Waiting;
            const auto wait = p.limitEnd - now;
            pollfd ready{fd, POLLOUT, 0};
            // The cast drops fractions, so a remainder of 0.4 ms would give a poll timeout of 0
            // and a busy loop; at least 1 ms is waited. The poll result is not needed, because the
            // next write shows whether there is room.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(ms, 1)));
            continue;
        }
        // EPIPE (the reader is gone) or any other failure.
        return Poured::Failed;
    }
    return Poured::Done;
}

// Waits for the reader within the limits. A recorder without an open pipe counts as success: the
// frame is dropped, with no error counted and no restart.
bool ThumbnailHandler::WriteToFfmpegPipe(std::uint32_t recorder, const std::uint8_t* data, std::uint32_t size)
{
    if (recorder >= MaxRecorders || !m_Pipes[recorder].Open())
        return true;
    std::uint32_t written = 0;
    Progress progress = Fresh();
    Poured poured = Poured::Failed;
    try {
        poured = Pour(recorder, data, size, written, progress, nullptr);
    } catch (const std::exception&) {
        written = 0;
    }
    if (poured == Poured::Done)
        return true;
    WriteError(recorder, written, size);
    return false;
}

// A slice of 0 would make Pour return Waiting every time, and the boost would never end.
std::uint32_t ThumbnailHandler::Slice() const { return std::max(m_Settings.BoostSliceBytes, 1u); }

void ThumbnailHandler::ContinueBoosts()
{
    for (std::uint32_t recorder = 0; recorder < MaxRecorders; ++recorder) {
        Boost& boost = m_Boost[recorder];
        if (boost.copiesLeft != 0) {
            boost.sliceLeft = Slice();
            boost.inPass = true;
            ContinueBoost(recorder);
        }
    }
}

// Copies follow one another in the pipe without a gap and share one slice. With a 30,000-byte
// frame and a 262,144-byte slice, a pass can write 8 whole copies and 22,144 bytes of the ninth,
// leaving 92 copies to finish.
void ThumbnailHandler::ContinueBoost(std::uint32_t recorder)
{
    Boost& boost = m_Boost[recorder];
    const auto size = static_cast<std::uint32_t>(boost.frame.size());
    while (boost.copiesLeft != 0 && m_Pipes[recorder].Open()) {
        Poured poured = Poured::Failed;
        try {
            poured = Pour(recorder, boost.frame.data(), size, boost.offset, boost.progress, &boost.sliceLeft);
        } catch (const std::exception&) {
        }
        if (poured == Poured::Waiting)
            return;
        if (poured == Poured::Failed) {
            // Read before the reset clears it; the logged number covers the current copy only, not
            // the whole boost.
            const std::uint32_t written = boost.offset;
            boost = Boost{};
            WriteError(recorder, written, size);
            return;
        }
        boost.offset = 0;
        --boost.copiesLeft;
    }
    boost = Boost{};
}

// The pipe is replaced even after a partial write, because ffmpeg would otherwise read the next
// frame as the rest of the broken one.
void ThumbnailHandler::WriteError(std::uint32_t recorder, std::uint32_t written, std::uint32_t size)
{
    ++m_Stats.WriteErrors_S32[recorder];
    Log("[Thumbnails] Error writing to ffmpeg on recorder %d (nbwritten = %d frameSize = %d)",
        static_cast<int>(recorder), static_cast<int>(written), static_cast<int>(size));
    StopRecorderFfmpegPipe(recorder);
    StartRecorderFfmpegPipe(recorder);
}

void ThumbnailHandler::WriteLoresFile(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size,
                                      const std::uint8_t* data)
{
    if (size == 0 || data == nullptr || recorder >= MaxRecorders)
        return;
    // The folder's longest name plus "/<id>.<extension>".
    char name[DirectorySize + 64];
    const int length = std::snprintf(name, sizeof name, "%s/%u.%s", m_RecorderDirectory[recorder],
                                     static_cast<unsigned>(frameId), m_Extension.c_str());
    // A cut name could match another file, so the frame is skipped instead.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name)
        return;
    // A frame written again replaces its file: the old one is freed by the
    // releasing thread, not by a truncation here.
    std::FILE* file = std::fopen(name, "wbxe");
    // The x mode refuses an existing file, so the old name is unlinked and the open tried once
    // more; any other error drops the frame.
    if (file == nullptr && errno == EEXIST && QrvPlatform::FileRelease::Unlink(name) == 0)
        file = std::fopen(name, "wbxe");
    if (file == nullptr)
        return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Keeps the newest regular files and unlinks the others; a keep of 0 empties the folder. Files
// changed within the same second have no fixed order among themselves.
void ThumbnailHandler::RemoveOldFiles(std::uint32_t recorder, int keep)
{
    if (recorder >= MaxRecorders || m_RecorderDirectory[recorder][0] == '\0')
        return;
    const std::string directory = m_RecorderDirectory[recorder];
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr)
        return;
    struct Entry {
        std::string path;
        time_t modified;
    };
    std::vector<Entry> files;
    while (const dirent* entry = ::readdir(folder)) {
        // A removed file's second name, waiting to be freed, is no frame.
        if (QrvPlatform::FileRelease::IsSecondName(entry->d_name))
            continue;
        std::string path = directory + entry->d_name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back({std::move(path), info.st_mtime});
    }
    ::closedir(folder);
    // A negative value cast to size_t would become huge, and nothing would be removed.
    if (keep < 0)
        keep = 0;
    if (files.size() <= static_cast<std::size_t>(keep))
        return;
    // Newest first, by whole seconds.
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    // Freed by the releasing thread: this is the thread that serves the
    // remote controllers, and freeing a file may wait for the disk.
    for (std::size_t i = static_cast<std::size_t>(keep); i < files.size(); ++i)
        QrvPlatform::FileRelease::Unlink(files[i].path.c_str());
}

// Closes a pipe still open first, so that two processes never number images in the same folder. On
// failure the pipe stays closed and later frames are dropped by WriteToFfmpegPipe.
void ThumbnailHandler::StartRecorderFfmpegPipe(std::uint32_t recorder)
{
    if (m_LowRes_B || recorder >= MaxRecorders)
        return;
    ++m_Stats.RecorderStarts_S32;
    ClosePipe(recorder);
    const char* directory = m_RecorderDirectory[recorder];
    const std::string text = CommandText(directory);
    ++m_Stats.PopenAttempts_S32;
    int error = ENOENT;
    try {
        // No folder, no process: ffmpeg would write where this process runs.
        if (directory[0] != '\0' && QrvPlatform::CommandRunner().OpenPipe(FfmpegCommand(directory), m_Pipes[recorder]))
            return;
        error = directory[0] != '\0' ? errno : ENOENT;
    } catch (const std::exception&) {
        m_Pipes[recorder] = QrvPlatform::ChildPipe{};
        error = errno;
    }
    ++m_Stats.PopenFailures_S32;
    Log("[Thumbnails] Error starting ffmpeg on recorder %d : %s (errno %d)", static_cast<int>(recorder), text.c_str(),
        error);
}

void ThumbnailHandler::StopRecorderFfmpegPipe(std::uint32_t recorder)
{
    if (m_LowRes_B || recorder >= MaxRecorders)
        return;
    ++m_Stats.RecorderStops_S32;
    ClosePipe(recorder);
}

void ThumbnailHandler::ClosePipe(std::uint32_t recorder)
{
    m_Boost[recorder] = Boost{}; // a boost goes with its process
    QrvPlatform::ChildPipe& pipe = m_Pipes[recorder];
    if (!pipe.Open())
        return;
    ++m_Stats.Pcloses_S32;
    // Cleared so that the message below cannot show an error left by an earlier call.
    errno = 0;
    if (QrvPlatform::CommandRunner().ClosePipe(pipe, m_Settings.CloseLimitMs) < 0) {
        Log("[Thumbnails] Error stopping ffmpeg on recorder %d (errno %d)", static_cast<int>(recorder), errno);
        ++m_Stats.PcloseFailures_S32;
    }
    pipe = QrvPlatform::ChildPipe{};
}

// Goes through all twelve slots rather than the current count, since an earlier Start may have
// opened more. Recorders that never got a folder are skipped by RemoveOldFiles.
void ThumbnailHandler::Stop()
{
    for (std::uint32_t i = 0; i < MaxRecorders; ++i) {
        m_BoostPending_U8[i] = 0;
        StopRecorderFfmpegPipe(i);
        RemoveOldFiles(i, 0);
    }
    m_State_U32 = Stopped;
    m_TranscodingPhase_U32 = 0;
    Log("[Thumbnails] Pipe processing stopped");
    m_Stats.log();
}

// Polled by the caller, it restarts in two steps: one call stops everything at the set minute, and
// a call at least 20 s later invokes Start. The pipes themselves open in
// ProcessPipeInitialization.
void ThumbnailHandler::Restart(std::uint32_t count)
{
    count = Clamped(count);
    bool restarted = false;
    if (count != 0 && m_State_U32 == Started) {
        tm now{};
        Qrv::Tavrolix::Clock::SystemClock().Get(now);
        // The first restart needs only the matching hour and minute. Later ones also need the day
        // interval, 172,800,000 ms for 2 days, which keeps a handler started again after 20 s from
        // stopping twice in the same minute.
        if (now.tm_hour == m_RestartHour_U8 && now.tm_min == m_RestartMinute_U8 &&
            (m_DoFirstTime_B || Elapsed(m_ThumbnailRestartTimer_U64, m_RestartEveryNDays_U32 * DayMs))) {
            m_DoFirstTime_B = false;
            Log("[Thumbnails] Automated restart...");
            Stop();
            ++m_Stats.AutomatedRestarts_S32;
            m_RestartRequest_B = true;
            m_ThumbnailRestartTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
            m_ThumbnailRestartDelayTimer_U64 = m_ThumbnailRestartTimer_U64;
            restarted = true;
        }
    }
    // This step does not check the state or the time of day, because Stop has already left the
    // Started state and the set minute may be over.
    if (!restarted && m_RestartRequest_B && Elapsed(m_ThumbnailRestartDelayTimer_U64, RestartDelayMs)) {
        Log("[Thumbnails] Automated start...");
        Start(count);
        m_RestartRequest_B = false;
    }
}

// The pairs for popen and pclose show attempts first, then failures.
void ThumbnailStats::log() const
{
    Log("[Thumbnails] #Stats# startRec[%d] stopRec[%d] autoRestart[%d] popen[%d/%d] pclose[%d/%d] ",
        RecorderStarts_S32, RecorderStops_S32, AutomatedRestarts_S32, PopenAttempts_S32, PopenFailures_S32, Pcloses_S32,
        PcloseFailures_S32);
    const std::int32_t* w = WriteErrors_S32;
    // The twelve indexes are written out, so they must change together with the size of
    // WriteErrors_S32 and with MaxRecorders.
    Log("[Thumbnails] #Stats# WrErr[%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d]", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
        w[7], w[8], w[9], w[10], w[11]);
}
