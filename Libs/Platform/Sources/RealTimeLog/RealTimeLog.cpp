#include "RealTimeLog.h"

#include "Assertion.h"

#include <Wyx/WyxSync.h>
#include <Wyx/WyxThread.h>
#include <Wyx/WyxTime.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/stat.h>

namespace {
// The writer's stack: the default one. A small fixed size (64 KiB) is below
// what a large program needs: the C library places the program's static
// thread-local block on every thread's stack, and pthread_create refuses a
// stack that cannot hold it, so the writer never ran and no line was written.
unsigned int WriterStackSize()
{
    return 0;
}

void MoveToBackup(const char* path)
{
    char backup[CRealTimeLog::PathSize + 8];
    std::snprintf(backup, sizeof backup, "%s.bak", path);
    std::rename(path, backup);
}
} // namespace

CRealTimeLog::CRealTimeLog() { Init(nullptr); }

CRealTimeLog::CRealTimeLog(const char* path) { Init(path); }

int CRealTimeLog::Init(const char* path)
{
    m_Closed_B = true;
    m_Stop_B = false;
    m_pBuffers = new unsigned char[LineCount * LineSize]();
    m_MaxFileSize_U32 = DefaultMaxFileSize;
    m_Lock.Init();
    int rc = 0;
    if (path != nullptr)
        rc = Open(path, "wb");
    m_pThread = Wyx_CreateThread(WriterStackSize(), &CRealTimeLog::WriterThread, this, true);
    if (m_pThread != nullptr)
        Wyx_SetThreadName(m_pThread, "CRtLog");
    m_pEvent = Wyx_CreateEvent(false, nullptr);
    if (m_pThread != nullptr)
        Wyx_SetThreadPriority(m_pThread, WYX_THREAD_PRIORITY_BELOW_NORMAL);
    m_pFreeList = new CList<unsigned char*>(LineCount, false);
    m_pPendingList = new CList<unsigned char*>(LineCount, false, m_pFreeList);
    m_pFreeList->Clear();
    m_pPendingList->Clear();
    for (unsigned int i = 0; i < LineCount; ++i) {
        unsigned char* buffer = m_pBuffers + i * LineSize;
        m_pFreeList->AddLast(&buffer);
    }
    if (m_pThread != nullptr)
        Wyx_ResumeThread(m_pThread);
    return rc;
}

CRealTimeLog::~CRealTimeLog()
{
    if (!m_Closed_B)
        Close();
    m_Stop_B = true;
    if (m_pEvent != nullptr)
        Wyx_SetEvent(m_pEvent);
    if (m_pThread != nullptr) {
        for (int i = 0; i < 5000 && Wyx_GetThreadExitCode(m_pThread, nullptr) == -3; ++i)
            Wyx_Sleep(1);
        Wyx_CloseThread(m_pThread);
    }
    if (std::FILE* f = m_pFile.exchange(nullptr))
        std::fclose(f);
    if (m_pEvent != nullptr)
        Wyx_CloseEvent(m_pEvent);
    delete m_pPendingList;
    delete m_pFreeList;
    delete[] m_pBuffers;
}

bool CRealTimeLog::OpenLocked(const char* path, const char* mode)
{
    // Closed on exec, as every file of the process.
    const std::string closedOnExec = std::string(mode) + "e";
    std::FILE* f = std::fopen(path, closedOnExec.c_str());
    if (f == nullptr)
        return false;
    std::strncpy(m_Path, path, PathSize - 1);
    m_Path[PathSize - 1] = '\0';
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && static_cast<unsigned long long>(st.st_size) > m_MaxFileSize_U32.load()) {
        std::fclose(f);
        MoveToBackup(m_Path);
        f = std::fopen(m_Path, closedOnExec.c_str());
        if (f == nullptr)
            return false;
    }
    m_pFile = f;
    return true;
}

int CRealTimeLog::Open(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || m_Stop_B)
        return 1;
    m_Lock.Enter();
    int rc = 0;
    if (m_Closed_B || m_pFile.load() == nullptr) {
        if (std::FILE* stale = m_pFile.exchange(nullptr))
            std::fclose(stale);
        rc = OpenLocked(path, mode) ? 0 : 1;
        if (rc == 0)
            m_Closed_B = false;
    }
    m_Lock.Leave();
    return rc;
}

bool CRealTimeLog::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = Log(args, 0, format);
    va_end(args);
    return ok;
}

bool CRealTimeLog::Log(int datePrefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = Log(args, datePrefix, format);
    va_end(args);
    return ok;
}

bool CRealTimeLog::Log(va_list arguments, int datePrefix, const char* format)
{
    if (m_pFile.load() == nullptr || m_Closed_B || format == nullptr)
        return false;
    m_Lock.Enter();
    CListNode<unsigned char*>* node = m_pFreeList->GetHead();
    if (node == nullptr) {
        m_Lock.Leave();
        return false;
    }
    char* line = reinterpret_cast<char*>(node->Value);
    unsigned int used = datePrefix != 0 ? MakeDateAndTimeStr(line, LineSize) : 0;
    std::vsnprintf(line + used, LineSize - used, format, arguments);
    m_pFreeList->Remove(node);
    m_pPendingList->AddLast(node);
    Wyx_SetEvent(m_pEvent);
    m_Lock.Leave();
    return true;
}

int CRealTimeLog::Close()
{
    if (m_Closed_B)
        return 0;
    m_Closed_B = true;
    Wyx_SetEvent(m_pEvent);
    if (m_pThread != nullptr) {
        Wyx_SetThreadPriority(m_pThread, WYX_THREAD_PRIORITY_ABOVE_NORMAL);
        for (int i = 0; i < 10000; ++i) {
            m_Lock.Enter();
            const bool empty = m_pPendingList->GetCount() == 0;
            m_Lock.Leave();
            if (empty)
                break;
            Wyx_Sleep(1);
        }
        Wyx_SetThreadPriority(m_pThread, WYX_THREAD_PRIORITY_BELOW_NORMAL);
    }
    m_Stop_B = true;
    Wyx_SetEvent(m_pEvent);
    // The writer may be rotating the file: let it end before the file closes.
    if (m_pThread != nullptr)
        for (int i = 0; i < 5000 && Wyx_GetThreadExitCode(m_pThread, nullptr) == -3; ++i)
            Wyx_Sleep(1);
    m_Lock.Enter();
    if (std::FILE* f = m_pFile.exchange(nullptr))
        std::fclose(f);
    m_Lock.Leave();
    return 0;
}

int CRealTimeLog::ForceFlush()
{
    m_Lock.Enter();
    if (std::FILE* f = m_pFile.load())
        std::fflush(f);
    m_Lock.Leave();
    return 0;
}

unsigned int CRealTimeLog::SetMaxFileSize(unsigned int size) { return m_MaxFileSize_U32.exchange(size); }

unsigned int CRealTimeLog::MakeDateAndTimeStr(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    WYXDATETIME now{};
    Wyx_GetDateTime(&now);
    const int n = std::snprintf(buffer, size, "<%02d/%02d/%04d %02d:%02d:%02d.%03d> ", now.Day_U8, now.Month_U8,
                                now.Year_U16, now.Hour_U8, now.Minute_U8, now.Second_U8, now.Millisecond_U16);
    if (n < 0)
        return 0;
    return static_cast<unsigned int>(n) < size ? static_cast<unsigned int>(n) : size - 1;
}

int CRealTimeLog::WriterThread(void* context)
{
    static_cast<CRealTimeLog*>(context)->WriterLoop();
    return 0;
}

void CRealTimeLog::Rotate()
{
    // The full file is moved aside while still open and the new one opened
    // before the handle changes, so no caller, and no Open, ever finds the
    // log without a file in the middle of a rotation. The handle changes
    // under the lock that Open holds: an Open that came meanwhile (on a log
    // being closed) keeps its file.
    std::FILE* const rotated = m_pFile.load();
    MoveToBackup(m_Path);
    std::FILE* f = std::fopen(m_Path, "wbe");
    m_Lock.Enter();
    const bool ours = m_pFile.load() == rotated;
    if (ours) {
        m_pFile = f;
        // Without a file, lines are refused until the next successful Open.
        if (f == nullptr)
            m_Closed_B = true;
    }
    m_Lock.Leave();
    if (!ours) {
        if (f != nullptr)
            std::fclose(f);
    } else if (rotated != nullptr) {
        std::fclose(rotated);
    }
}

void CRealTimeLog::WriterLoop()
{
    while (!m_Stop_B) {
        if (m_pFile.load() == nullptr) {
            Wyx_Sleep(2);
            continue;
        }
        Wyx_ResetEvent(m_pEvent);
        m_Lock.Enter();
        CListNode<unsigned char*>* node = m_pPendingList->GetHead();
        if (node == nullptr) {
            m_Lock.Leave();
            Wyx_WaitForEvent(m_pEvent, WYX_INFINITE);
            continue;
        }
        // The head node stays on the pending list, which only this thread
        // takes from, so the line is written without holding the lock and
        // callers never wait for the disk.
        m_Lock.Leave();
        std::FILE* f = m_pFile.load();
        char* line = reinterpret_cast<char*>(node->Value);
        line[LineSize - 1] = '\0';
        std::fputs(line, f);
        std::fflush(f);
        const long position = std::ftell(f);
        m_Lock.Enter();
        const bool moved = m_pPendingList->Remove(node) && m_pFreeList->AddLast(node);
        m_Lock.Leave();
        if (position > 0 && static_cast<unsigned long>(position) > m_MaxFileSize_U32.load())
            Rotate();
        if (!moved)
            AssertionFailed(__FILE__, __LINE__);
    }
}
