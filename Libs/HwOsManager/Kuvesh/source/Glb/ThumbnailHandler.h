#pragma once
// Thumbnails of the recorders' low-resolution frames: one external ffmpeg per
// recorder, fed through a pipe, writes numbered 192x108 JPEG images into the
// recorder's folder, of which only the newest few are kept. In the
// low-resolution mode no process runs and every frame is written as a file
// of its own. The processes can restart themselves at a set time of day
// every N days. Everything runs in the thread of the hub's background task.
#include <CommandRunner.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Process and write failures, written to the log.
struct ThumbnailStats {
    std::int32_t PopenAttempts_S32 = 0;
    std::int32_t Pcloses_S32 = 0;
    std::int32_t PopenFailures_S32 = 0;
    std::int32_t PcloseFailures_S32 = 0;
    std::int32_t RecorderStarts_S32 = 0;
    std::int32_t RecorderStops_S32 = 0;
    std::int32_t AutomatedRestarts_S32 = 0;
    std::int32_t WriteErrors_S32[12] = {};

    void log() const;
    void reset() { *this = ThumbnailStats{}; }
};

// Waits of the handler; the defaults are the server's. Tests set shorter
// ones before building a handler.
struct ThumbnailSettings {
    // How long a pipe may take no byte of a frame while its reader uses no
    // processor time: such a reader has stopped, and the frame is a write
    // error. A reader that goes on taking bytes, or works on what it took
    // (ffmpeg analysing its first megabytes), is busy.
    unsigned WriteLimitMs = 1000;
    // How long a busy reader may take no byte: then it is taken for a stuck one.
    unsigned BusyLimitMs = 10000;
    // How many bytes of a boost one pass of the background task writes at
    // most. A pass never waits for a pipe that takes no more of a boost:
    // the rest goes in at the next passes, so ffmpeg working through its
    // first megabytes never holds the task, whose thread also serves the
    // remote controllers.
    unsigned BoostSliceBytes = 256 * 1024;
    // How long a stopped recorder's ffmpeg may take to end after its input
    // closed; then it is killed.
    unsigned CloseLimitMs = 3000;
};

class ThumbnailHandler {
public:
    static constexpr unsigned MaxRecorders = 12;
    static constexpr unsigned DirectorySize = 4096;
    static constexpr unsigned BoostWrites = 100;
    static constexpr unsigned KeptFiles = 4;

    enum State : std::uint32_t { Stopped = 0, Starting = 1, Started = 2 };

    ThumbnailHandler(bool autoRestart, std::uint8_t hour, std::uint8_t minute, std::uint32_t everyNDays, bool lowRes,
                     std::string& directory);
    ~ThumbnailHandler() = default;
    ThumbnailHandler(const ThumbnailHandler&) = delete;
    ThumbnailHandler& operator=(const ThumbnailHandler&) = delete;

    bool IsStarting() const { return m_State_U32 == Starting; }
    bool IsStarted() const { return m_State_U32 == Started; }

    void ComputeExtension(std::uint32_t codec);
    void Start(std::uint32_t count);
    void ProcessPipeInitialization(std::uint32_t count);
    void ProcessTranscoding(std::uint32_t period);
    void Transcode(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size, std::uint8_t* data);
    // False when the frame did not get through (the pipe was restarted).
    bool writeFile(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size, std::uint8_t* data);
    void Stop();
    void Restart(std::uint32_t count);
    void RemoveOldFiles(std::uint32_t recorder, int keep);
    void StartRecorderFfmpegPipe(std::uint32_t recorder);
    void StopRecorderFfmpegPipe(std::uint32_t recorder);
    void CreateThumbnailsDirectory();
    void CreateRecorderDirectory(std::uint32_t recorder);
    bool WriteToFfmpegPipe(std::uint32_t recorder, const std::uint8_t* data, std::uint32_t size);
    // One slice of every boost under way (each pass of the background task).
    void ContinueBoosts();
    // Copies of the boost frame still to go into the recorder's pipe.
    std::uint32_t BoostCopiesLeft(std::uint32_t recorder) const
    {
        return recorder < MaxRecorders ? m_Boost[recorder].copiesLeft : 0;
    }
    void WriteLoresFile(std::uint32_t recorder, std::uint32_t frameId, std::uint32_t size, const std::uint8_t* data);

    // ---- Read access for the hub, the pages and the tests.
    std::uint32_t FrameRequestPeriod() const { return m_FrameRequestPeriod_U32; }
    std::uint32_t TranscodingPhase() const { return m_TranscodingPhase_U32; }
    const std::string& Extension() const { return m_Extension; }
    const std::string& BaseDirectory() const { return m_BaseDirectory; }
    // Empty until the recorder's pipe was initialised.
    const char* RecorderDirectory(std::uint32_t recorder) const;
    const ThumbnailStats& Stats() const { return m_Stats; }
    bool PipeOpen(std::uint32_t recorder) const { return recorder < MaxRecorders && m_Pipes[recorder].Open(); }
    int PipePid(std::uint32_t recorder) const { return recorder < MaxRecorders ? m_Pipes[recorder].pid : -1; }

    // The program line of a recorder's ffmpeg, as an argument vector.
    static std::vector<std::string> FfmpegCommand(const char* recorderDirectory);

    // Settings of the process's handlers: read when a handler is built.
    static ThumbnailSettings& ProcessSettings();

private:
    using Clock = std::chrono::steady_clock;
    // How a pipe takes what is written: the last byte taken, the end of the
    // current write limit, and the reader's processor time when it last
    // stopped taking bytes.
    struct Progress {
        Clock::time_point lastByte;
        Clock::time_point limitEnd;
        long long readerTime = -1;
        bool stalling = false;
    };
    // A boost under way: the frame, the copies left, the bytes of the
    // current copy already in the pipe, and what is left of the slice of the
    // pass that ContinueBoosts began (a frame handed later in that pass gets
    // no slice of its own).
    struct Boost {
        std::vector<std::uint8_t> frame;
        std::uint32_t copiesLeft = 0;
        std::uint32_t offset = 0;
        Progress progress;
        std::uint32_t sliceLeft = 0;
        bool inPass = false;
    };
    enum class Poured { Done, Waiting, Failed };

    std::uint32_t Clamped(std::uint32_t count);
    void ClosePipe(std::uint32_t recorder);
    Progress Fresh() const;
    // Writes data[offset, size) into the recorder's pipe, offset moving on.
    // Failed when the reader stopped or the pipe broke. Without a budget the
    // call waits for the reader within the limits; with one it never waits
    // and writes at most *budget bytes (taken from it): Waiting when the
    // pipe is full or the budget used.
    Poured Pour(std::uint32_t recorder, const std::uint8_t* data, std::uint32_t size, std::uint32_t& offset,
                Progress& progress, std::uint32_t* budget);
    // Counts and logs a write error and gives the recorder a fresh ffmpeg.
    void WriteError(std::uint32_t recorder, std::uint32_t written, std::uint32_t size);
    // Pours what is left of the boost's slice (sliceLeft).
    void ContinueBoost(std::uint32_t recorder);
    // The bytes of a boost one pass writes at most (BoostSliceBytes, at least 1).
    std::uint32_t Slice() const;

    QrvPlatform::ChildPipe m_Pipes[MaxRecorders];
    char m_RecorderDirectory[MaxRecorders][DirectorySize] = {};
    std::uint8_t m_PipeInitPending_U8[MaxRecorders] = {};
    std::uint8_t m_BoostPending_U8[MaxRecorders] = {};
    Boost m_Boost[MaxRecorders];
    std::uint32_t m_State_U32 = Stopped;
    std::uint32_t m_TranscodingPhase_U32 = 0;
    std::uint32_t m_RecorderCount_U32 = 0;
    std::uint32_t m_FrameRequestPeriod_U32 = 5000;
    // Whether to restart at all is the hub's to judge: it calls Restart only
    // with automated restarts set.
    std::uint8_t m_RestartHour_U8;
    std::uint8_t m_RestartMinute_U8;
    std::uint32_t m_RestartEveryNDays_U32;
    std::string m_Extension = "thumb";
    std::string m_BaseDirectory;
    bool m_LowRes_B;
    ThumbnailStats m_Stats;

    // Timers (ticks of the process's tick timer) and flags. The process has
    // one handler, the hub's.
    std::uint64_t m_TranscodingInitializationTimer_U64 = 0;
    std::uint64_t m_PipeInitializationTimer_U64 = 0;
    std::uint64_t m_ThumbnailBoostTimer_U64 = 0;
    std::uint64_t m_ThumbnailRestartTimer_U64 = 0;
    std::uint64_t m_ThumbnailRestartDelayTimer_U64 = 0;
    bool m_RestartRequest_B = false;
    bool m_DoFirstTime_B = true;
    bool m_CountClampLogged_B = false;

    const ThumbnailSettings m_Settings;
};
