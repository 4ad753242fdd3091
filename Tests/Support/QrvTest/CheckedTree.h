#pragma once
// The tree the package check counts in a package, in the form of
// WrittenTree: each entry it hands out by its name, its kind and content,
// and the folders above the entries, named or not. The programs that
// include this link the package check.
#include "PackageContents.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace QrvTest {

// Empty when the check refuses the package.
inline std::optional<std::map<std::string, std::string>> CheckedTree(const std::string& path, bool zip)
{
    using namespace Qrv::Tavrolix::InstallerLib;
    PackageReader reader(path, zip);
    std::map<std::string, std::string> tree;
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = reader.NextHeader(&entry)) == ARCHIVE_OK) {
        const std::string name = PackageEntryName(archive_entry_pathname(entry));
        // The folder the package is unpacked in ("./").
        if (name.empty()) {
            continue;
        }
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            tree[name.substr(0, slash + 1)] = "folder";
        }
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            tree[name + "/"] = "folder";
        } else if (const char* link = archive_entry_symlink(entry)) {
            tree[name] = std::string("link -> ") + link;
        } else {
            std::string content(static_cast<size_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)), '\0');
            if (reader.ReadData(content.data(), content.size()) != static_cast<la_ssize_t>(content.size())) {
                return std::nullopt;
            }
            tree[name] = "file: " + content;
        }
    }
    if (r != ARCHIVE_EOF || !reader.ReadToEnd()) {
        return std::nullopt;
    }
    return tree;
}

} // namespace QrvTest
