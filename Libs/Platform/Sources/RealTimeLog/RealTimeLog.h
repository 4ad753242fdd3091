#pragma once
// A log file written by a background thread: callers format a line into one
// of 1,000 preallocated buffers and queue it without waiting for the disk.
// The file is flushed after each line and rotated to one backup (".bak")
// past a maximum size.
#include "CList.h"
#include "CriticalSection.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct WYX_THREAD_HANDLE;
struct WYX_EVENT;

class CRealTimeLog {
public:
    static constexpr unsigned int LineCount = 1000;
    static constexpr unsigned int LineSize = 1024;
    static constexpr unsigned int DefaultMaxFileSize = 2 * 1024 * 1024;
    static constexpr unsigned int PathSize = 1024;

    CRealTimeLog();
    explicit CRealTimeLog(const char* path);
    ~CRealTimeLog();
    CRealTimeLog(const CRealTimeLog&) = delete;
    CRealTimeLog& operator=(const CRealTimeLog&) = delete;

    // 0 when a file is open afterwards, 1 when it could not be opened.
    int Open(const char* path, const char* mode);
    // Whether the line was queued.
    bool Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Log(int datePrefix, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool Log(va_list arguments, int datePrefix, const char* format) __attribute__((format(printf, 4, 0)));
    int Close();
    int ForceFlush();
    unsigned int SetMaxFileSize(unsigned int size);
    std::FILE* GetFileHandle() const { return m_pFile.load(); }
    // "<dd/mm/yyyy hh:mm:ss.mmm> " in local time; its length (0 without buffer).
    static unsigned int MakeDateAndTimeStr(char* buffer, unsigned int size);

protected:
    // Guards both lists; the writer holds it while it writes one line.
    CCriticalSection m_Lock;

private:
    int Init(const char* path);
    static int WriterThread(void* context);
    void WriterLoop();
    bool OpenLocked(const char* path, const char* mode);
    void Rotate();

    std::atomic<unsigned int> m_MaxFileSize_U32{DefaultMaxFileSize};
    std::atomic<bool> m_Closed_B{true};
    std::atomic<bool> m_Stop_B{false};
    WYX_THREAD_HANDLE* m_pThread = nullptr;
    WYX_EVENT* m_pEvent = nullptr;
    std::atomic<std::FILE*> m_pFile{nullptr};
    CList<unsigned char*>* m_pFreeList = nullptr;
    CList<unsigned char*>* m_pPendingList = nullptr;
    unsigned char* m_pBuffers = nullptr;
    char m_Path[PathSize] = {};
};
