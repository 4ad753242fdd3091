#include "PackageEntryRules.h"

#include "PackageContents.h"

#include <archive_entry.h>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

// What the file systems a package is unpacked on take.
constexpr size_t kLongestComponent = 255;
constexpr size_t kLongestName = 1024;

bool NameTooLong(const std::string& name)
{
    if (name.size() > kLongestName) {
        return true;
    }
    for (const std::string_view part : PathComponents(name)) {
        if (part.size() > kLongestComponent) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string PackageEntryRules::Refusal(archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr || !IsContainedEntryPath(raw)) {
        return "holds the entry " + std::string(raw != nullptr ? raw : "") + ", which leads out of its folder";
    }
    const std::string name = PackageEntryName(raw);
    const char* hardlink = archive_entry_hardlink(entry);
    const mode_t type = archive_entry_filetype(entry);
    Kind kind = Kind::File;
    if (hardlink != nullptr || type == AE_IFLNK) {
        kind = Kind::Link;
    } else if (type == AE_IFDIR) {
        kind = Kind::Folder;
    } else if (type != AE_IFREG) {
        return "holds the entry " + name + ", which is neither a file, a folder nor a link";
    }
    if (name.empty() && kind != Kind::Folder) {
        return "holds an entry without a name";
    }
    if (NameTooLong(name)) {
        return "holds the entry " + name + ", whose name is too long";
    }
    if (kind == Kind::Link && archive_entry_size(entry) > 0) {
        return "holds the link " + name + ", which carries data";
    }
    if (hardlink != nullptr) {
        const std::string target = PackageEntryName(hardlink);
        const auto earlier = names_.find(target);
        if (!IsContainedEntryPath(hardlink) || earlier == names_.end() || earlier->second != Kind::File) {
            return "holds the link " + name + " to " + hardlink + ", which is no earlier file of the package";
        }
    }
    if (const auto seen = names_.find(name); seen != names_.end()) {
        if (seen->second == Kind::Folder && kind == Kind::Folder) {
            return {};
        }
        return "holds the entry " + name + " twice: it is ambiguous";
    }
    if (kind != Kind::Folder && folders_.count(name) != 0) {
        return "holds " + name + " both as a folder and as a file or link: it is ambiguous";
    }
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (const auto seen = names_.find(folder); seen != names_.end() && seen->second != Kind::Folder) {
            return "holds " + folder + " both as a folder and as a file or link: it is ambiguous";
        }
        folders_.insert(folder);
    }
    names_.emplace(name, kind);
    return {};
}

} // namespace Qrv::Tavrolix::InstallerLib
