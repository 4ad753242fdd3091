#pragma once
// Critical sections, events, mutexes, semaphores and System V keys of the Wyx layer.
#include <Wyx/WyxStatus.h>

#include <sys/types.h>

class CCriticalSection;

typedef CCriticalSection* WYX_CRITICAL_SECTION;
struct WYX_EVENT;
struct WYX_MUTEX;

// Results of the event and mutex functions.
enum : int {
    WYX_WAIT_OK = 0,
    WYX_WAIT_BAD_HANDLE = -1,
    WYX_WAIT_FAILED = -2,
    WYX_WAIT_TIMEOUT = -5,
};
constexpr unsigned int WYX_INFINITE = 0xFFFFFFFFu;

// Critical sections (status codes). A failed creation is reported, the handle stays null.
unsigned int Wyx_CreateCriticalSection(const char* name, WYX_CRITICAL_SECTION* handle);
unsigned int Wyx_EnterCriticalSection(WYX_CRITICAL_SECTION* handle);
unsigned int Wyx_LeaveCriticalSection(WYX_CRITICAL_SECTION* handle);
unsigned int Wyx_DestroyCriticalSection(WYX_CRITICAL_SECTION* handle);

// Auto-reset events; a named event keeps its flag in a shared-memory byte.
WYX_EVENT* Wyx_CreateEvent(bool initialState, const char* name);
int Wyx_SetEvent(WYX_EVENT* event);
int Wyx_ResetEvent(WYX_EVENT* event);
int Wyx_WaitForEvent(WYX_EVENT* event, unsigned int timeoutInMs);
int Wyx_CloseEvent(WYX_EVENT* event);

// Mutexes: in-process (pthread) or named (System V semaphore with undo).
WYX_MUTEX* Wyx_CreateMutex(bool initialOwner, const char* name);
int Wyx_WaitForMutex(WYX_MUTEX* mutex);
int Wyx_ReleaseMutex(WYX_MUTEX* mutex);
int Wyx_CloseMutex(WYX_MUTEX* mutex);

// Counting semaphores shared between processes (bare System V ids, -1 invalid).
int Wyx_CreateSemaphore(const char* name, unsigned int initialCount, unsigned int maxCount, void* unused,
                        bool* existed);
unsigned int Wyx_EnterSemaphoreSection(int id, unsigned int timeoutInMs, bool forceOnTimeout);
unsigned int Wyx_LeaveSemaphoreSection(int id, int* valueBefore);
unsigned int Wyx_DestroySemaphore(int id, bool remove);

int Wyx_InterlockedCompareExchange(int* destination, int exchange, int comparand);
key_t Wyx_GenerateSystemVKey(bool createFile, const char* name, int projectId);
