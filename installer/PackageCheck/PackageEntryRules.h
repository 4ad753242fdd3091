// The rules every entry of a package keeps, whichever tool reads it: the one
// rule for names and links. A package breaking one reads as more than one
// tree (two entries of one name, a file that is also a folder) or as a tree
// that leaves its folder, so it is refused whole. What goes onto a FAT file
// system keeps that file system's rules too: there two names that differ
// only in case (or in trailing dots and spaces) are one, and some characters
// cannot be held at all.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

struct archive_entry;

namespace Qrv::Tavrolix::InstallerLib {

class PackageEntryRules {
public:
    // For OnFat: every entry of the package goes onto a FAT file system.
    static constexpr char EveryEntry[] = "";

    // The entries below `folder` (by PackageEntryName; EveryEntry: all of
    // them) go onto a FAT file system, with the rest of their name below it.
    // Set before the first entry is judged.
    void OnFat(const std::string& folder);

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
    //    link;
    //  - going onto FAT: each part of its name is one FAT holds (no control
    //    character, none of " * / : < > ? \ |, not ending with a space once
    //    its trailing dots are dropped, as FAT drops them, and not empty
    //    then; not the name of an MS-DOS device, such as CON, COM1 or
    //    CLOCK$, with or without a dot and more), no two names are one
    //    there (case folded, trailing dots and spaces dropped) save a folder
    //    given twice, nor through a short name (a name written as the short
    //    name FAT may give another, as ABCDEF~1.TXT for abcdefghij.txt, in
    //    either order, as which tail FAT gives is its own), and it is no
    //    link, symbolic or hard (FAT holds none).
    std::string Refusal(archive_entry* entry);

private:
    enum class Kind { Folder, File, Link };
    // Names of one file system, each with the kind and the spelling of the
    // entry that gave it, and the folders that hold an entry, named or not.
    class Names {
    public:
        struct Clash {
            // The earlier spelling of the name both have.
            std::string earlier;
            // The new entry's spelling of it: its name, or its folder's.
            std::string mine;
            // One of them is a folder, the other a file or link.
            bool folderAndFile = false;
        };
        // Adds the entry under `key`; what it clashes with, if anything.
        std::optional<Clash> Add(const std::string& key, const std::string& spelling, Kind kind);
        bool IsFile(const std::string& key) const
        {
            const auto seen = names_.find(key);
            return seen != names_.end() && seen->second.kind == Kind::File;
        }

    private:
        struct Named {
            Kind kind;
            std::string spelling;
        };
        std::unordered_map<std::string, Named> names_;
        std::unordered_map<std::string, std::string> folders_;
    };

    // Adds a part of a name going onto FAT (as FAT compares it) to the
    // short names of its folder; the spelling of an earlier part that it is
    // one with through a short name, if any.
    std::optional<std::string> ShortNameClash(const std::string& folder, const std::string& folded,
                                              const std::string& spelling);

    Names names_;
    Names fatNames_;
    std::optional<std::string> fatFolder_;
    // The keys of the parts going onto FAT whose short name FAT makes, and
    // of those written as such a short name, in their folders, each with
    // the spelling of the first entry that gave it.
    std::unordered_map<std::string, std::string> madeShortNames_;
    std::unordered_map<std::string, std::string> writtenShortNames_;
};

} // namespace Qrv::Tavrolix::InstallerLib
