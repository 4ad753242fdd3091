/*
 * Turns the lines of a mount table into MountEntry records, appending them to the caller's vector
 * without clearing it first.
 */
#include "ZoltLinuxTools/MountTable.h"

#include "ZoltLinuxTools/InstallerSettings.h"

#include <mntent.h>

namespace Qrv::ZoltLinuxTools {

namespace {

bool ReadOne(const std::string& path, std::vector<MountEntry>& entries)
{
    FILE* f = ::setmntent(path.c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    mntent ent {};
    char buf[8192];
    while (::getmntent_r(f, &ent, buf, sizeof buf) != nullptr) {
        // The strings of ent point into buf, which the next getmntent_r call overwrites, so they
        // are copied here.
        MountEntry e;
        e.hasDevice = ent.mnt_fsname != nullptr;
        e.hasDirectory = ent.mnt_dir != nullptr && ent.mnt_dir[0] != '\0';
        if (e.hasDevice) {
            e.device = ent.mnt_fsname;
        }
        if (e.hasDirectory) {
            e.directory = ent.mnt_dir;
        }
        entries.push_back(std::move(e));
    }
    ::endmntent(f);
    return true;
}

} // namespace

bool ReadMountTable(std::vector<MountEntry>& entries, bool fallback)
{
    if (ReadOne(RootedPath("/etc/mtab"), entries)) {
        return true;
    }
    // Reached only when /etc/mtab could not be opened; one that opens but holds no entries still
    // counts as read.
    return fallback && ReadOne(RootedPath("/proc/self/mounts"), entries);
}

} // namespace Qrv::ZoltLinuxTools
