// Files, text lines, directory searches, shared memory and memory mappings.
#include "TestSupport.h"

#include <Wyx/WyxFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileTestsCases {

namespace {
// Creates the file when it is missing, since a nonzero mode is passed. The ASSERT checks return
// from this helper only, so a calling test runs on after a failure here.
void WriteFile(const std::string& path, const std::string& content)
{
    // Starts as true so that the false checked below must have been written by the call.
    bool flag = true;
    const int fd = Wyx_OpenFile(path.c_str(), false, 0644, &flag);
    ASSERT_NE(fd, -1);
    EXPECT_FALSE(flag);
    unsigned int done = 0;
    // Opening has already made the file, so empty content needs no write.
    if (!content.empty()) {
        ASSERT_EQ(Wyx_WriteFile(fd, content.data(), static_cast<unsigned int>(content.size()), &done), 0u);
    }
    Wyx_CloseFile(fd);
}

// Collects names in a set because a directory gives its entries in no fixed order. The result of
// the close is ignored, as the search may have failed to open at all.
std::set<std::string> Search(const std::string& dir, const char* pattern, bool directoriesOnly)
{
    std::set<std::string> names;
    WYXFINDFILE find{};
    for (int rc = Wyx_FindFileFirst(dir.c_str(), pattern, directoriesOnly, &find); rc == 0;
         rc = Wyx_FindFileNext(&find))
        names.insert(find.Name_c);
    Wyx_FindFileClose(&find);
    return names;
}
} // namespace

TEST(WyxFile, OpenReadWriteSeekSize)
{
    TempDir dir;
    const std::string path = dir.File("data.bin");
    bool flag = false;
    // The failed open must not leave a file behind.
    EXPECT_EQ(Wyx_OpenFile(path.c_str(), false, 0, &flag), -1); // mode 0: must exist
    EXPECT_EQ(Wyx_OpenFile(nullptr, false, 0644, &flag), -1);
    WriteFile(path, "0123456789");
    const int fd = Wyx_OpenFile(path.c_str(), true, 0, &flag);
    ASSERT_NE(fd, -1);
    EXPECT_EQ(Wyx_GetFileSize(fd), 10);
    // From offset 4 a read of 3 bytes gives "456" and leaves the position at 7. The buffer starts
    // zeroed, which supplies the terminator for the string comparison.
    EXPECT_EQ(Wyx_SetFilePointer(fd, 4, nullptr, SEEK_SET), 4);
    char buffer[8] = {};
    unsigned int done = 0;
    EXPECT_EQ(Wyx_ReadFile(fd, buffer, 3, &done), 0u);
    EXPECT_EQ(done, 3u);
    EXPECT_STREQ(buffer, "456");
    EXPECT_EQ(Wyx_GetFileSize(fd), 10);
    EXPECT_EQ(Wyx_SetFilePointer(fd, 0, nullptr, SEEK_CUR), 7); // size query keeps the position
    EXPECT_NE(Wyx_WriteFile(fd, "x", 1, &done), 0u);           // read-only: the system error
    // The count still held 3 from the read, so 0 shows that a failed write resets it.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(Wyx_ReadFile(-1, buffer, 1, &done), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_ReadFile(fd, buffer, 0, &done), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_FlushFile(-1), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_CloseFile(fd), 0u);
    EXPECT_EQ(Wyx_CloseFile(-1), WYX_ERR_EINVAL);
    EXPECT_TRUE(Wyx_IsFileExist(path.c_str()));
    EXPECT_FALSE(Wyx_IsFileOpened(path.c_str()));
    const std::string renamed = dir.File("renamed.bin");
    EXPECT_EQ(Wyx_RenameFile(path.c_str(), renamed.c_str()), 0);
    // The first call moved the file away, so the same source no longer exists. The second delete
    // below fails for the same reason.
    EXPECT_EQ(Wyx_RenameFile(path.c_str(), renamed.c_str()), -1);
    EXPECT_EQ(Wyx_DeleteFile(renamed.c_str()), 0);
    EXPECT_EQ(Wyx_DeleteFile(renamed.c_str()), -1);
    EXPECT_FALSE(Wyx_IsFileExist(renamed.c_str()));
}

TEST(WyxFile, TextLines)
{
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    WriteFile(path, "ab\ncd");
    bool flag = false;
    const int fd = Wyx_OpenFile(path.c_str(), true, 0, &flag);
    char line[16];
    unsigned int length = 0;
    EXPECT_EQ(Wyx_ReadTextLine(fd, line, sizeof(line), &length), 0);
    // The line feed stays in the text and is counted. The last line has none, so its length is 2,
    // and only the call after it reports the end with -1.
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(Wyx_ReadTextLine(fd, line, sizeof(line), &length), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(Wyx_ReadTextLine(fd, line, sizeof(line), &length), -1);
    // The file is already at its end, yet the result is EINVAL and not -1: the buffer size is
    // checked first.
    EXPECT_EQ(Wyx_ReadTextLine(fd, line, 2, &length), static_cast<int>(WYX_ERR_EINVAL));
    Wyx_CloseFile(fd);

    // A line longer than the buffer comes in parts; nothing is lost.
    const std::string longLine(3000, 'z');
    WriteFile(path, longLine + "\nend\n");
    const int fd2 = Wyx_OpenFile(path.c_str(), true, 0, &flag);
    std::string collected;
    char chunk[1000];
    // Each part is added by its reported length, so the loop doesn't depend on where a part ends.
    // The 3000 characters need at least three calls with a buffer of 1000, and the line feeds must
    // come back in place.
    while (Wyx_ReadTextLine(fd2, chunk, sizeof(chunk), &length) == 0)
        collected += std::string(chunk, length);
    EXPECT_EQ(collected, longLine + "\nend\n");
    Wyx_CloseFile(fd2);

    const int fd3 = Wyx_OpenFile(path.c_str(), false, 0, &flag);
    unsigned int done = 0;
    EXPECT_EQ(Wyx_WriteTextLine(fd3, "new", &done), 0u);
    // The count covers the three characters of the text, with no line feed added to it.
    EXPECT_EQ(done, 3u);
    Wyx_CloseFile(fd3);
}

// Temporary files never reuse an existing name and are private to the owner.
TEST(WyxFile, TempFileExclusivePrivate)
{
    TempDir dir;
    const std::string prefix = dir.File("tmp_");
    char name[256];
    // The third argument limits the number of tries for a free name. The name is built from the
    // prefix, 16 generated characters and the suffix, here 4 characters long.
    const int fd = Wyx_CreateTempFile(prefix.c_str(), ".dat", 5, sizeof(name), name);
    ASSERT_NE(fd, -1);
    EXPECT_EQ(std::strncmp(name, prefix.c_str(), prefix.size()), 0);
    EXPECT_EQ(std::strlen(name), prefix.size() + 16 + 4);
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close(fd);
    // A name buffer too small gets an empty text, the file is made all the same.
    char tiny[8] = "x";
    const int fd2 = Wyx_CreateTempFile(prefix.c_str(), nullptr, 5, sizeof(tiny), tiny);
    ASSERT_NE(fd2, -1);
    EXPECT_STREQ(tiny, "");
    close(fd2);
    // A missing folder: every try fails.
    EXPECT_EQ(Wyx_CreateTempFile(dir.File("missing/x").c_str(), "", 3, sizeof(name), name), -1);
}

TEST(WyxFile, DirectoriesAndSearch)
{
    TempDir dir;
    const std::string root = dir.File("cfg");
    EXPECT_EQ(Wyx_CreateDirectory(root.c_str(), 0755), 0);
    EXPECT_EQ(Wyx_CreateDirectory(root.c_str(), 0755), 0); // exists
    EXPECT_TRUE(Wyx_IsDirectoryExist(root.c_str()));
    WriteFile(root + "/cfg00001.lin", "1234");
    WriteFile(root + "/cfgX", "");
    WriteFile(root + "/cfg1", "");
    WriteFile(root + "/.hidden", "");
    EXPECT_EQ(Wyx_CreateDirectory((root + "/sub").c_str(), 0755), 0);

    // Matching ignores case. A closing question mark covers more than one character: "cfg?" finds
    // cfg00001.lin, whose rest is 9 characters long. Without a wildcard the whole name must match,
    // so "cfg" finds nothing.
    EXPECT_EQ(Search(root, "*.LIN", false), (std::set<std::string>{"cfg00001.lin"}));
    EXPECT_EQ(Search(root, "cfg?", false), (std::set<std::string>{"cfg00001.lin", "cfgX", "cfg1"}));
    EXPECT_EQ(Search(root, "cfg", false), (std::set<std::string>{}));
    const auto all = Search(root, "*", false);
    EXPECT_EQ(all.count("."), 0u);
    EXPECT_EQ(all.count(".."), 0u);
    // The four files, the hidden one among them, and the folder sub. A plain search leaves out "."
    // and "..", while a search for directories only returns them, so a caller that walks down the
    // tree has to skip them.
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(Search(root, "*", true), (std::set<std::string>{".", "..", "sub"}));

    WYXFINDFILE find{};
    ASSERT_EQ(Wyx_FindFileFirst(root.c_str(), "*.lin", false, &find), 0);
    EXPECT_EQ(find.Size_U32, 4u);
    EXPECT_EQ(find.Attribute_U8, 0);
    EXPECT_GE(find.LastWriteTime_X.Year_U16, 2020);
    // Running out of matches doesn't close the search: the close after it still succeeds. Once
    // closed, the structure refuses both a next and a second close.
    EXPECT_EQ(Wyx_FindFileNext(&find), -1);
    EXPECT_EQ(Wyx_FindFileClose(&find), 0);
    EXPECT_EQ(Wyx_FindFileNext(&find), -1);
    EXPECT_EQ(Wyx_FindFileClose(&find), -1);
    ASSERT_EQ(Wyx_FindFileFirst(root.c_str(), ".h*", false, &find), 0);
    // A leading dot in the name is what marks the file as hidden.
    EXPECT_EQ(find.Attribute_U8, WYX_FILE_ATTRIBUTE_HIDDEN);
    Wyx_FindFileClose(&find);
    EXPECT_EQ(Wyx_FindFileFirst(dir.File("none").c_str(), "*", false, &find), -1);

    // Deleting nested content, then the folder.
    EXPECT_EQ(Wyx_CreateDirectory((root + "/sub/deeper").c_str(), 0755), 0);
    WriteFile(root + "/sub/deeper/f", "x");
    EXPECT_EQ(Wyx_RemoveDirectory(root.c_str(), true), 0);
    EXPECT_FALSE(Wyx_IsDirectoryExist(root.c_str()));
    EXPECT_EQ(Wyx_RemoveDirectory(root.c_str(), false), static_cast<int>(WYX_ERR_NOT_FOUND));
    // The flag decides how a missing folder is treated: with true it is an error, with false there
    // is nothing to delete and the call succeeds.
    EXPECT_EQ(Wyx_DeleteDirectoryContent(root.c_str(), true), static_cast<int>(WYX_ERR_NOT_FOUND));
    EXPECT_EQ(Wyx_DeleteDirectoryContent(root.c_str(), false), 0);
    EXPECT_EQ(Wyx_CreateDirectory(nullptr, 0), static_cast<int>(WYX_ERR_EINVAL));

    char cwd[4096];
    EXPECT_EQ(Wyx_GetCurrentDirectory(sizeof(cwd), cwd), 0u);
    EXPECT_EQ(Wyx_ChangeCurrentDirectory(dir.File("nothing").c_str()), WYX_ERR_EINVAL);
}

TEST(WyxFile, PatternCompare)
{
    // The table pins the edges: a star matches empty text, an empty pattern matches only empty
    // text, and a pattern longer than the text fails.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"cfg00001.lin", "*.LIN", true}, {"cfg00001.lin", "cfg?", true}, {"cfgX", "cfg?", true},
        {"cfg1", "cfg", false},          {"abc", "a*c", true},          {"abc", "a*d", false},
        {"", "*", true},                 {"", "", true},                {"a", "", false},
        {"ABC", "abc", true},            {"ab", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wyx_PatternCompare(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(WyxFile, SharedMemorySegments)
{
    TempDir dir;
    const std::string name = dir.File("segment");
    // Starts as true so that the false expected for a new segment must come from the call.
    bool existed = true;
    void* address = nullptr;
    const int id = Wyx_OpenFileMapping(name.c_str(), 64, false, &existed, &address);
    ASSERT_NE(id, -1);
    EXPECT_FALSE(existed);
    static_cast<char*>(address)[0] = 'Q';
    void* second = nullptr;
    // The same name leads to the same segment and id. The 'Q' read through the second address
    // shows that both attachments share the memory.
    const int again = Wyx_OpenFileMapping(name.c_str(), 64, false, &existed, &second);
    EXPECT_EQ(again, id);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<char*>(second)[0], 'Q');
    // Every successful open needs its own close, with the address that open returned. Removal is
    // asked for both times, but the memory lasts until the last attachment has gone.
    EXPECT_EQ(Wyx_CloseFileMapping(again, second, true, true), 0); // still attached once
    EXPECT_EQ(Wyx_CloseFileMapping(id, address, true, true), 0);   // removed
    EXPECT_EQ(Wyx_CloseFileMapping(-1, address, true, true), static_cast<int>(WYX_ERR_EINVAL));
    EXPECT_EQ(Wyx_OpenFileMapping(nullptr, 64, false, &existed, &address), -1);

    WYX_FILE_MAPPING* mapping = Wyx_CreateFileMapping(2 | 4, name.c_str(), 128, &existed);
    ASSERT_NE(mapping, nullptr);
    // The name was used above, so false here also proves that the first segment was really
    // removed.
    EXPECT_FALSE(existed);
    void* view = Wyx_MapViewOfFile(mapping, 2 | 4);
    ASSERT_NE(view, nullptr);
    // A second process sees what this one wrote.
    static_cast<char*>(view)[5] = 'Z';
    const pid_t child = fork();
    if (child == 0) {
        bool found = false;
        // The child opens the memory by name instead of using the view it inherited, so the test
        // covers the lookup from another process. It must find the mapping as existing.
        WYX_FILE_MAPPING* other = Wyx_CreateFileMapping(2, name.c_str(), 128, &found);
        const char* data = other != nullptr ? static_cast<const char*>(Wyx_MapViewOfFile(other, 2)) : nullptr;
        // _exit ends the child here, without running on into the parent's checks and without the
        // exit handlers or stream buffers copied by fork. Code 0 means that all three conditions
        // held.
        _exit(found && data != nullptr && data[5] == 'Z' ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only after a normal exit, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The view is released before the mapping it belongs to.
    EXPECT_EQ(Wyx_UnmapViewOfFile(view), 0);
    EXPECT_EQ(Wyx_UnmapViewOfFile(nullptr), -1);
    EXPECT_EQ(Wyx_RemoveFileMapping(mapping), 0);
    EXPECT_EQ(Wyx_RemoveFileMapping(nullptr), -1);
}

// Device and physical memory maps are reached through a path; here a file.
TEST(WyxFile, MemoryMapsOfAFile)
{
    TempDir dir;
    const std::string path = dir.File("device.img");
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages let the map start at a nonzero offset that is still page aligned, with room to go
    // past the end.
    WriteFile(path, std::string(static_cast<std::size_t>(page) * 2, '\0'));
    auto* map = static_cast<unsigned char*>(
        Wyx_CreateVirtualMemoryMap(2 | 4, path.c_str(), static_cast<unsigned int>(page), 16));
    ASSERT_NE(map, nullptr);
    map[3] = 0xAB;
    EXPECT_EQ(Wyx_CloseVirtualMemoryMap(map, 16), 0);
    EXPECT_EQ(Wyx_CloseVirtualMemoryMap(nullptr, 16), -1);
    // Offsets have to be multiples of the page size. The range must also lie within the file: with
    // pages of 4096 bytes, offset 4096 and length 4097 would need 8193 of the 8192 bytes. Touching
    // a mapped page beyond a file's end raises SIGBUS, so the refusal comes at mapping time.
    EXPECT_EQ(Wyx_CreateVirtualMemoryMap(2, path.c_str(), 100, 16), nullptr);                   // not aligned
    EXPECT_EQ(Wyx_CreateVirtualMemoryMap(2, path.c_str(), static_cast<unsigned>(page) * 2, 1), nullptr);  // past end
    EXPECT_EQ(Wyx_CreateVirtualMemoryMap(2, path.c_str(), static_cast<unsigned>(page), static_cast<unsigned>(page) + 1),
              nullptr); // length past end
    EXPECT_EQ(Wyx_CreateVirtualMemoryMap(2, dir.File("none").c_str(), 0, 1), nullptr);

    // The path set here stays in force for later opens, so it is changed again before the test
    // ends.
    Wyx_SetPhysicalMemoryDevice(path.c_str());
    auto* physical = static_cast<unsigned char*>(Wyx_OpenPhysicalMemory(static_cast<unsigned int>(page), 16));
    ASSERT_NE(physical, nullptr);
    // The byte written through the first map is still there after that map was closed, so the
    // write reached the file.
    EXPECT_EQ(physical[3], 0xAB);
    // Returns true on success, unlike Wyx_CloseVirtualMemoryMap, where success is 0.
    EXPECT_TRUE(Wyx_ClosePhysicalMemory(physical, 16));
    Wyx_SetPhysicalMemoryDevice(dir.File("none").c_str());
    EXPECT_EQ(Wyx_OpenPhysicalMemory(0, 16), nullptr);
    Wyx_SetPhysicalMemoryDevice(nullptr);
}

// An immutable file is made mutable and deleted (needs a file system with attributes).
TEST(WyxFile, DeleteImmutableFile)
{
    TempDir dir;
    const std::string path = dir.File("locked");
    WriteFile(path, "x");
    const std::string command = "chattr +i '" + path + "' 2>/dev/null";
    // Setting the attribute needs privileges as well as support from the file system. Any failure
    // of the command skips the test.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no immutable attribute on this file system";
    EXPECT_EQ(Wyx_DeleteFile(path.c_str()), 0);
    EXPECT_FALSE(Wyx_IsFileExist(path.c_str()));
}

}  // namespace FileTestsCases
}  // namespace
