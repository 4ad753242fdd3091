// Critical sections, events, mutexes and semaphores of the Wyx layer.
#include <Wyx/WyxFile.h>
#include <Wyx/WyxSync.h>

#include <CriticalSection.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

namespace {
// Stamped into a handle once it is fully built and cleared on close. The two values differ, so an
// event passed to a mutex function is rejected.
constexpr std::uint32_t EVENT_MAGIC = 0xCD127AC8u;
constexpr std::uint32_t MUTEX_MAGIC = 0xEF342DA1u;

// Semctl takes its fourth argument as this union, which Linux programs must define themselves.
union SemArg {
    int val;
    semid_ds* buf;
    unsigned short* array;
};
} // namespace

// An event is a one-byte flag guarded by a mutex and a condition. pFlag_U8 points to LocalFlag_U8
// in the same object when unnamed, or into the file mapping when named, so the struct must not be
// copied.
struct WYX_EVENT {
    std::uint32_t Magic_U32;
    pthread_condattr_t CondAttr;
    pthread_cond_t Cond;
    pthread_mutex_t Mutex;
    volatile std::uint8_t LocalFlag_U8;
    volatile std::uint8_t* pFlag_U8;
    bool Named_B;
    int SegmentId_S32;
    void* pSegment;
};

// Named_B selects the implementation: a System V semaphore identified by SemId_S32, or the pthread
// mutex, which is initialised only for unnamed ones.
struct WYX_MUTEX {
    std::uint32_t Magic_U32;
    bool Named_B;
    int SemId_S32;
    pthread_mutex_t Mutex;
};

// ---------------------------------------------------------------- critical sections

unsigned int Wyx_CreateCriticalSection(const char*, WYX_CRITICAL_SECTION* handle)
{
    if (handle == nullptr)
        return WYX_ERR_EINVAL;
    *handle = CritSectCreate();
    return *handle != nullptr ? WYX_ERR_NO_ERROR : WYX_ERR_OPERATION_FAILED;
}

unsigned int Wyx_EnterCriticalSection(WYX_CRITICAL_SECTION* handle)
{
    if (handle == nullptr)
        return WYX_ERR_EINVAL;
    CritSectEnter(*handle);
    return WYX_ERR_NO_ERROR;
}

unsigned int Wyx_LeaveCriticalSection(WYX_CRITICAL_SECTION* handle)
{
    if (handle == nullptr)
        return WYX_ERR_EINVAL;
    CritSectLeave(*handle);
    return WYX_ERR_NO_ERROR;
}

// The handle is set to null after the destroy, so the caller's variable no longer refers to the
// old section.
unsigned int Wyx_DestroyCriticalSection(WYX_CRITICAL_SECTION* handle)
{
    if (handle == nullptr)
        return WYX_ERR_EINVAL;
    CritSectDestroy(*handle);
    *handle = nullptr;
    return WYX_ERR_NO_ERROR;
}

// ---------------------------------------------------------------- events

WYX_EVENT* Wyx_CreateEvent(bool initialState, const char* name)
{
    auto* event = new WYX_EVENT{};
    event->SegmentId_S32 = -1;
    event->pFlag_U8 = &event->LocalFlag_U8;
    if (name != nullptr && name[0] != '\0') {
        bool existed = false;
        void* address = nullptr;
        const int id = Wyx_OpenFileMapping(name, 1, false, &existed, &address);
        // Covers each way the mapping can fail: no id, no address, or the all-ones pointer that
        // system mapping calls use as their error value.
        if (id == -1 || address == nullptr || address == reinterpret_cast<void*>(-1)) {
            delete event;
            return nullptr;
        }
        event->Named_B = true;
        event->SegmentId_S32 = id;
        event->pSegment = address;
        event->pFlag_U8 = static_cast<volatile std::uint8_t*>(address);
    }
    bool ok = pthread_condattr_init(&event->CondAttr) == 0;
    // The condition must use the same clock as the deadline in Wyx_WaitForEvent. The monotonic
    // clock keeps timeouts unaffected by changes to the system time.
    ok = ok && pthread_condattr_setclock(&event->CondAttr, CLOCK_MONOTONIC) == 0;
    ok = ok && pthread_cond_init(&event->Cond, &event->CondAttr) == 0;
    ok = ok && pthread_mutex_init(&event->Mutex, nullptr) == 0;
    if (!ok) {
        if (event->Named_B)
            Wyx_CloseFileMapping(event->SegmentId_S32, event->pSegment, true, true);
        delete event;
        return nullptr;
    }
    *event->pFlag_U8 = initialState ? 1 : 0;
    // Written last, so IsEvent accepts the handle only after every part has been set up.
    event->Magic_U32 = EVENT_MAGIC;
    return event;
}

static bool IsEvent(const WYX_EVENT* event)
{
    return event != nullptr && event->Magic_U32 == EVENT_MAGIC;
}

// Setting the flag under the mutex keeps a waiter from missing the signal between its check and
// its sleep. The flag does not count: two sets before a wait release one waiter.
int Wyx_SetEvent(WYX_EVENT* event)
{
    if (!IsEvent(event))
        return WYX_WAIT_BAD_HANDLE;
    pthread_mutex_lock(&event->Mutex);
    *event->pFlag_U8 = 1;
    pthread_cond_signal(&event->Cond);
    pthread_mutex_unlock(&event->Mutex);
    return WYX_WAIT_OK;
}

int Wyx_ResetEvent(WYX_EVENT* event)
{
    if (!IsEvent(event))
        return WYX_WAIT_BAD_HANDLE;
    pthread_mutex_lock(&event->Mutex);
    *event->pFlag_U8 = 0;
    pthread_mutex_unlock(&event->Mutex);
    return WYX_WAIT_OK;
}

// Waits until the flag is set and clears it before unlocking, so one set lets one waiter through.
// A timeout of 0 only polls.
int Wyx_WaitForEvent(WYX_EVENT* event, unsigned int timeoutInMs)
{
    if (!IsEvent(event))
        return WYX_WAIT_BAD_HANDLE;
    int result = WYX_WAIT_OK;
    pthread_mutex_lock(&event->Mutex);
    if (timeoutInMs == WYX_INFINITE) {
        // A wake-up without the flag (spurious or stolen) waits again.
        while (*event->pFlag_U8 == 0)
            pthread_cond_wait(&event->Cond, &event->Mutex);
    } else {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutInMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutInMs % 1000) * 1000000L;
        // The nanoseconds must stay below one second or the timed wait rejects the deadline.
        // Starting at 10 s 700000000 ns, 1500 ms gives 11 s 1200000000 ns, which becomes 12 s
        // 200000000 ns.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (*event->pFlag_U8 == 0) {
            if (timeoutInMs == 0) {
                result = WYX_WAIT_TIMEOUT;
                break;
            }
            // The deadline is absolute, so a spurious wake-up does not lengthen the total wait.
            const int rc = pthread_cond_timedwait(&event->Cond, &event->Mutex, &deadline);
            if (rc == ETIMEDOUT) {
                // The flag may have been set just as the time ran out; that still counts as
                // success.
                result = *event->pFlag_U8 != 0 ? WYX_WAIT_OK : WYX_WAIT_TIMEOUT;
                break;
            }
            if (rc != 0) {
                result = WYX_WAIT_FAILED;
                break;
            }
        }
    }
    *event->pFlag_U8 = 0;
    pthread_mutex_unlock(&event->Mutex);
    return result;
}

// No thread may still be waiting on the event, since destroying a mutex or condition in use is
// undefined.
int Wyx_CloseEvent(WYX_EVENT* event)
{
    if (!IsEvent(event))
        return WYX_WAIT_BAD_HANDLE;
    event->Magic_U32 = 0;
    pthread_mutex_destroy(&event->Mutex);
    pthread_cond_destroy(&event->Cond);
    pthread_condattr_destroy(&event->CondAttr);
    // The mapping is released before the delete, because its id and address are stored in the
    // event.
    if (event->Named_B)
        Wyx_CloseFileMapping(event->SegmentId_S32, event->pSegment, true, true);
    delete event;
    return WYX_WAIT_OK;
}

// ---------------------------------------------------------------- mutexes

static int SemChange(int id, short delta, const timespec* timeout, bool undo)
{
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = delta;
    // With SEM_UNDO the kernel reverses the change when the process exits, so a named mutex held
    // by a process that dies becomes free again.
    op.sem_flg = undo ? SEM_UNDO : 0;
    int rc;
    do {
        rc = timeout != nullptr ? semtimedop(id, &op, 1, timeout) : semop(id, &op, 1);
    } while (rc == -1 && errno == EINTR && timeout == nullptr);
    return rc;
}

WYX_MUTEX* Wyx_CreateMutex(bool initialOwner, const char* name)
{
    auto* mutex = new WYX_MUTEX{};
    mutex->SemId_S32 = -1;
    if (name != nullptr && name[0] != '\0') {
        const key_t key = Wyx_GenerateSystemVKey(true, name, 0);
        if (key == -1) {
            delete mutex;
            return nullptr;
        }
        // IPC_EXCL shows whether this call created the semaphore. Only the creator sets the value,
        // so opening an existing mutex does not disturb its holder, and initialOwner has no effect
        // then.
        int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0660);
        if (id != -1) {
            SemArg arg{};
            // The value 1 means free and 0 means held.
            arg.val = initialOwner ? 0 : 1;
            if (semctl(id, 0, SETVAL, arg) == -1) {
                semctl(id, 0, IPC_RMID);
                delete mutex;
                return nullptr;
            }
        } else if (errno == EEXIST) {
            // Opens without IPC_CREAT, so if the semaphore has vanished in between, the call fails
            // instead of creating one with no value set.
            id = semget(key, 1, 0660);
        }
        if (id == -1) {
            delete mutex;
            return nullptr;
        }
        mutex->Named_B = true;
        mutex->SemId_S32 = id;
    } else {
        if (pthread_mutex_init(&mutex->Mutex, nullptr) != 0) {
            delete mutex;
            return nullptr;
        }
        if (initialOwner)
            pthread_mutex_lock(&mutex->Mutex);
    }
    mutex->Magic_U32 = MUTEX_MAGIC;
    return mutex;
}

static bool IsMutex(const WYX_MUTEX* mutex)
{
    return mutex != nullptr && mutex->Magic_U32 == MUTEX_MAGIC;
}

// Blocks without a time limit. An unnamed mutex is not recursive, so a thread must not wait for
// one it already holds.
int Wyx_WaitForMutex(WYX_MUTEX* mutex)
{
    if (!IsMutex(mutex))
        return WYX_WAIT_BAD_HANDLE;
    if (mutex->Named_B)
        return SemChange(mutex->SemId_S32, -1, nullptr, true) == 0 ? WYX_WAIT_OK : WYX_WAIT_FAILED;
    return pthread_mutex_lock(&mutex->Mutex) == 0 ? WYX_WAIT_OK : WYX_WAIT_FAILED;
}

// Call this only after a successful wait: an extra release of a named mutex would raise its value
// to 2 and admit two holders.
int Wyx_ReleaseMutex(WYX_MUTEX* mutex)
{
    if (!IsMutex(mutex))
        return WYX_WAIT_BAD_HANDLE;
    if (mutex->Named_B)
        return SemChange(mutex->SemId_S32, 1, nullptr, true) == 0 ? WYX_WAIT_OK : WYX_WAIT_FAILED;
    return pthread_mutex_unlock(&mutex->Mutex) == 0 ? WYX_WAIT_OK : WYX_WAIT_FAILED;
}

int Wyx_CloseMutex(WYX_MUTEX* mutex)
{
    if (!IsMutex(mutex))
        return WYX_WAIT_BAD_HANDLE;
    mutex->Magic_U32 = 0;
    int result = WYX_WAIT_OK;
    if (mutex->Named_B) {
        // Removes the semaphore from the system, so other processes using the same name get errors
        // from their waits and releases.
        if (semctl(mutex->SemId_S32, 0, IPC_RMID) == -1)
            result = WYX_WAIT_FAILED;
    } else if (pthread_mutex_destroy(&mutex->Mutex) != 0) {
        result = WYX_WAIT_FAILED;
    }
    // The handle is freed even when the result reports a failure, so it must not be used again.
    delete mutex;
    return result;
}

// ---------------------------------------------------------------- semaphores

int Wyx_CreateSemaphore(const char* name, unsigned int initialCount, unsigned int maxCount, void*, bool* existed)
{
    // System V semaphore values on Linux end at 32767.
    if (maxCount < initialCount || initialCount > 32767)
        return -1;
    const key_t key = Wyx_GenerateSystemVKey(true, name, 0);
    if (key == -1)
        return -1;
    bool found = false;
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id == -1 && errno == EEXIST) {
        id = semget(key, 1, 0666);
        found = true;
    }
    if (id == -1)
        return -1;
    SemArg arg{};
    arg.val = static_cast<int>(initialCount);
    if (semctl(id, 0, SETVAL, arg) == -1)
        return -1;
    // Written only on success; callers that get -1 must not read it.
    if (existed != nullptr)
        *existed = found;
    return id;
}

unsigned int Wyx_LeaveSemaphoreSection(int id, int* valueBefore)
{
    if (id == -1) {
        if (valueBefore != nullptr)
            *valueBefore = -1;
        return WYX_ERR_EINVAL;
    }
    // A snapshot taken before the increment; other processes can change the value between the two
    // calls.
    const int before = semctl(id, 0, GETVAL);
    // No undo here, because the process that leaves need not be the one that entered, and the
    // count has to survive its exit.
    if (SemChange(id, 1, nullptr, false) == -1)
        return WYX_ERR_EINVAL;
    if (valueBefore != nullptr)
        *valueBefore = before;
    return WYX_ERR_NO_ERROR;
}

// Takes one unit, waiting up to the timeout. With forceOnTimeout, a timeout adds a unit and tries
// once more, which raises the count although no holder has left.
unsigned int Wyx_EnterSemaphoreSection(int id, unsigned int timeoutInMs, bool forceOnTimeout)
{
    if (id == -1)
        return WYX_ERR_EINVAL;
    for (;;) {
        timespec timeout{};
        timeout.tv_sec = timeoutInMs / 1000;
        timeout.tv_nsec = static_cast<long>(timeoutInMs % 1000) * 1000000L;
        if (SemChange(id, -1, &timeout, false) == 0)
            return WYX_ERR_NO_ERROR;
        // EAGAIN is how the timed operation reports that its time ran out; other errors, including
        // an interrupting signal, end the call as failed.
        if (errno != EAGAIN)
            return WYX_ERR_OPERATION_FAILED;
        if (!forceOnTimeout)
            return WYX_ERR_TIMEOUT;
        const unsigned int rc = Wyx_LeaveSemaphoreSection(id, nullptr);
        if (rc != WYX_ERR_NO_ERROR)
            return rc;
        // Clearing the flag limits the loop to two rounds; a second timeout is returned to the
        // caller.
        forceOnTimeout = false;
    }
}

// With remove false, nothing is released and the semaphore stays in the system for later use.
unsigned int Wyx_DestroySemaphore(int id, bool remove)
{
    if (id == -1)
        return WYX_ERR_EINVAL;
    if (remove)
        semctl(id, 0, IPC_RMID);
    return WYX_ERR_NO_ERROR;
}

// ---------------------------------------------------------------- other

int Wyx_InterlockedCompareExchange(int* destination, int exchange, int comparand)
{
    // On a mismatch the builtin stores the current value in comparand, so the old value is
    // returned either way. With 5 in memory, comparand 5 and exchange 7 store 7 and return 5;
    // comparand 4 changes nothing and also returns 5.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// Derives a System V key from a file path and a project number, so processes that pass the same
// name reach the same object. Returns -1 when the key cannot be formed.
key_t Wyx_GenerateSystemVKey(bool createFile, const char* name, int projectId)
{
    std::string path;
    if (name == nullptr || name[0] == '\0') {
        // Nameless callers with project number 0 all get the same key, and so share one object.
        path = "/dev/null";
        if (projectId == 0)
            projectId = 'n';
        createFile = false;
    } else {
        path = name;
        const auto slash = path.rfind('/');
        if (projectId == 0 && slash != std::string::npos) {
            const std::string tail = path.substr(slash + 1);
            char* end = nullptr;
            const long number = std::strtol(tail.c_str(), &end, 10);
            // A last component that is a nonzero number becomes the project number and is taken
            // off the path: "/tmp/app/12" gives "/tmp/app" and 12. Otherwise the path stays whole
            // and the component's first character is used, so "/tmp/app/lock" gives 'l'.
            if (!tail.empty() && end != nullptr && *end == '\0' && number != 0) {
                projectId = static_cast<int>(number);
                path.resize(slash);
                if (path.empty())
                    path = "/";
            } else {
                projectId = static_cast<unsigned char>(tail.empty() ? '\0' : tail[0]);
            }
        }
    }
    // The path must exist for ftok, so a missing file is created empty and closed at once. If that
    // fails, ftok returns -1.
    if (createFile && access(path.c_str(), F_OK) != 0) {
        const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd != -1)
            close(fd);
    }
    // Just the low 8 bits of the project number count, so 12 and 268 give the same key. The file's
    // identity matters too: deleting and recreating it can change the key.
    return ftok(path.c_str(), projectId);
}
