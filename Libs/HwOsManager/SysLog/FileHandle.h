/*
 * Callers open, then read a line at a time until FEoF, taking each text from Line() before the
 * next read replaces it.
 */
#pragma once
// A small wrapper of a buffered C file with line reading and writing, for
// report files of other modules.
#include <cstdio>

class CFileHandle {
public:
    static constexpr int LineSize = 1024;

    explicit CFileHandle(const char* path);
    ~CFileHandle();
    // The destructor closes mFile, so two copies would close the same stream twice.
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    bool FExist() const;
    bool FOpen(const char* mode);
    bool FClose();
    bool FBoF() const { return FPos() == 0; }
    // Compares positions, so it turns true as soon as the last byte is consumed, with no failed
    // read needed.
    bool FEoF() const { return FPos() == mLength; }
    long FLength() const { return mFile != nullptr ? mLength : -1; }
    bool FSeek(long offset, int whence);
    long FPos() const { return mFile != nullptr ? mOffset : 0; }
    bool FTop() { return FSeek(0, SEEK_SET); }
    bool FBot() { return FSeek(0, SEEK_END); }
    bool FRead(int n);
    bool FWrite(const char* text);
    bool FReadLine(int max);
    bool FWriteLine(const char* text);
    bool FRewind();
    const char* Line() const { return mLine; }

private:
    std::FILE* mFile = nullptr;
    char mLine[LineSize] = {};
    char mPath[LineSize] = {};
    long mOffset = 0;
    long mLength = 0;
};
