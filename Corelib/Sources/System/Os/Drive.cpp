/*
 * Answers questions about drives and the file systems behind them, with the root and the
 * directories under /media/ counting as drives. Tests on a path's text, such as the one for the
 * /media/ prefix, use the path as the caller gave it, while statfs and stat get it through
 * RootedPath. No state is kept between calls; results go to pointers and buffers that the caller
 * owns. GetVolumeInformation turns the type number from statfs into a name through the same table
 * lookup that callers can use directly.
 */
#include "Core/System/Os/Drive.h"

#include "Core/System/Os/Directory.h"
#include "Core/System/Os/RootedPath.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace Jvx::Os {

namespace {

char const Media[] = "/media/";
// sizeof counts the terminator too, so 8 - 1 = 7, which is also the index of the first character
// after the prefix.
constexpr std::size_t MediaLength = sizeof(Media) - 1;

bool StartsWithMedia(const char* path)
{
    // The closing slash is part of the comparison, so "/media" and "/mediaset" do not match.
    return std::strncmp(path, Media, MediaLength) == 0;
}

// Copies `text` into `buffer` of `size` bytes, cut to fit, terminated.
void CopyCut(char* buffer, int size, std::string const& text)
{
    if (buffer == nullptr || size <= 0)
        return;
    // One byte is kept for the terminator: "cdrom" in a buffer of 4 gives n = 3 and "cdr", and a
    // buffer of 1 gets the empty string.
    std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size()
                                                                     : static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

struct FileSystem
{
    std::uint32_t type;
    char const* name;
};

// Several numbers may share one name, as with MINIX and ADFS, but a number must appear once, since
// the search stops at its first match.
FileSystem const FileSystems[] = {
    {0x2F, "QNX4"},          {0x1373, "DEVFS"},      {0x137D, "EXT"},        {0x137F, "MINIX"},
    {0x138F, "MINIX"},       {0x2468, "MINIX2"},     {0x2478, "MINIX2"},     {0x4244, "HFS"},
    {0x4D44, "FAT32"},       {0x517B, "SMB"},        {0x564C, "NCP"},        {0x6969, "NFS"},
    {0x7275, "ROMFS"},       {0x72B6, "JFFS2"},      {0x9660, "ISOFS"},      {0x9FA0, "PROC"},
    {0x9FA1, "OPENPROM"},    {0x9FA2, "USBDEVICE"},  {0xADF5, "ADFS"},       {0xADFF, "ADFS"},
    {0xEF51, "EXT2"},        {0xEF53, "EXT4"},       {0x11954, "UFS"},       {0x414A53, "EFS"},
    {0x1021994, "TMPFS"},    {0x12FD16D, "_XIAFS"},  {0x12FF7B4, "XENIX"},   {0x12FF7B5, "SYSV4"},
    {0x12FF7B6, "SYSV2"},    {0x12FF7B7, "COH"},     {0x15013346, "UDF"},    {0x1BADFACE, "BFS"},
    {0x28CD3D45, "CRAMFS"},  {0x3153464A, "JFS"},    {0x42465331, "BEFS"},   {0x52654973, "REISERFS"},
    {0x5346544E, "NTFS"},    {0x58465342, "XFS"},    {0x73757245, "CODA"},   {0x958458F6, "HGFS"},
    {0xA501FCF5, "VXFS"},    {0xF995E849, "HPFS"},   {0xFF534D42, "CIFS"},
};

} // namespace

// The result points to a string literal, so it stays valid and must not be freed.
const char* Drive::FileSystemName(unsigned int type)
{
    for (auto const& fs : FileSystems)
        if (fs.type == type)
            return fs.name;
    return "UNKNOWN";
}

// The outputs are written only after statfs has succeeded, so a false result leaves them
// untouched. Any of the three may be null when the caller does not want that figure.
bool Drive::GetAvailableFreeSpace(const char* path, long long* freeForCaller, long long* total,
                                  long long* totalFree)
{
    if (path == nullptr)
        return false;
    struct statfs figures;
    if (statfs(RootedPath(path).c_str(), &figures) != 0)
        return false;
    // Widened before the multiplications, since 4096 * 2000000 = 8192000000 does not fit in 32
    // bits.
    auto block = static_cast<long long>(figures.f_bsize);
    // f_bavail leaves out the blocks reserved for privileged users and f_bfree includes them, so
    // this figure can be smaller than totalFree.
    if (freeForCaller != nullptr)
        *freeForCaller = block * static_cast<long long>(figures.f_bavail);
    if (total != nullptr)
        *total = block * static_cast<long long>(figures.f_blocks);
    if (totalFree != nullptr)
        *totalFree = block * static_cast<long long>(figures.f_bfree);
    return true;
}

int Drive::GetDriveType(const char* path)
{
    if (path == nullptr)
        return Unknown;
    if (std::strcmp(path, "/") == 0)
        return Fixed;
    struct stat status;
    // The index is read only once the prefix has matched, so it is at worst the terminator. The
    // bare "/media/" is no drive, and a path below it must exist to count as removable.
    if (StartsWithMedia(path) && path[MediaLength] != '\0' &&
        stat(RootedPath(path).c_str(), &status) == 0)
        return Removable;
    return Unknown;
}

// Writes the drives as terminated strings one after another, closed by an empty string, and
// returns the bytes used. With one directory "usb" the root takes 2 bytes and "/media/usb" 11, so
// the result is 13 + 1 = 14.
int Drive::GetLogicalDriveStrings(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    int used = 0;
    if (size > 3) {
        buffer[0] = '/';
        used = 2;
    }
    char name[256];
    int attributes = 0;
    std::string media = RootedPath(Media);
    void* search = Directory::FindFirst(media.c_str(), name, sizeof name, &attributes);
    if (search != Directory::InvalidHandle()) {
        do {
            // In a do-while loop, continue jumps to the condition, so a skipped entry still moves
            // the search on. Names with a leading dot are left out, which covers "." and ".." as
            // well.
            if ((attributes & Directory::AttributeDirectory) == 0 || name[0] == '.' ||
                std::strncmp(name, "floppy", 6) == 0)
                continue;
            // The stored name starts with the plain /media/ prefix, not with the rooted path that
            // was searched.
            std::string drive = std::string(Media) + name;
            int needed = static_cast<int>(drive.size()) + 1;
            // The extra 1 keeps room for the final empty string. A drive that does not fit is
            // passed over without ending the loop, so a shorter name found later can still be
            // stored.
            if (used + needed + 1 > size)
                continue;
            std::memcpy(buffer + used, drive.c_str(), drive.size() + 1);
            used += needed;
        } while (Directory::FindNext(search, name, sizeof name, &attributes) == 0);
        Directory::FindClose(search);
    }
    // The final empty string; the buffer was cleared, so it is there already.
    return used + 1;
}

// Fails only when the path is null or statfs fails. The volume name is cut out of the path's text
// and is not read from the medium.
bool Drive::GetVolumeInformation(const char* path, char* volumeName, int volumeNameSize,
                                 char* fileSystemName, int fileSystemNameSize)
{
    if (path == nullptr)
        return false;
    struct statfs figures;
    if (statfs(RootedPath(path).c_str(), &figures) != 0)
        return false;
    if (volumeName != nullptr) {
        std::string text(path);
        std::string volume;
        if (StartsWithMedia(path)) {
            // For "/media/usb/photos" the next slash is at 10, so 10 - 7 = 3 characters are taken,
            // "usb". Without another slash the whole rest is the name.
            std::size_t next = text.find('/', MediaLength);
            volume = text.substr(MediaLength, next == std::string::npos ? std::string::npos
                                                                       : next - MediaLength);
        } else {
            std::size_t slash = text.find('/');
            // "data/x" gives "data", while a path without a slash or with a leading one is kept
            // whole.
            volume = (slash == std::string::npos || slash == 0) ? text : text.substr(0, slash);
        }
        CopyCut(volumeName, volumeNameSize, volume);
    }
    // The cast to 32 unsigned bits lets numbers with the top bit set, such as 0xFF534D42, match
    // the table even where f_type is signed.
    if (fileSystemName != nullptr)
        CopyCut(fileSystemName, fileSystemNameSize,
                FileSystemName(static_cast<std::uint32_t>(figures.f_type)));
    return true;
}

bool Drive::SetVolumeLabel(const char*, const char*)
{
    return false;
}

} // namespace Jvx::Os
