// Files, directories, directory search, shared memory and memory mappings of the Wyx layer.
#include <Wyx/WyxFile.h>
#include <Wyx/WyxSync.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Wraps Linux system calls in functions that check their arguments first and report failure
// through return values. A directory search keeps its state in the caller's WYXFINDFILE, which is
// opened by the first step, moved on by the next ones and released by the close; recursive
// deletion is built on it. Handles from Wyx_CreateFileMapping carry a magic number that mapping
// and removal check, while Wyx_OpenFileMapping works with the bare segment id. The path of the
// physical memory device is shared by the whole process and guarded by its own lock.
extern char** environ;

namespace {
constexpr std::uint32_t MAPPING_MAGIC = 0x12D3FB5Eu;

// A static inside a function is constructed on first use, so the lock is ready even for a caller
// that runs during static initialisation.
std::mutex& DeviceLock()
{
    static std::mutex lock;
    return lock;
}
// Returns a reference to the shared string, so the caller has to hold DeviceLock while using it.
std::string& PhysicalMemoryDevice()
{
    static std::string path = "/dev/mem";
    return path;
}

bool RunChattrMinusI(const char* path)
{
    // The path travels as one argument; no shell is involved.
    char tool[] = "chattr";
    char flag[] = "-i";
    char* argv[] = {tool, flag, const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "chattr", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, which is then repeated; giving up there would leave the
    // child unreaped.
    while (waitpid(pid, &status, 0) == -1)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// ---------------------------------------------------------------- files

int Wyx_OpenFile(const char* path, bool readOnly, unsigned int mode, bool* flag)
{
    // Although flag is required, it is only ever set to false.
    if (flag != nullptr)
        *flag = false;
    if (path == nullptr || flag == nullptr)
        return -1;
    int flags = readOnly ? O_RDONLY : O_RDWR;
    // A mode other than 0 does two things: it allows the file to be created and gives its
    // permission bits, less the process umask. With 0 the file has to exist.
    if (mode != 0)
        flags |= O_CREAT;
    return open(path, flags | O_CLOEXEC, mode);
}

unsigned int Wyx_CloseFile(int fd)
{
    if (fd == -1)
        return WYX_ERR_EINVAL;
    close(fd);
    return WYX_ERR_NO_ERROR;
}

unsigned int Wyx_ReadFile(int fd, void* buffer, unsigned int size, unsigned int* done)
{
    if (fd == -1 || buffer == nullptr || done == nullptr || size == 0)
        return WYX_ERR_EINVAL;
    // A single read, so fewer bytes than asked for may arrive. WYX_ERR_NO_ERROR with a count of 0
    // is the end of the file.
    const ssize_t n = read(fd, buffer, size);
    if (n < 0) {
        *done = 0;
        return static_cast<unsigned int>(errno);
    }
    *done = static_cast<unsigned int>(n);
    return WYX_ERR_NO_ERROR;
}

unsigned int Wyx_WriteFile(int fd, const void* data, unsigned int size, unsigned int* done)
{
    if (fd == -1 || data == nullptr || done == nullptr || size == 0)
        return WYX_ERR_EINVAL;
    // The system may accept only part of the data, so the caller has to compare the count with the
    // size.
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
        *done = 0;
        return static_cast<unsigned int>(errno);
    }
    *done = static_cast<unsigned int>(n);
    return WYX_ERR_NO_ERROR;
}

std::int64_t Wyx_SetFilePointer(int fd, int offset, void*, int whence)
{
    return static_cast<std::int64_t>(lseek(fd, offset, whence));
}

std::int64_t Wyx_GetFileSize(int fd)
{
    // The size is found by moving to the end and back, so another thread using the descriptor
    // meanwhile would see the position move. A pipe cannot seek and gives -1.
    const off_t current = lseek(fd, 0, SEEK_CUR);
    if (current == -1)
        return -1;
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, current, SEEK_SET);
    return static_cast<std::int64_t>(end);
}

unsigned int Wyx_FlushFile(int fd)
{
    if (fd == -1)
        return WYX_ERR_EINVAL;
    return fsync(fd) == 0 ? WYX_ERR_NO_ERROR : static_cast<unsigned int>(errno);
}

int Wyx_ReadTextLine(int fd, char* buffer, unsigned int size, unsigned int* length)
{
    if (fd == -1 || buffer == nullptr || length == nullptr || size < 3)
        return static_cast<int>(WYX_ERR_EINVAL);
    // Kept so that the position can be set right behind the line afterwards. A descriptor that
    // cannot seek gives -1, and that step is then left out.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    unsigned int used = 0;
    int status = -1;
    bool newline = false;
    while (used < size - 1 && !newline) {
        // One byte of the buffer is always held back for the terminating zero.
        const unsigned int chunk = std::min(1024u, size - 1 - used);
        const ssize_t n = read(fd, buffer + used, chunk);
        if (n <= 0) {
            status = n == 0 ? -1 : static_cast<int>(errno);
            break;
        }
        const void* nl = std::memchr(buffer + used, '\n', static_cast<std::size_t>(n));
        if (nl != nullptr) {
            // The newline belongs to the line. If one read brings "ab\ncd", used becomes 3, and
            // the final seek goes to start + 3, so the next call begins at "cd".
            used = static_cast<unsigned int>(static_cast<const char*>(nl) - buffer) + 1;
            newline = true;
        } else {
            used += static_cast<unsigned int>(n);
        }
    }
    buffer[used] = '\0';
    *length = used;
    if (start != -1)
        lseek(fd, start + static_cast<off_t>(used), SEEK_SET);
    // Text that was read counts as success, even a last line without a newline. The status, -1 at
    // the end of the file or an errno value, is returned only when nothing was read.
    return used > 0 ? 0 : status;
}

unsigned int Wyx_WriteTextLine(int fd, const char* text, unsigned int* done)
{
    if (text == nullptr)
        return WYX_ERR_EINVAL;
    const auto size = static_cast<unsigned int>(std::strlen(text));
    // An empty text succeeds here, since Wyx_WriteFile would refuse a size of 0.
    if (size == 0) {
        if (done != nullptr)
            *done = 0;
        return WYX_ERR_NO_ERROR;
    }
    return Wyx_WriteFile(fd, text, size, done);
}

int Wyx_DeleteFile(const char* path)
{
    if (path == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    if (unlink(path) == 0)
        return 0;
    // EPERM is what an immutable file gives, so that attribute is removed and the deletion tried
    // once more.
    if (errno == EPERM && RunChattrMinusI(path) && unlink(path) == 0)
        return 0;
    return -1;
}

int Wyx_RenameFile(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    return rename(from, to) == 0 ? 0 : -1;
}

bool Wyx_IsFileExist(const char* path)
{
    struct stat st{};
    // stat follows symbolic links, so a link without a target does not count as existing, while a
    // directory does.
    return path != nullptr && stat(path, &st) == 0;
}

bool Wyx_IsFileOpened(const char* path)
{
    if (path != nullptr) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd != -1)
            close(fd);
    }
    return false;
}

int Wyx_CreateTempFile(const char* prefix, const char* suffix, unsigned int tries, unsigned int nameSize, char* name)
{
    if (name != nullptr && nameSize > 0)
        name[0] = '\0';
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    for (unsigned int i = 0; i < tries; ++i) {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        {
            // The generator is shared by all callers and changes with each draw, so both numbers
            // are drawn under the lock.
            std::lock_guard<std::mutex> guard(lock);
            first = generator();
            second = generator();
        }
        char path[4096];
        std::snprintf(path, sizeof(path), "%s%08X%08X%s", prefix != nullptr ? prefix : "", second, first,
                      suffix != nullptr ? suffix : "");
        // Never an existing file, never through a symbolic link; private to the owner.
        const int fd = open(path, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any failure uses up a try, not just a name already taken, so a missing directory runs
        // through all of them and ends in -1.
        if (fd == -1)
            continue;
        // The name is handed over only if it fits with room to spare; otherwise it stays empty and
        // the descriptor is still returned.
        if (name != nullptr && std::strlen(path) + 4 < nameSize)
            std::snprintf(name, nameSize, "%s", path);
        return fd;
    }
    return -1;
}

// ---------------------------------------------------------------- directories

unsigned int Wyx_GetCurrentDirectory(unsigned int size, char* buffer)
{
    if (buffer == nullptr || size == 0 || getcwd(buffer, size) == nullptr)
        return WYX_ERR_EINVAL;
    return WYX_ERR_NO_ERROR;
}

unsigned int Wyx_ChangeCurrentDirectory(const char* path)
{
    if (path == nullptr || chdir(path) != 0)
        return WYX_ERR_EINVAL;
    return WYX_ERR_NO_ERROR;
}

bool Wyx_IsDirectoryExist(const char* path)
{
    if (path == nullptr)
        return false;
    // The test is whether the directory can be opened, so one without read permission counts as
    // absent.
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

int Wyx_CreateDirectory(const char* path, unsigned int mode)
{
    if (path == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    // A directory that is already there is a success, and its permissions are left alone.
    if (Wyx_IsDirectoryExist(path))
        return 0;
    return mkdir(path, mode) == 0 ? 0 : -1;
}

int Wyx_DeleteDirectoryContent(const char* path, bool recursive)
{
    if (path == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    // Without recursive nothing is deleted, not even plain files, and the result is still 0.
    if (!recursive)
        return 0;
    WYXFINDFILE find{};
    // The search fails both for an empty directory and for one that cannot be opened; the
    // existence check tells them apart. The close is needed because an empty directory leaves the
    // search open.
    if (Wyx_FindFileFirst(path, "*", false, &find) != 0) {
        Wyx_FindFileClose(&find);
        return Wyx_IsDirectoryExist(path) ? 0 : static_cast<int>(WYX_ERR_NOT_FOUND);
    }
    // The first failure ends the loop, and whatever was deleted before it stays deleted.
    int result = 0;
    do {
        char child[600];
        std::snprintf(child, sizeof(child), "%s%c%s", path, '/', find.Name_c);
        if ((find.Attribute_U8 & WYX_FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (std::strcmp(find.Name_c, ".") == 0 || std::strcmp(find.Name_c, "..") == 0)
                continue;
            // The content goes first because rmdir removes only empty directories.
            result = Wyx_DeleteDirectoryContent(child, true);
            if (result == 0 && rmdir(child) != 0)
                result = -1;
        } else {
            // The search looks at a symbolic link itself, so a link to a directory lands here: the
            // link is removed and its target is left untouched.
            result = Wyx_DeleteFile(child);
        }
    } while (result == 0 && Wyx_FindFileNext(&find) == 0);
    Wyx_FindFileClose(&find);
    return result;
}

int Wyx_RemoveDirectory(const char* path, bool deleteContent)
{
    if (path == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    if (!Wyx_IsDirectoryExist(path))
        return static_cast<int>(WYX_ERR_NOT_FOUND);
    // Without deleteContent a directory that still holds something makes the rmdir below fail,
    // which gives -1.
    if (deleteContent) {
        const int rc = Wyx_DeleteDirectoryContent(path, true);
        if (rc != 0)
            return rc;
    }
    return rmdir(path) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- directory search

bool Wyx_FileTimeToSystemTime(time_t time, WYXDATETIME* dateTime)
{
    tm local{};
    if (dateTime == nullptr || localtime_r(&time, &local) == nullptr)
        return false;
    // tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1. The result is
    // in local time.
    dateTime->Year_U16 = static_cast<std::uint16_t>(local.tm_year + 1900);
    dateTime->Month_U8 = static_cast<std::uint8_t>(local.tm_mon + 1);
    dateTime->DayOfWeek_U8 = static_cast<std::uint8_t>(local.tm_wday);
    dateTime->Day_U8 = static_cast<std::uint8_t>(local.tm_mday);
    dateTime->Hour_U8 = static_cast<std::uint8_t>(local.tm_hour);
    dateTime->Minute_U8 = static_cast<std::uint8_t>(local.tm_min);
    dateTime->Second_U8 = static_cast<std::uint8_t>(local.tm_sec);
    // A time_t holds whole seconds only.
    dateTime->Millisecond_U16 = 0;
    return true;
}

bool Wyx_PatternCompare(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return false;
    for (;;) {
        if (*pattern == '*') {
            // Tries the rest of the pattern at each position of the text, its end included. For
            // "a.txt" and "*.txt" the first try at "a" fails and the second at ".txt" matches.
            for (;;) {
                if (Wyx_PatternCompare(text, pattern + 1))
                    return true;
                if (*text == '\0')
                    return false;
                ++text;
            }
        }
        // The star is handled before this test, so "ab*" still matches "ab". A '?' needs a
        // character, so "a?" does not match "a".
        if (*text == '\0')
            return *pattern == '\0';
        // A '?' accepts the rest of the text, whatever follows in either.
        if (*pattern == '?')
            return true;
        // Letters match regardless of case. The casts matter because toupper is undefined for
        // negative char values.
        if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*pattern)))
            return false;
        ++text;
        ++pattern;
    }
}

namespace {
// Mirrors the record that the getdents64 system call writes, so the order and types of the fields
// have to stay as they are.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

int FindStep(WYXFINDFILE* find)
{
    // Records are read in place through a cast, so the buffer needs the alignment of their 8-byte
    // fields.
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, find->DirHandle_S32, buffer, sizeof(buffer));
        // Both the end of the directory (0) and an error (negative) end the search with -1.
        if (n <= 0)
            return -1;
        long position = 0;
        while (position < n) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + position);
            // Moves on before any of the skips below; otherwise a skipped entry would be looked at
            // forever.
            position += entry->d_reclen;
            const char* name = entry->d_name;
            if (!Wyx_PatternCompare(name, find->Pattern_c))
                continue;
            char path[600];
            std::snprintf(path, sizeof(path), "%s/%s", find->Path_c, name);
            struct stat st{};
            // An entry deleted between the listing and this call is skipped without ending the
            // search.
            if (lstat(path, &st) != 0)
                continue;
            const bool isDir = S_ISDIR(st.st_mode);
            // Only a search for all entries leaves out "." and "..". One for directories reports
            // them when the pattern matches, so its caller has to expect them.
            if (find->AllEntries_B) {
                if (std::strcmp(name, ".") == 0 || std::strncmp(name, "..", 2) == 0)
                    continue;
            } else if (!isDir) {
                continue;
            }
            // Resume after this entry at the next step.
            lseek(find->DirHandle_S32, entry->d_off, SEEK_SET);
            std::snprintf(find->Name_c, sizeof(find->Name_c), "%s", name);
            find->Attribute_U8 =
                isDir ? WYX_FILE_ATTRIBUTE_DIRECTORY : (name[0] == '.' ? WYX_FILE_ATTRIBUTE_HIDDEN : 0);
            find->Size_U32 = static_cast<std::uint32_t>(st.st_size);
            // st_ctime is the time of the last status change, and this is what CreationTime_X
            // holds.
            Wyx_FileTimeToSystemTime(st.st_ctime, &find->CreationTime_X);
            Wyx_FileTimeToSystemTime(st.st_atime, &find->LastAccessTime_X);
            Wyx_FileTimeToSystemTime(st.st_mtime, &find->LastWriteTime_X);
            return 0;
        }
    }
}

// The handle test matters as well as the magic number, since a failed open leaves the magic number
// set.
bool IsOpenSearch(const WYXFINDFILE* find)
{
    return find != nullptr && find->Magic_U32 == WYX_FIND_FILE_MAGIC && find->DirHandle_S32 != -1;
}
} // namespace

int Wyx_FindFileFirst(const char* path, const char* pattern, bool directoriesOnly, WYXFINDFILE* find)
{
    if (find == nullptr)
        return -1;
    // Done before the other arguments are checked, so after any failure the structure can be
    // passed to Wyx_FindFileClose, which turns it down.
    std::memset(find, 0, sizeof(*find));
    find->DirHandle_S32 = -1;
    if (path == nullptr || pattern == nullptr)
        return -1;
    std::snprintf(find->Path_c, sizeof(find->Path_c), "%s", path);
    std::snprintf(find->Pattern_c, sizeof(find->Pattern_c), "%s", pattern);
    find->AllEntries_B = !directoriesOnly;
    find->Magic_U32 = WYX_FIND_FILE_MAGIC;
    find->DirHandle_S32 = open(find->Path_c, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (find->DirHandle_S32 == -1)
        return -1;
    return FindStep(find);
}

int Wyx_FindFileNext(WYXFINDFILE* find)
{
    if (!IsOpenSearch(find))
        return -1;
    return FindStep(find);
}

int Wyx_FindFileClose(WYXFINDFILE* find)
{
    if (!IsOpenSearch(find))
        return -1;
    const int rc = close(find->DirHandle_S32);
    // Cleared so that a second close is refused; it might otherwise close a descriptor that has
    // since been given to something else.
    find->DirHandle_S32 = -1;
    find->Magic_U32 = 0;
    return rc == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- shared memory

WYX_FILE_MAPPING* Wyx_CreateFileMapping(unsigned int access, const char* name, unsigned int size, bool* existed)
{
    if (name == nullptr)
        return nullptr;
    const key_t key = Wyx_GenerateSystemVKey(true, name, 0);
    if (key == -1)
        return nullptr;
    // An existing segment is looked for first, and its own permissions then stay in force.
    int id = shmget(key, size, 0);
    bool found = id != -1;
    if (!found) {
        // The access bits become owner and group rights for a new segment: 6 is 2 plus 4 and gives
        // 0440 | 0220 = 0660.
        int rights = 0;
        if ((access & 2) != 0)
            rights |= 0440;
        if ((access & 4) != 0)
            rights |= 0220;
        if ((access & 8) != 0)
            rights |= 0110;
        id = shmget(key, size, IPC_CREAT | rights);
    }
    // Also reached when a segment exists under the key but is smaller than the size asked for, as
    // shmget refuses both calls then.
    if (id == -1)
        return nullptr;
    if (existed != nullptr)
        *existed = found;
    // The handle is on the heap and is released by Wyx_RemoveFileMapping, not by unmapping the
    // view.
    return new WYX_FILE_MAPPING{MAPPING_MAGIC, id};
}

void* Wyx_MapViewOfFile(WYX_FILE_MAPPING* mapping, unsigned int access, unsigned int, unsigned int, unsigned int)
{
    if (mapping == nullptr || mapping->Magic_U32 != MAPPING_MAGIC)
        return nullptr;
    // The whole value is compared, so only exactly 2 attaches read-only and anything else asks for
    // reading and writing.
    return shmat(mapping->Id_S32, nullptr, access == 2 ? SHM_RDONLY : 0);
}

int Wyx_UnmapViewOfFile(const void* address)
{
    if (address == nullptr)
        return -1;
    return shmdt(address) == 0 ? 0 : -2;
}

int Wyx_RemoveFileMapping(WYX_FILE_MAPPING* mapping)
{
    if (mapping == nullptr || mapping->Magic_U32 != MAPPING_MAGIC)
        return -1;
    // The segment is only marked here. Processes still attached keep their memory, and it goes
    // away with the last detach.
    const int rc = shmctl(mapping->Id_S32, IPC_RMID, nullptr);
    mapping->Magic_U32 = 0;
    delete mapping;
    // The handle is gone in either case, so it cannot be used again after a -2.
    return rc == 0 ? 0 : -2;
}

int Wyx_OpenFileMapping(const char* name, unsigned int size, bool recreate, bool* existed, void** address)
{
    if (name == nullptr || size == 0 || existed == nullptr || address == nullptr)
        return -1;
    const key_t key = Wyx_GenerateSystemVKey(true, name, 0);
    if (key == -1)
        return -1;
    // IPC_EXCL makes creation succeed for a single process, so existed tells reliably who has to
    // initialise the memory.
    int id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0666);
    *existed = false;
    if (id == -1) {
        if (errno != EEXIST)
            return -1;
        id = shmget(key, size, 0666);
        if (id == -1)
            return -1;
        *existed = true;
        // Processes attached to the old segment keep it and no longer share anything with those
        // that open the new one.
        if (recreate) {
            if (shmctl(id, IPC_RMID, nullptr) != 0)
                return -1;
            id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0666);
            if (id == -1)
                return -1;
            *existed = false;
        }
    }
    void* at = shmat(id, nullptr, 0);
    // shmat reports failure with this pointer value and not with null.
    if (at == reinterpret_cast<void*>(-1))
        return -1;
    *address = at;
    return id;
}

int Wyx_CloseFileMapping(int id, const void* address, bool attached, bool removeWhenUnused)
{
    if (address == nullptr || !attached || id == -1)
        return static_cast<int>(WYX_ERR_EINVAL);
    // The detach comes first so that the caller's own attachment is not in the count; an
    // shm_nattch of 0 then means that nobody is left.
    shmdt(address);
    shmid_ds info{};
    const int rc = shmctl(id, IPC_STAT, &info);
    if (rc == 0 && removeWhenUnused && info.shm_nattch == 0)
        return shmctl(id, IPC_RMID, nullptr);
    return rc;
}

// ---------------------------------------------------------------- memory mappings

void Wyx_SetPhysicalMemoryDevice(const char* path)
{
    std::lock_guard<std::mutex> guard(DeviceLock());
    // A null path brings back the default device.
    PhysicalMemoryDevice() = path != nullptr ? path : "/dev/mem";
}

void* Wyx_OpenPhysicalMemory(unsigned int offset, unsigned int size)
{
    std::string device;
    {
        // The path is copied under the lock, so the open and the mapping run without holding it.
        std::lock_guard<std::mutex> guard(DeviceLock());
        device = PhysicalMemoryDevice();
    }
    const int fd = open(device.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd == -1)
        return nullptr;
    // mmap accepts only offsets that are multiples of the page size; any other gives null here.
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    // The mapping stays valid after its descriptor is closed, so only the address has to be kept.
    close(fd);
    return address == MAP_FAILED ? nullptr : address;
}

bool Wyx_ClosePhysicalMemory(const void* address, unsigned int size)
{
    // The size is not remembered anywhere, so the caller has to pass the one it mapped.
    return address != nullptr && munmap(const_cast<void*>(address), size) == 0;
}

void* Wyx_CreateVirtualMemoryMap(unsigned int access, const char* path, unsigned int offset, unsigned int size)
{
    const bool readable = (access & 2) != 0;
    const bool writable = (access & 4) != 0;
    int flags = O_RDONLY;
    int protection = PROT_NONE;
    if (readable && writable) {
        flags = O_RDWR | O_SYNC;
        protection = PROT_READ | PROT_WRITE;
    } else if (readable) {
        protection = PROT_READ;
    } else if (writable) {
        flags = O_WRONLY;
        protection = PROT_WRITE;
    }
    const int fd = path != nullptr ? open(path, flags | O_CLOEXEC) : -1;
    if (fd == -1) {
        perror("Failed to open the device/file !\n");
        return nullptr;
    }
    // Offset and length are checked against the file because touching a mapped page beyond its end
    // raises SIGBUS instead of returning an error. The sum is made in off_t, so two large 32-bit
    // values do not wrap where off_t has 64 bits.
    struct stat st{};
    void* result = nullptr;
    const long page = sysconf(_SC_PAGESIZE);
    if (fstat(fd, &st) != 0)
        perror("Failed to obtain file size fstat !\n");
    else if (offset % static_cast<unsigned long>(page) != 0)
        perror("offset is not page aligned !\n");
    else if (static_cast<off_t>(offset) >= st.st_size)
        perror("offset is past end of file !\n");
    else if (static_cast<off_t>(offset) + static_cast<off_t>(size) > st.st_size)
        perror("Length past end of file !\n");
    else {
        void* address = mmap(nullptr, size, protection, MAP_SHARED, fd, static_cast<off_t>(offset));
        if (address == MAP_FAILED)
            perror("Failed to map !\n");
        else
            result = address;
    }
    // Reached by the failed checks as well as by success; a successful mapping does not need the
    // descriptor any more.
    close(fd);
    return result;
}

int Wyx_CloseVirtualMemoryMap(const void* address, unsigned int size)
{
    if (address == nullptr) {
        perror("Error pMap NULL pointer");
        return -1;
    }
    // A failure here, for instance an address that is not page-aligned, gives -2, which sets it
    // apart from the null pointer's -1.
    if (munmap(const_cast<void*>(address), size) != 0) {
        perror("Error munmap()");
        return -2;
    }
    return 0;
}
