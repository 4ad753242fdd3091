/*
 * Writes one channel's messages to a .log file, and those with a non-zero code to an .err file as
 * well. The first message opens both files; each write adds to a running size, and a file that
 * passes the maximum is renamed to its backup and started again. The object owns the two
 * descriptors, where -1 means closed and makes a write do nothing. Its own events are reported as
 * log messages through mpNotices, not written straight into the file. Nothing here locks, so calls
 * on one object must not overlap.
 */
#include "SysLogFile.h"

#include "SysLogChannelNames.h"

#include <CString.h>
#include <Core/System/Os/RootedPath.h>
#include <FileRelease.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

using Qrv::Tavrolix::CString;

namespace {

constexpr unsigned GeneralChannel = 65;
constexpr unsigned AssertChannel = 185;
// Widths of the banner lines without their line ending. ErrorDashes must stay the larger, because
// the banner buffers are sized from it.
constexpr unsigned LogDashes = 239;
constexpr unsigned ErrorDashes = 244;
constexpr mode_t FileMode = 0644;
const char kLostLine[] = "---------- Log message lost ----------\r\n";

// Makes the log folder and every missing folder above it (0755); errno
// tells why when it fails.
bool MakeFolder(const char* directory)
{
    std::string path;
    for (const char* at = directory; *at != '\0'; ++at) {
        path.push_back(*at);
        // A folder is made at each slash after the first character and at the end of the text:
        // "/mnt/APPS" makes "/mnt/" and then "/mnt/APPS". One that already exists is no error.
        if ((*at == '/' && path.size() > 1) || at[1] == '\0') {
            if (::mkdir(path.c_str(), 0755) == 0)
                ::chmod(path.c_str(), 0755); // whatever the umask
            else if (errno != EEXIST)
                return false;
        }
    }
    // EEXIST is also what mkdir gives when a plain file has that name, so the final path is
    // checked to be a folder.
    struct stat info {};
    if (::stat(directory, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Without its folder every line of the log is lost: said once per process,
// on stderr (the console is not open yet when the first file opens).
void TellFolderMissing(const char* directory, int error)
{
    // The exchange lets a single caller see false, even when several threads fail at the same
    // moment.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "log: cannot create the log folder %s (%s); log lines are lost\n", directory,
                     std::strerror(error));
}

} // namespace

CSysLogFile::CSysLogFile(unsigned channel, unsigned char threshold, const char* header, bool stampWithDate)
    : CSysLogFile(channel, threshold, header, stampWithDate, DefaultMaxSize)
{
}

CSysLogFile::CSysLogFile(unsigned channel, unsigned char threshold, const char* header, bool stampWithDate,
                         unsigned maxSize)
    : mpHeader(header != nullptr ? header : ""), mStampWithDate_B(stampWithDate)
{
    // The order matters: InitNames builds the paths from the directory and from the channel number
    // that InitChannelInfo stores. The header text is kept by pointer, so it must outlive this
    // object or be replaced through SetLogFileHeader.
    const std::string directory = Jvx::Os::RootedPath("/mnt/APPS/data/log/");
    std::snprintf(mDirectory, sizeof mDirectory, "%s", directory.c_str());
    InitChannelInfo(channel, threshold, maxSize);
    InitNames();
}

CSysLogFile::~CSysLogFile()
{
    Close();
}

// The directory must end with a slash, as InitNames joins it to the file name without adding one.
// Null becomes an empty directory, which makes the paths relative.
void CSysLogFile::SetDirectory(const char* directory)
{
    std::snprintf(mDirectory, sizeof mDirectory, "%s", directory != nullptr ? directory : "");
    InitNames();
}

void CSysLogFile::InitChannelInfo(unsigned channel, unsigned char threshold, unsigned size)
{
    mChannel_U32 = channel;
    mThreshold_U8 = threshold;
    mMicrocode_B = channel < 64;
    // Channel 28, mc_avfile_activity, has its own maximum whatever size the caller passes.
    mMaxSize_U32 = channel == 28 ? ActivityMaxSize : size;
    mStat.Channel_U32 = channel;
}

void CSysLogFile::InitNames()
{
    const std::string name = SysLog::ChannelName(mChannel_U32);
    std::snprintf(mName, sizeof mName, "%s", name.c_str());
    // Paths are cut to 127 characters.
    CString::Format(mLogPath, PathSize, "%s%s.log", mDirectory, mName);
    CString::Format(mBakPath, PathSize, "%s%s.bak", mDirectory, mName);
    CString::Format(mErrPath, PathSize, "%s%s.err", mDirectory, mName);
    CString::Format(mErrBakPath, PathSize, "%s%s.err.bak", mDirectory, mName);
    CString::Format(mExtLogPath, PathSize, "%s_%s.log", mDirectory, mName);
    CString::Format(mExtErrPath, PathSize, "%s_%s.err", mDirectory, mName);
}

void CSysLogFile::Notice(unsigned channel, unsigned char criticity, short code, short value, unsigned char flag,
                         const char* format, ...)
{
    // Without a notice target, or with a channel number out of range, the notice is dropped
    // silently, so file handling never depends on it.
    if (mpNotices == nullptr || channel >= SysLog::ChannelCount) {
        return;
    }
    va_list args;
    va_start(args, format);
    mpNotices->Channel(channel).VLogMessage(criticity, code, value, flag, format, args);
    va_end(args);
}

int CSysLogFile::CreateNew(const char* path)
{
    // O_TRUNC matters when the rename in Rotate fails: the old file is then still at this path and
    // is emptied instead of growing further. O_CLOEXEC keeps the descriptor out of programs the
    // process starts.
    return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, FileMode);
}

int CSysLogFile::Rotate(int fd, const char* path, const char* backup)
{
    if (fd >= 0) {
        ::close(fd);
    }
    // The old backup is freed by the releasing thread: the task holds the
    // server's mutex here, which the debug screens take too.
    QrvPlatform::FileRelease::Unlink(backup);
    ::rename(path, backup);
    return CreateNew(path);
}

int CSysLogFile::CreateOrAppend(const char* path, std::uint32_t* size, const char* backup, bool errorFile)
{
    // O_EXCL makes this succeed only for a file that did not exist, whose size is therefore 0. An
    // existing file fails here and is opened for appending below, where its real size is measured.
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (fd >= 0) {
        *size = 0;
        return fd;
    }
    fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return fd;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    *size = end > 0 ? (end > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(end)) : 0u;
    // A file left too large by an earlier run is rotated before anything is added to it. A size
    // equal to the maximum is still accepted.
    if (*size > mMaxSize_U32) {
        if (errorFile) {
            Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backuping error file %s (Open)---", path);
        } else {
            Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backuping log file %s (Open) ---", path);
        }
        fd = Rotate(fd, path, backup);
        *size = 0;
        Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backup %s done    ---", backup);
    }
    return fd;
}

bool CSysLogFile::Open(bool header)
{
    if (!MakeFolder(mDirectory)) {
        TellFolderMissing(mDirectory, errno);
        mOpen_B = false;
        return false;
    }
    mLogFd = CreateOrAppend(mLogPath, &mLogSize_U32, mBakPath, false);
    mErrFd = CreateOrAppend(mErrPath, &mErrSize_U32, mErrBakPath, true);
    // The log file alone decides whether the object counts as open. If just the error file fails,
    // its descriptor stays negative and WriteAll skips its lines.
    mOpen_B = mLogFd >= 0;
    if (header) {
        if (mLogFd >= 0) {
            FirstLines(true, false);
        }
        if (mErrFd >= 0) {
            FirstLines(true, true);
        }
    }
    return mLogFd >= 0;
}

// Appends the text and adds the bytes really written to both the file's size and the channel's
// total. A partial write is counted but returns false, and the rest is not retried.
bool CSysLogFile::WriteAll(int fd, const char* text, unsigned length, std::uint32_t* size)
{
    if (fd < 0) {
        return false;
    }
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) {
        return false;
    }
    // Sizes and totals only grow, and saturate instead of wrapping.
    const std::uint32_t n = static_cast<std::uint32_t>(written);
    *size = *size > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : *size + n;
    mStat.NbBytes_U32 = mStat.NbBytes_U32 > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : mStat.NbBytes_U32 + n;
    return static_cast<unsigned>(written) == length;
}

// Day, month, two-digit year and local time. The header form is 19 characters long and the line
// form 17, matching the %19s and %17s fields they are printed into.
void CSysLogFile::FormatDate(char* out, unsigned size, bool forHeader) const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CString::Format(out, static_cast<int>(size),
                    forHeader ? "%02d/%02d/%02d - %02d:%02d:%02d" : "%02d/%02d/%02d|%02d:%02d:%02d",
                    local.tm_mday, local.tm_mon + 1, (local.tm_year + 1900) % 100, local.tm_hour,
                    local.tm_min, local.tm_sec);
}

// Writes a five-line banner: a line of dashes, three lines of text laid over dashes, and a line of
// dashes. newFile chooses between the first title and the one that points to the backup. For the
// log file it takes 5 * (239 + 2) = 1205 bytes, for the error file 5 * (244 + 2) = 1230.
void CSysLogFile::FirstLines(bool newFile, bool errorFile)
{
    const unsigned width = errorFile ? ErrorDashes : LogDashes;
    const int fd = errorFile ? mErrFd : mLogFd;
    std::uint32_t* size = errorFile ? &mErrSize_U32 : &mLogSize_U32;
    if (fd < 0) {
        return;
    }
    char dashes[ErrorDashes + 3];
    std::memset(dashes, '-', width);
    dashes[width] = '\r';
    dashes[width + 1] = '\n';
    const unsigned lineLength = width + 2;

    char date[32];
    FormatDate(date, sizeof date, true);
    char texts[3][256];
    CString::Format(texts[0], sizeof texts[0], "%s --- %19s ---", mpHeader, date);
    const char* title = nullptr;
    if (errorFile) {
        title = newFile ? "---------------------------------------- Error log file (.err) "
                        : "---------------------------------------- Error log file sequel - see backup "
                          "file for more information ---";
    } else {
        title = newFile ? "---------------------------------------- Log file (.log) "
                        : "---------------------------------------- Log file sequel - see backup file "
                          "for more information ---";
    }
    CString::Format(texts[1], sizeof texts[1], "%s", title);
    CString::Format(texts[2], sizeof texts[2],
                    "---------------------------------------- Source: %s - Channel: %s - Criticity "
                    "threshold: %s ---",
                    mMicrocode_B ? "uCode" : "Tavrolix", mName, SysLog::CriticityName(mThreshold_U8));

    char block[5 * (ErrorDashes + 2)];
    unsigned at = 0;
    for (int line = 0; line < 5; ++line) {
        std::memcpy(block + at, dashes, lineLength);
        if (line >= 1 && line <= 3) {
            const char* text = texts[line - 1];
            std::size_t n = std::strlen(text);
            // Text longer than the line is cut so that it cannot overwrite the line ending.
            // Copying without the terminating zero leaves the remaining dashes visible after a
            // shorter text.
            if (n > width) {
                n = width;
            }
            std::memcpy(block + at, text, n);
        }
        at += lineLength;
    }
    if (WriteAll(fd, block, at, size)) {
        mStat.NbLines_U32 += 5;
    }
}

unsigned CSysLogFile::WriteMessage(CSysLogMessage* message)
{
    // If opening fails, mOpen_B stays false and the next message tries again. The current message
    // goes on, but WriteAll discards its lines because there is no descriptor.
    if (!mOpen_B) {
        if (!Open(true)) {
            Notice(AssertChannel, SysLog::Critical, 0, 1, 1, "%s (%s - line %d)", "SysLogFile.cpp",
                   "WriteMessage", __LINE__);
        }
    }
    if (mStampWithDate_B) {
        FormatDate(mDateText, sizeof mDateText, false);
    }
    // An empty message may have opened the files above, but it adds no line and leaves the last
    // sequence number as it was.
    if (message->mTextLength_U8 == 0) {
        return 0;
    }
    mStat.Channel_U32 = message->mChannel_U32;
    // Any number other than the next one marks a gap: after 7, message 8 adds nothing, while 9
    // first writes the lost line. The check is skipped when the last number is 0xFFFFFFFF, so
    // counting on from there to 0 is no gap.
    if (mLastSequence_U32 != 0xFFFFFFFFu && message->mSequence_U32 != mLastSequence_U32 + 1) {
        WriteAll(mLogFd, kLostLine, sizeof kLostLine - 1, &mLogSize_U32);
        ++mStat.NbLines_U32;
    }
    mLastSequence_U32 = message->mSequence_U32;

    char line[LogLineSize];
    const int n = CString::Format(line, sizeof line, "%17s|%8.8X|%s|%6d|%2X|%s\r\n", mDateText,
                                  message->mFieldStamp_U32, SysLog::CriticityLetter(message->mCriticity_U8),
                                  static_cast<int>(message->mValue_S16), static_cast<unsigned>(message->mFlag_U8),
                                  message->GetText());
    WriteAll(mLogFd, line, static_cast<unsigned>(n), &mLogSize_U32);
    CString::Format(mStat.LastText, sizeof mStat.LastText, "%s", message->GetText());
    ++mStat.NbLines_U32;

    if (message->mCode_S16 != 0) {
        char errorLine[ErrorLineSize];
        const int e = CString::Format(errorLine, sizeof errorLine, "%17s|%8.8X|%s|%6d|%2X|%4.4X|%s\r\n",
                                      mDateText, message->mFieldStamp_U32,
                                      SysLog::CriticityLetter(message->mCriticity_U8),
                                      static_cast<int>(message->mValue_S16),
                                      static_cast<unsigned>(message->mFlag_U8),
                                      static_cast<unsigned>(static_cast<std::uint16_t>(message->mCode_S16)),
                                      message->GetText());
        WriteAll(mErrFd, errorLine, static_cast<unsigned>(e), &mErrSize_U32);
        ++mStat.NbLines_U32;
    }

    // Tested after the write, so a file can pass the maximum by the last message's lines but no
    // message is split between two files.
    if (mLogSize_U32 > mMaxSize_U32) {
        Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backuping log file %s ---", mLogPath);
        ++mStat.NbRotations_U32;
        mLogFd = Rotate(mLogFd, mLogPath, mBakPath);
        // The size is cleared before the banner is written, so the banner counts towards the new
        // file. A maximum below the banner's own length would therefore rotate at every message.
        mLogSize_U32 = 0;
        if (mLogFd >= 0) {
            FirstLines(false, false);
        }
        Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backup %s done    ---", mBakPath);
    }
    if (mErrSize_U32 > mMaxSize_U32) {
        Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backuping error file %s ---", mErrPath);
        mErrFd = Rotate(mErrFd, mErrPath, mErrBakPath);
        mErrSize_U32 = 0;
        if (mErrFd >= 0) {
            FirstLines(false, true);
        }
        Notice(GeneralChannel, SysLog::Critical, 1, 0, 0, "--- Backup %s done    ---", mErrBakPath);
    }
    return message->mTextLength_U8;
}

void CSysLogFile::SetThreshold(unsigned char threshold)
{
    // Sent on this file's own channel, and before the assignment below, because the text needs the
    // old level too. A file not yet open needs no notice: its banner will show the new level.
    if (mOpen_B && threshold != mThreshold_U8) {
        Notice(mChannel_U32, SysLog::Critical, 1, 0, 0, "--- Criticity Threshold changed from %s to %s ---",
               SysLog::CriticityName(mThreshold_U8), SysLog::CriticityName(threshold));
    }
    mThreshold_U8 = threshold;
}

void CSysLogFile::SetLogFileHeader(const char* text)
{
    if (text == nullptr || text == mpHeader) {
        return;
    }
    // The same text at another address just replaces the pointer, so the caller may drop its old
    // buffer without a second banner being written.
    if (std::strcmp(text, mpHeader) == 0) {
        mpHeader = text;
        return;
    }
    mpHeader = text;
    if (mOpen_B) {
        FirstLines(true, false);
        FirstLines(true, true);
    }
}

// The text is used for the following lines when mStampWithDate_B is false; otherwise WriteMessage
// overwrites it with the current time. Null gives an empty date, printed as 17 spaces.
void CSysLogFile::SetDateTime(const char* text)
{
    std::snprintf(mDateText, sizeof mDateText, "%s", text != nullptr ? text : "");
}

// Moves the current log and error files to names starting with an underscore, replacing those of
// the last extraction, and then carries on in fresh files. The files are renamed, not copied. Each
// descriptor is closed before its rename, since an open one would keep writing into the extracted
// file.
void CSysLogFile::ExtractFiles()
{
    const bool wasOpen = mOpen_B;
    Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - file was %s", wasOpen ? "open" : "closed");
    if (wasOpen) {
        Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - Closing of the file");
        if (mLogFd >= 0) {
            ::close(mLogFd);
            mLogFd = -1;
        }
    }
    Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - Copy of the file");
    QrvPlatform::FileRelease::Unlink(mExtLogPath);
    ::rename(mLogPath, mExtLogPath);
    if (wasOpen) {
        Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - Closing of the error file");
        if (mErrFd >= 0) {
            ::close(mErrFd);
            mErrFd = -1;
        }
    }
    Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - Copy of the error file");
    QrvPlatform::FileRelease::Unlink(mExtErrPath);
    ::rename(mErrPath, mExtErrPath);
    if (wasOpen) {
        Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - ReOpening of the file");
        // The reopened files start without a banner. A file that was closed stays closed until its
        // next message.
        if (!Open(false)) {
            Notice(AssertChannel, SysLog::Critical, 0, 1, 1, "%s (%s - line %d)", "SysLogFile.cpp",
                   "ExtractFiles", __LINE__);
        }
    }
    Notice(GeneralChannel, SysLog::Debug, 0, 0, 0, "  SLFile - Extract - End of function");
}

void CSysLogFile::DeleteFiles()
{
    Close();
    // Freed by the releasing thread: an operator's key, served on the
    // thread that serves the remote controllers.
    for (const char* path : {mLogPath, mBakPath, mErrPath, mErrBakPath, mExtLogPath, mExtErrPath}) {
        QrvPlatform::FileRelease::Unlink(path);
    }
    // Makes the next message create the files again, with their banners. Close does not clear this
    // flag itself, and while it stays true WriteMessage does not reopen.
    mOpen_B = false;
}

// Setting each descriptor to -1 makes a second call harmless, as when the destructor runs after
// DeleteFiles, and keeps a reused descriptor number from being closed or written.
void CSysLogFile::Close()
{
    if (mLogFd >= 0) {
        ::close(mLogFd);
        mLogFd = -1;
    }
    if (mErrFd >= 0) {
        ::close(mErrFd);
        mErrFd = -1;
    }
}
