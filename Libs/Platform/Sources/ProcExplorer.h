#pragma once
// Small file utilities for /sys, /proc and FIFOs, and a process-table scanner.
// The scanner's fixed paths (/proc, /sys) are taken under the file root.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace QrvHwLGPL {

struct _STRUCT_STAT_INFO {
    int pid;
    char comm[256];
    char state;
    int ppid, pgrp, session, tty_nr, tpgid;
    unsigned long flags, minflt, cminflt, majflt, cmajflt, utime, stime;
    long cutime, cstime, priority, nice, num_threads, itrealvalue;
    unsigned long starttime, vsize;
    long rss;
    unsigned long rsslim, startcode, endcode, startstack, kstkesp, kstkeip, signal, blocked, sigignore, sigcatch,
        wchan, nswap, cnswap;
    int exit_signal, processor;
    unsigned long rt_priority, policy;
    unsigned long long delayacct_blkio_ticks;
};

class CFileUtils {
public:
    virtual ~CFileUtils();

    int SetFileStr(const char* path, const void* data, unsigned int length, bool create);
    int SetFileVal(const char* path, int value, bool create);
    int WriteToFifo(const char* path, const void* data, unsigned int length);
    int GetFileVal(const char* path, void* buffer, unsigned int size);
    int GetFileVal_Int(const char* path, int* out);
    int MkDirRecursive(const char* path, mode_t mode);
    int Remove(const char* path);
    int SetFileMode(const char* path, mode_t mode);
    bool FileExist(const char* path);
    // Copies a file; failures throw std::system_error.
    int Copy(const char* source, const char* destination);
};

class CProcExplorer : public CFileUtils {
public:
    CProcExplorer();
    ~CProcExplorer() override;

    int GetStatInfoFromPid(unsigned int pid, _STRUCT_STAT_INFO* info);
    int GetPidFromName(const char* name);
    int GetPidFromPartialName(const char* text);
    std::string SearchHwMonDevice(const char* name);
    bool IsPciDevicePresent(std::uint16_t vendor, std::uint16_t device);
    int GetPidLimit() const { return m_pidMax; }

private:
    // The second field of /proc/<pid>/stat, with its parentheses; false when absent.
    bool ReadComm(unsigned int pid, std::string& comm);

    int m_pidMax;
};

} // namespace QrvHwLGPL
