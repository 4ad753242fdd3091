#include "PackageEntryRules.h"

#include "PackageContents.h"

#include <archive_entry.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <vector>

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

// The code points of UTF-8 text; empty when it is not UTF-8 (a FAT file
// system's long names are Unicode: other bytes have no name there).
std::optional<std::u32string> DecodeUtf8(std::string_view text)
{
    std::u32string points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return std::nullopt;
        }
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return std::nullopt;
            }
            point = point << 6 | (next & 0x3f);
        }
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kShortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            return std::nullopt;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

void EncodeUtf8(char32_t point, std::string& out)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xc0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xe0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    }
}

// Unicode's upper case, as FAT compares names. Without the one locale that
// knows it, only the ASCII letters are folded: FatComponent then refuses
// every name with another letter, since it cannot tell which are one.
locale_t UnicodeCase()
{
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool CannotBeOnFat(char32_t point)
{
    return point < 0x20 || (point < 0x80 && std::strchr("\"*/:<>?\\|", static_cast<int>(point)) != nullptr);
}

// A name MS-DOS takes for one of its devices, whatever follows a dot (and
// which FAT drivers, mtools and Windows refuse): the DOS system reads its
// FAT partition, and a file so named is one it cannot open. The devices of
// its kernel, and those of the drivers MS-DOS comes with (HIMEM, EMM386,
// SETVER, SMARTDRV, DBLSPACE, IFSHLP, POWER, EGA), which a server's
// CONFIG.SYS may load.
bool DosDeviceName(const std::string& upper)
{
    const std::string base = upper.substr(0, upper.find('.'));
    static const char* const kDevices[] = {"CON",      "PRN",      "AUX",      "NUL",      "CLOCK$",   "CONFIG$",
                                           "XMSXXXX0", "EMMXXXX0", "EMMQXXX0", "SETVERXX", "SMARTAAR", "DBLSBIN$",
                                           "IFS$HLP$", "POWER$",   "EGA$"};
    for (const char* device : kDevices) {
        if (base == device) {
            return true;
        }
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

// One part of a name as FAT compares it (trailing dots and spaces dropped,
// case folded); empty when FAT cannot hold it.
std::optional<std::string> FatComponent(std::string_view part)
{
    std::optional<std::u32string> points = DecodeUtf8(part);
    if (!points) {
        return std::nullopt;
    }
    // FAT drops trailing dots and refuses a name that then ends with a
    // space, or is empty.
    std::u32string kept = *points;
    while (!kept.empty() && kept.back() == U'.') {
        kept.pop_back();
    }
    if (kept.empty() || kept.back() == U' ') {
        return std::nullopt;
    }
    const locale_t unicode = UnicodeCase();
    std::string folded;
    for (const char32_t point : kept) {
        if (CannotBeOnFat(point) || (unicode == nullptr && point >= 0x80)) {
            return std::nullopt;
        }
        const auto upper = unicode != nullptr ? static_cast<char32_t>(::towupper_l(static_cast<wint_t>(point), unicode))
                           : point >= U'a' && point <= U'z' ? point - U'a' + U'A'
                                                            : point;
        EncodeUtf8(upper, folded);
    }
    if (DosDeviceName(folded)) {
        return std::nullopt;
    }
    return folded;
}

bool ShortNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

// A part of a name, as FAT compares it (FatComponent), taken as a short
// name: true when it is one as it stands (up to eight characters, a dot
// and up to three, all of them ones a short name holds), with its base and
// extension.
bool IsShortName(const std::string& folded, std::string& base, std::string& extension)
{
    const size_t dot = folded.find('.');
    base = folded.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : folded.substr(dot + 1);
    const auto holds = [](const std::string& text) { return std::all_of(text.begin(), text.end(), ShortNameCharacter); };
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 && holds(base) && holds(extension);
}

// The short name FAT makes for a part that is not one, before its numeric
// tail: the base and extension it starts from, as the kernel's FAT and
// mtools make them (spaces and dots other than the last dropped, some
// characters made "_"). A letter beyond ASCII becomes one of the code page
// FAT was given, or "_" where that has none: no short name of ASCII holds
// the one, so it is taken as the other.
void ShortNameBasis(const std::string& folded, std::string& base, std::string& extension)
{
    std::optional<std::u32string> points = DecodeUtf8(folded);
    if (!points) {
        return;
    }
    const auto skipped = [](char32_t c) { return c == U'.' || c == U' '; };
    size_t dot = points->rfind(U'.');
    if (dot != std::u32string::npos && std::all_of(points->begin(), points->begin() + static_cast<long>(dot), skipped)) {
        dot = std::u32string::npos;
    }
    const auto shortCharacter = [](char32_t c) {
        return c >= 0x80 || std::strchr("+,;=[]", static_cast<char>(c)) != nullptr ? '_' : static_cast<char>(c);
    };
    const auto take = [&](size_t from, size_t to, size_t most, std::string& out) {
        for (size_t i = from; i < to && out.size() < most; ++i) {
            if (!skipped((*points)[i])) {
                out += shortCharacter((*points)[i]);
            }
        }
    };
    take(0, dot == std::u32string::npos ? points->size() : dot, 8, base);
    if (dot != std::u32string::npos) {
        take(dot + 1, points->size(), 3, extension);
    }
}

// Where a part of a name going onto FAT meets the short names it may be one
// with: a part written as a short name with a numeric tail ("ABCDEF~1.TXT")
// is one FAT may have made for another part of its folder, whose basis
// (ABCDEFGH, TXT) gives it as its first characters and the tail, as far as
// eight go ("ABCDEF" and "~1"), or, past a few such tails, as two of them,
// four hexadecimal digits of a hash and a tail ("AB12CD~3"). Each part is
// given keys that meet exactly there: a basis the keys of each short name
// FAT may make of it, a part written as such a short name the keys of the
// bases that give it. Empty when the part is neither (a short name without
// a tail: the comparison of folded names covers it).
struct ShortNameKeys {
    bool written = false;
    std::vector<std::string> keys;
};

ShortNameKeys ShortNameKeysOf(const std::string& folded)
{
    ShortNameKeys found;
    std::string base;
    std::string extension;
    // "whole" keys a basis by itself, "start" by its first characters.
    const auto whole = [&](const std::string& b) { return extension + "/whole/" + b; };
    const auto start = [&](const std::string& b) { return extension + "/start/" + b; };
    if (!IsShortName(folded, base, extension)) {
        std::string basis;
        extension.clear();
        ShortNameBasis(folded, basis, extension);
        if (basis.empty()) {
            return found;
        }
        found.keys.push_back(whole(basis));
        for (size_t k = 1; k <= std::min<size_t>(basis.size(), 6); ++k) {
            found.keys.push_back(start(basis.substr(0, k)));
        }
        return found;
    }
    const size_t tilde = base.rfind('~');
    if (tilde == std::string::npos || tilde == 0 || tilde + 1 == base.size() ||
        base.find_first_not_of("0123456789", tilde + 1) != std::string::npos) {
        return found;
    }
    found.written = true;
    const std::string before = base.substr(0, tilde);
    const size_t digits = base.size() - tilde - 1;
    // The numeric tail: a basis that is these characters, or, where they
    // fill the eight with the tail, one that begins with them.
    found.keys.push_back(before.size() + digits == 7 ? start(before) : whole(before));
    // The hashed form: a basis of one character, or one that begins with two.
    if (before.size() >= 5 && before.size() <= 6 &&
        before.find_first_not_of("0123456789ABCDEF", before.size() - 4) == std::string::npos) {
        const std::string lead = before.substr(0, before.size() - 4);
        found.keys.push_back(lead.size() == 2 ? start(lead) : whole(lead));
    }
    return found;
}

} // namespace

std::optional<std::string> PackageEntryRules::ShortNameClash(const std::string& folder, const std::string& folded,
                                                             const std::string& spelling)
{
    const ShortNameKeys found = ShortNameKeysOf(folded);
    auto& mine = found.written ? writtenShortNames_ : madeShortNames_;
    const auto& theirs = found.written ? madeShortNames_ : writtenShortNames_;
    for (const std::string& key : found.keys) {
        const std::string inFolder = folder + '\0' + key;
        if (const auto other = theirs.find(inFolder); other != theirs.end()) {
            return other->second;
        }
        mine.emplace(inFolder, spelling);
    }
    return std::nullopt;
}

void PackageEntryRules::OnFat(const std::string& folder)
{
    fatFolder_ = PackageEntryName(folder.c_str());
}

std::optional<PackageEntryRules::Names::Clash> PackageEntryRules::Names::Add(const std::string& key,
                                                                                 const std::string& spelling, Kind kind)
{
    if (const auto seen = names_.find(key); seen != names_.end()) {
        if (seen->second.kind == Kind::Folder && kind == Kind::Folder) {
            return std::nullopt;
        }
        return Clash {seen->second.spelling, spelling, false};
    }
    if (kind != Kind::Folder) {
        if (const auto folder = folders_.find(key); folder != folders_.end()) {
            return Clash {folder->second, spelling, true};
        }
    }
    // The folders above, each by its key and by the entry's spelling of it.
    const std::vector<std::string_view> keys = PathComponents(key);
    const std::vector<std::string_view> spelled = PathComponents(spelling);
    std::string folderKey;
    std::string folderSpelling;
    for (size_t i = 0; i + 1 < keys.size() && i + 1 < spelled.size(); ++i) {
        folderKey += (i > 0 ? "/" : "") + std::string(keys[i]);
        folderSpelling += (i > 0 ? "/" : "") + std::string(spelled[i]);
        if (const auto seen = names_.find(folderKey); seen != names_.end() && seen->second.kind != Kind::Folder) {
            return Clash {seen->second.spelling, folderSpelling, true};
        }
        folders_.emplace(folderKey, folderSpelling);
    }
    names_.emplace(key, Named {kind, spelling});
    return std::nullopt;
}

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
        if (!IsContainedEntryPath(hardlink) || !names_.IsFile(target)) {
            return "holds the link " + name + " to " + hardlink + ", which is no earlier file of the package";
        }
    }
    if (const auto clash = names_.Add(name, name, kind)) {
        if (!clash->folderAndFile) {
            return "holds the entry " + name + " twice: it is ambiguous";
        }
        return "holds " + clash->earlier + " both as a folder and as a file or link: it is ambiguous";
    }
    if (!fatFolder_ || name.empty() || (!fatFolder_->empty() && !IsEntryBelow(name.c_str(), *fatFolder_))) {
        return {};
    }
    if (kind == Kind::Link) {
        return "holds the link " + name + ", which a FAT file system cannot hold";
    }
    // Below the folder that goes onto FAT, each part as FAT takes it; the
    // folder's own parts are folded alike, so that they never clash.
    const std::vector<std::string_view> parts = PathComponents(name);
    const size_t own = fatFolder_->empty() ? 0 : PathComponents(*fatFolder_).size();
    const std::string ambiguous = ", which are one name on a FAT file system: it is ambiguous";
    std::string key;
    std::string spelling;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::optional<std::string> folded = FatComponent(parts[i]);
        if (!folded && i >= own) {
            return "holds the entry " + name + ", whose name a FAT file system cannot hold";
        }
        const std::string folder = key;
        key += (i > 0 ? "/" : "") + (folded ? *folded : std::string(parts[i]));
        spelling += (i > 0 ? "/" : "") + std::string(parts[i]);
        // In its folder, no name is one with another's short name.
        if (i >= own) {
            if (const auto clash = ShortNameClash(folder, *folded, spelling)) {
                return "holds " + *clash + " and " + spelling + ambiguous;
            }
        }
    }
    if (const auto clash = fatNames_.Add(key, name, kind)) {
        return "holds " + clash->earlier + " and " + clash->mine + ambiguous;
    }
    return {};
}

} // namespace Qrv::Tavrolix::InstallerLib
