/*
 * Wraps one C stream whose path is fixed at construction, keeping its position and length beside
 * it so that queries need no call on the stream. FOpen measures the length and sets the position,
 * reads and writes advance the position by the bytes they move, and FSeek takes it back from the
 * stream. Text read lands in mLine, which the next read overwrites.
 */
#include "FileHandle.h"

#include <cstring>
#include <string>

CFileHandle::CFileHandle(const char* path)
{
    std::snprintf(mPath, sizeof mPath, "%s", path != nullptr ? path : "");
}

CFileHandle::~CFileHandle()
{
    FClose();
}

bool CFileHandle::FExist() const
{
    if (mPath[0] == '\0') {
        return false;
    }
    std::FILE* f = std::fopen(mPath, "re");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    return true;
}

bool CFileHandle::FOpen(const char* mode)
{
    if (mPath[0] == '\0' || mode == nullptr) {
        return false;
    }
    // The earlier stream is given up first, so a failed open leaves the handle closed.
    FClose();
    // Closed on exec, as every file of the process.
    mFile = std::fopen(mPath, (std::string(mode) + "e").c_str());
    if (mFile == nullptr) {
        return false;
    }
    std::fseek(mFile, 0, SEEK_END);
    mLength = std::ftell(mFile);
    std::fseek(mFile, 0, SEEK_SET);
    mOffset = 0;
    if (mode[0] == 'a') {
        std::fseek(mFile, 0, SEEK_END);
        mOffset = mLength;
    }
    return true;
}

bool CFileHandle::FClose()
{
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    return true;
}

bool CFileHandle::FSeek(long offset, int whence)
{
    if (mFile == nullptr || std::fseek(mFile, offset, whence) != 0) {
        return false;
    }
    mOffset = std::ftell(mFile);
    return true;
}

bool CFileHandle::FRead(int n)
{
    mLine[0] = '\0';
    if (mFile == nullptr || n < 0) {
        return false;
    }
    // Leaves room for the terminator: a request for 2000 bytes becomes 1023, and the result is
    // then true once 1023 arrive.
    if (n > LineSize - 1) {
        n = LineSize - 1;
    }
    const std::size_t got = std::fread(mLine, 1, static_cast<std::size_t>(n), mFile);
    mLine[got] = '\0';
    mOffset += static_cast<long>(got);
    return got == static_cast<std::size_t>(n);
}

bool CFileHandle::FWrite(const char* text)
{
    if (mFile == nullptr || text == nullptr) {
        return false;
    }
    const std::size_t n = std::strlen(text);
    const std::size_t put = std::fwrite(text, 1, n, mFile);
    mOffset += static_cast<long>(put);
    if (mOffset > mLength) {
        mLength = mOffset;
    }
    return put == n;
}

// False means a read error only; the end of the file gives true with what was read, perhaps an
// empty line, so a loop must test FEoF as well.
bool CFileHandle::FReadLine(int max)
{
    mLine[0] = '\0';
    if (mFile == nullptr) {
        return true;
    }
    int kept = 0;
    int read = 0;
    for (;;) {
        const int c = std::fgetc(mFile);
        if (c == EOF) {
            if (std::ferror(mFile)) {
                return false;
            }
            break;
        }
        ++mOffset;
        ++read;
        if (c == '\n') {
            break;
        }
        // Dropped characters, carriage returns and those past 1023, still count in mOffset, which
        // must match the stream.
        if (c != '\r' && kept < LineSize - 1) {
            mLine[kept++] = static_cast<char>(c);
        }
        if (read > max) {
            break;
        }
    }
    mLine[kept] = '\0';
    return true;
}

bool CFileHandle::FWriteLine(const char* text)
{
    char line[LineSize];
    // At most 1021 characters are kept, so that "\r\n" and the terminator fill the 1024 bytes
    // exactly.
    std::snprintf(line, sizeof line - 2, "%s", text != nullptr ? text : "");
    std::strcat(line, "\r\n");
    return FWrite(line);
}

// Goes to the start of the previous line. In "ab\r\ncd\r\n" at position 8 it steps over the line
// end to 6, then back to 4, where the byte before is a line feed.
bool CFileHandle::FRewind()
{
    if (mFile == nullptr) {
        return false;
    }
    long pos = mOffset;
    // Over the line end before the position.
    auto at = [this](long p) {
        std::fseek(mFile, p, SEEK_SET);
        return std::fgetc(mFile);
    };
    if (pos > 0 && at(pos - 1) == '\n') {
        --pos;
    }
    if (pos > 0 && at(pos - 1) == '\r') {
        --pos;
    }
    // Back to the line feed that precedes the previous line, or the start.
    while (pos > 0 && at(pos - 1) != '\n') {
        --pos;
    }
    // The probes moved the stream without touching mOffset; this seek brings the two together
    // again.
    return FSeek(pos, SEEK_SET);
}
