#pragma once
// Files, directories, directory search, shared memory and memory mappings of the Wyx layer.
#include <Wyx/WyxStatus.h>
#include <Wyx/WyxTime.h>

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t WYX_FIND_FILE_MAGIC = 0xFDBDC564u;
constexpr std::uint8_t WYX_FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint8_t WYX_FILE_ATTRIBUTE_DIRECTORY = 0x10;

// State and result of a directory search. The directory handle is a descriptor
// of the open directory (-1 when closed), so the record holds no pointer.
struct WYXFINDFILE {
    WYXDATETIME CreationTime_X;
    WYXDATETIME LastAccessTime_X;
    WYXDATETIME LastWriteTime_X;
    std::uint8_t Attribute_U8;
    std::uint32_t Size_U32;
    char Name_c[256];
    std::uint32_t Magic_U32;
    std::int32_t DirHandle_S32;
    bool AllEntries_B;
    char Path_c[256];
    char Pattern_c[128];
};
static_assert(sizeof(WYXFINDFILE) == 688);
static_assert(offsetof(WYXFINDFILE, Size_U32) == 32);
static_assert(offsetof(WYXFINDFILE, Magic_U32) == 292);
static_assert(offsetof(WYXFINDFILE, Path_c) == 301);

struct WYX_FILE_MAPPING {
    std::uint32_t Magic_U32;
    int Id_S32;
};

// Files by descriptor.
int Wyx_OpenFile(const char* path, bool readOnly, unsigned int mode, bool* flag);
unsigned int Wyx_CloseFile(int fd);
unsigned int Wyx_ReadFile(int fd, void* buffer, unsigned int size, unsigned int* done);
unsigned int Wyx_WriteFile(int fd, const void* data, unsigned int size, unsigned int* done);
std::int64_t Wyx_SetFilePointer(int fd, int offset, void* unused, int whence);
std::int64_t Wyx_GetFileSize(int fd);
unsigned int Wyx_FlushFile(int fd);
int Wyx_ReadTextLine(int fd, char* buffer, unsigned int size, unsigned int* length);
unsigned int Wyx_WriteTextLine(int fd, const char* text, unsigned int* done);
int Wyx_DeleteFile(const char* path);
int Wyx_RenameFile(const char* from, const char* to);
bool Wyx_IsFileExist(const char* path);
bool Wyx_IsFileOpened(const char* path);
int Wyx_CreateTempFile(const char* prefix, const char* suffix, unsigned int tries, unsigned int nameSize,
                       char* name);

// Directories.
unsigned int Wyx_GetCurrentDirectory(unsigned int size, char* buffer);
unsigned int Wyx_ChangeCurrentDirectory(const char* path);
bool Wyx_IsDirectoryExist(const char* path);
int Wyx_CreateDirectory(const char* path, unsigned int mode);
int Wyx_DeleteDirectoryContent(const char* path, bool recursive);
int Wyx_RemoveDirectory(const char* path, bool deleteContent);

// Directory search: 0 found, -1 nothing more or failure.
int Wyx_FindFileFirst(const char* path, const char* pattern, bool directoriesOnly, WYXFINDFILE* find);
int Wyx_FindFileNext(WYXFINDFILE* find);
int Wyx_FindFileClose(WYXFINDFILE* find);
bool Wyx_FileTimeToSystemTime(time_t time, WYXDATETIME* dateTime);
bool Wyx_PatternCompare(const char* text, const char* pattern);

// Shared memory (System V segments used as named file mappings).
WYX_FILE_MAPPING* Wyx_CreateFileMapping(unsigned int access, const char* name, unsigned int size, bool* existed);
void* Wyx_MapViewOfFile(WYX_FILE_MAPPING* mapping, unsigned int access, unsigned int offsetHigh = 0,
                        unsigned int offsetLow = 0, unsigned int size = 0);
int Wyx_UnmapViewOfFile(const void* address);
int Wyx_RemoveFileMapping(WYX_FILE_MAPPING* mapping);
int Wyx_OpenFileMapping(const char* name, unsigned int size, bool recreate, bool* existed, void** address);
int Wyx_CloseFileMapping(int id, const void* address, bool attached, bool removeWhenUnused);

// Physical memory and device or file mappings. The device of the physical
// memory defaults to "/dev/mem" and is a setting of the process.
void Wyx_SetPhysicalMemoryDevice(const char* path);
void* Wyx_OpenPhysicalMemory(unsigned int offset, unsigned int size);
bool Wyx_ClosePhysicalMemory(const void* address, unsigned int size);
void* Wyx_CreateVirtualMemoryMap(unsigned int access, const char* path, unsigned int offset, unsigned int size);
int Wyx_CloseVirtualMemoryMap(const void* address, unsigned int size);
