// The rules every entry of a package keeps, whichever tool reads it: the one
// rule for names and links. A package breaking one reads as more than one
// tree (two entries of one name, a file that is also a folder) or as a tree
// that leaves its folder, so it is refused whole.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

struct archive_entry;

namespace Qrv::Tavrolix::InstallerLib {

class PackageEntryRules {
public:
    // Why the entry breaks a rule, as the words that follow the package's
    // name ("holds the entry Install.sh twice: it is ambiguous"); empty when
    // it keeps them all. Entries are handed in archive order: each is
    // judged against the earlier ones.
    //  - its name stays inside its folder: relative, without "..";
    //  - a name is no longer than a file system takes;
    //  - it is a file, a folder or a link;
    //  - a link carries no data; a hard link names an earlier file of the
    //    package;
    //  - no two entries have one name ("./" or not, "a/./b" or "a/b"),
    //    save a folder given twice; nothing is both a folder and a file or
    //    link.
    std::string Refusal(archive_entry* entry);

private:
    enum class Kind { Folder, File, Link };
    std::unordered_map<std::string, Kind> names_;
    // Every folder that holds an entry, named or not.
    std::unordered_set<std::string> folders_;
};

} // namespace Qrv::Tavrolix::InstallerLib
