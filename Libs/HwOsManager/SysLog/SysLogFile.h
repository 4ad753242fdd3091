#pragma once
// The channel log file: a log file of every message and an error file of the
// messages with a code, with header blocks, lost-message marks, rotation into
// backups and the extract and delete actions of the log menu.
#include "SysLogDestination.h"
#include "SysLogSource.h"

#include <cstdint>

#pragma pack(push, 1)
struct SYSLOG_STAT {
    std::uint32_t Channel_U32;
    std::uint32_t NbLines_U32;
    std::uint32_t NbRotations_U32;
    std::uint32_t NbBytes_U32;
    char LastText[64];
};
#pragma pack(pop)
static_assert(sizeof(SYSLOG_STAT) == 80);

class CSysLogFile : public CSysLogDestination {
public:
    static constexpr std::uint32_t DefaultMaxSize = 5242880;
    static constexpr std::uint32_t ActivityMaxSize = 52428800; // channel 28
    static constexpr unsigned LogLineSize = 242;
    static constexpr unsigned ErrorLineSize = 247;
    static constexpr unsigned PathSize = 128;

    CSysLogFile(unsigned channel, unsigned char threshold, const char* header, bool stampWithDate);
    CSysLogFile(unsigned channel, unsigned char threshold, const char* header, bool stampWithDate,
                unsigned maxSize);
    ~CSysLogFile() override;
    CSysLogFile(const CSysLogFile&) = delete;
    CSysLogFile& operator=(const CSysLogFile&) = delete;

    // Where the file's own notices go (rotation, threshold changes, internal
    // errors): the in-process source of the owning server; none drops them.
    void SetNoticeSource(CSysLogSource* source) { mpNotices = source; }
    // The folder of the files, ending in '/'; by default the rooted
    // "/mnt/APPS/data/log/". Renames the paths.
    void SetDirectory(const char* directory);

    void InitChannelInfo(unsigned channel, unsigned char threshold, unsigned size);
    void InitNames();
    bool Open(bool header);
    unsigned WriteMessage(CSysLogMessage* message) override;
    bool IsReadyForReceiving() const override { return true; }
    void Flush() override {}
    void SetThreshold(unsigned char threshold);
    void SetLogFileHeader(const char* text);
    void SetDateTime(const char* text);
    void FirstLines(bool newFile, bool errorFile);
    void ExtractFiles();
    void DeleteFiles();
    void Close();

    bool IsOpen() const { return mOpen_B; }
    const SYSLOG_STAT& Statistics() const { return mStat; }
    unsigned Channel() const { return mChannel_U32; }
    unsigned char Threshold() const { return mThreshold_U8; }
    unsigned MaxSize() const { return mMaxSize_U32; }
    const char* Name() const { return mName; }
    const char* LogPath() const { return mLogPath; }
    const char* BackupPath() const { return mBakPath; }
    const char* ErrorPath() const { return mErrPath; }
    const char* ErrorBackupPath() const { return mErrBakPath; }
    const char* ExtractedLogPath() const { return mExtLogPath; }
    const char* ExtractedErrorPath() const { return mExtErrPath; }

private:
    void Notice(unsigned channel, unsigned char criticity, short code, short value, unsigned char flag,
                const char* format, ...) __attribute__((format(printf, 7, 8)));
    int CreateOrAppend(const char* path, std::uint32_t* size, const char* backup, bool errorFile);
    int CreateNew(const char* path);
    // Closes the file, replaces the backup by it and starts a new one.
    int Rotate(int fd, const char* path, const char* backup);
    bool WriteAll(int fd, const char* text, unsigned length, std::uint32_t* size);
    void FormatDate(char* out, unsigned size, bool forHeader) const;

    SYSLOG_STAT mStat{};
    bool mOpen_B = false;
    int mLogFd = -1;
    std::uint32_t mLogSize_U32 = 0;
    int mErrFd = -1;
    std::uint32_t mErrSize_U32 = 0;
    char mLogPath[PathSize] = {};
    char mBakPath[PathSize] = {};
    char mErrPath[PathSize] = {};
    char mErrBakPath[PathSize] = {};
    char mExtLogPath[PathSize] = {};
    char mExtErrPath[PathSize] = {};
    std::uint32_t mLastSequence_U32 = 0xFFFFFFFFu;
    const char* mpHeader = "";
    char mName[23] = {};
    bool mMicrocode_B = false;
    std::uint32_t mChannel_U32 = 0;
    unsigned char mThreshold_U8 = 0;
    std::uint32_t mMaxSize_U32 = DefaultMaxSize;
    char mDateText[20] = {};
    bool mStampWithDate_B = true;
    char mDirectory[PathSize] = {};
    CSysLogSource* mpNotices = nullptr;
};
