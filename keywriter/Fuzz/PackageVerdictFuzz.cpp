// Holds the package check against the extractions of both tools, and against
// what reads a package after them: unzip for a zip (a DOS package is
// unpacked with it), a FAT file system for what goes onto one (a zip's every
// entry, a Linux package's microcode). The input describes a package, whose
// entries (names, kinds, links, modes, sizes) it chooses; the package is
// written whole, as a tar with sound header checksums inside one gzip
// member and as a zip (by libarchive, or laid out by hand with the input's
// attributes and, at times, a fault of layout), so that most runs compare
// the readers on whole packages. An input whose first byte asks for it is
// taken as it stands instead, as the tar and as the zip, for the damage that
// only raw bytes reach.
//
// The target fails when they disagree:
// - a package the check finds damaged is refused by every extraction, in
//   the check's words, and no extraction leaves a file or folder behind;
// - an extraction of a package the check finds whole fails, if at all, for
//   a reason of its own (a write), never for damage, and leaves nothing;
// - the microcode the key writer unpacks is the microcode the check counts,
//   file by file with its size;
// - a zip the check accepts is read whole by `unzip -t`, and `unzip -o`
//   writes the files the check counted (names as the archive holds them,
//   kinds, contents), which are those the key writer's extraction writes;
// - what the check accepts onto FAT is held by a FAT file system (mtools)
//   with every name and size.
//
// At its exit (and every 2,000 runs) it prints how many packages the check
// judged whole and accepted.
#include "ArchiveSupport.h"
#include "InstallerLib/InstallPackage.h"
#include "PackageContents.h"
#include "TarGzExtractor.h"
#include "ZipExtractor.h"

#include "QrvTest/CheckedTree.h"
#include "QrvTest/FatImage.h"
#include "QrvTest/RawZip.h"
#include "QrvTest/RunProgram.h"
#include "QrvTest/WrittenTree.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "QrvFuzz.h"

namespace fs = std::filesystem;
using Qrv::Tavrolix::InstallerLib::InstallPackage;
using Qrv::Tavrolix::InstallerLib::MicrocodePrefix;
using Qrv::Tavrolix::InstallerLib::PackageContents;
using Qrv::Tavrolix::InstallerLib::ReadPackageContents;

extern "C" const char* __asan_default_options()
{
    // libparted's start-up code reads past a string end (strchr).
    return "intercept_strchr=0";
}

namespace {

[[noreturn]] void Disagree(const std::string& what, const std::string& detail)
{
    std::fprintf(stderr, "the check and a reader disagree: %s\n  %s\n", what.c_str(), detail.c_str());
    std::abort();
}

// How often the check judged a package whole (read to its end) and took it
// (whole, and a package of its kind).
struct Counts {
    unsigned long runs = 0;
    unsigned long raw = 0;
    unsigned long tarWhole = 0;
    unsigned long tarTaken = 0;
    unsigned long zipWhole = 0;
    unsigned long zipTaken = 0;
    unsigned long unzipCompared = 0;
    unsigned long fatCompared = 0;

    void Print() const
    {
        std::fprintf(stderr,
                     "PackageVerdictFuzz: %lu runs (%lu raw): tar whole %lu, taken %lu; zip whole %lu, taken %lu; "
                     "held against unzip %lu, against FAT %lu\n",
                     runs, raw, tarWhole, tarTaken, zipWhole, zipTaken, unzipCompared, fatCompared);
    }
};
Counts counts;

std::string Gzip(const std::string& data)
{
    z_stream z {};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Everything below a folder (modes the package gave may keep even its
// owner out), and the folder itself.
void RemoveTree(const std::string& folder)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(folder.c_str(), 0700);
    fs::remove_all(folder, ignored);
}

bool Empty(const std::string& folder)
{
    std::error_code ignored;
    return !fs::exists(fs::symlink_status(folder, ignored)) || fs::is_empty(folder, ignored);
}

// A tree as written: each path below the folder, "/" after a folder's, with
// a file's size.
std::map<std::string, uint64_t> Tree(const std::string& folder)
{
    std::map<std::string, uint64_t> tree;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const std::string name = fs::relative(it->path(), folder, ignored).string();
        const bool folderEntry = it->is_directory(ignored) && !it->is_symlink(ignored);
        tree[folderEntry ? name + "/" : name] = folderEntry ? 0 : it->file_size(ignored);
    }
    return tree;
}

std::string Show(const std::map<std::string, uint64_t>& tree)
{
    std::string text;
    for (const auto& [name, size] : tree)
        text += "\"" + name + "\" " + std::to_string(size) + "; ";
    return text;
}

// One extraction's outcome: whether it succeeded and its words when not.
struct Outcome {
    bool done = false;
    std::string words;
};

// Holds one extraction's outcome against the check's verdict.
void Judge(const char* what, const PackageContents& check, const std::string& path, const Outcome& outcome,
           const std::string& folder, bool sentence)
{
    if (!check.readable) {
        // "The package <path> <damage>.", as the key writer says it: "<path> <damage>".
        const std::string named = "The package ";
        const std::string damaged = check.problem.size() > named.size() + 1
            ? check.problem.substr(named.size(), check.problem.size() - named.size() - 1)
            : check.problem;
        if (outcome.done)
            Disagree(what, "the check refused the package and the extraction took it: " + check.problem);
        // A key writer extraction that cannot open the file fails without words.
        const bool unopened = !sentence && outcome.words.empty() &&
                              Qrv::Tavrolix::InstallerLib::EndsWith(check.problem, "cannot be opened: it is damaged or not a package.");
        if (outcome.words != (sentence ? check.problem : damaged) && !unopened)
            Disagree(what, "the check said \"" + check.problem + "\", the extraction \"" + outcome.words + "\"");
    } else if (!outcome.done) {
        const bool damage = sentence ? outcome.words.rfind("The package " + path + " could not be extracted: ", 0) != 0
                                     : outcome.words.rfind(path + " ", 0) == 0;
        if (damage)
            Disagree(what, "the check took the package and the extraction found it damaged: " + outcome.words);
    }
    if (!outcome.done && !Empty(folder))
        Disagree(what, "a failed extraction left " + fs::directory_iterator(folder)->path().string());
}

// The key writer's reports: the last one without a percentage.
struct Reports {
    std::string last;
    ProgressCallback callback = [this](const std::string& message, int progress) {
        if (progress < 0)
            last = message;
    };
};

// A FAT file system made once, copied fresh for each comparison.
class FatTemplate {
public:
    explicit FatTemplate(const std::string& base)
    {
        const QrvTest::FatImage made(base + "/template.img", base + "/scratch", 1440);
        if (made.Made())
            bytes_ = ReadAll(made.Image());
    }
    // A fresh FAT file system at `image`; null when none can be made here.
    std::unique_ptr<QrvTest::FatImage> Fresh(const std::string& image, const std::string& scratch) const
    {
        if (bytes_.empty())
            return nullptr;
        QrvFuzz::WriteFile(image, bytes_.data(), bytes_.size());
        return std::make_unique<QrvTest::FatImage>(QrvTest::FatImage::Existing(image, scratch));
    }

private:
    static std::string ReadAll(const std::string& path)
    {
        std::string bytes;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            char block[65536];
            for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
                bytes.append(block, n);
            std::fclose(file);
        }
        return bytes;
    }
    std::string bytes_;
};

const FatTemplate& Fat()
{
    static const FatTemplate fat(QrvFuzz::Scratch() + "/fat");
    return fat;
}

// What the check took onto FAT (the folder written by an extraction) is all
// held by a FAT file system, under the same names with the same sizes.
// A name's code points; empty when it is not UTF-8.
std::u32string CodePoints(const std::string& name)
{
    std::u32string points;
    std::mbstate_t state {};
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return points;
    const locale_t previous = uselocale(utf8);
    for (size_t at = 0; at < name.size();) {
        wchar_t point = 0;
        const size_t n = std::mbrtowc(&point, name.data() + at, name.size() - at, &state);
        if (n == 0 || n > name.size() - at) {
            points.clear();
            break;
        }
        points.push_back(static_cast<char32_t>(towupper_l(static_cast<wint_t>(point), utf8)));
        at += n;
    }
    uselocale(previous);
    return points;
}

// What goes onto FAT (the folder written by an extraction) is all held by a
// FAT file system, under the same names with the same sizes.
void HoldOnFat(const char* what, const std::string& base, const std::string& written)
{
    // The kernel's FAT drops a name's trailing dots; mtools keeps them (and
    // loops for ever on two folders that differ by them). mtools keeps a
    // name beyond ASCII that fits a short name in its code page as that
    // short name alone, a combining mark dropped; and it makes a short name
    // of its own for a long name with a tilde in it ("a.jsonF~1.TXTd" is
    // held as "AJSONF~" alone). A copy of a folder reads a file in it named
    // "-" from its standard input. Such a tree is not one mtools shows as
    // the key holds it.
    const auto namedAsInput = [](const std::string& name) {
        for (const std::string_view part : Qrv::Tavrolix::InstallerLib::PathComponents(name))
            if (part == "-")
                return true;
        return false;
    };
    const auto madeWithATilde = [](const std::string& name) {
        for (const std::string_view part : Qrv::Tavrolix::InstallerLib::PathComponents(name)) {
            const size_t dot = part.find('.');
            const bool shortName = dot == std::string_view::npos
                ? part.size() <= 8
                : dot >= 1 && dot <= 8 && part.size() - dot - 1 <= 3 && part.find('.', dot + 1) == std::string_view::npos;
            if (part.find('~') != std::string_view::npos && !shortName)
                return true;
        }
        return false;
    };
    for (const auto& [name, size] : Tree(written)) {
        if (name.find("./") != std::string::npos || name.back() == '.' || madeWithATilde(name) || namedAsInput(name))
            return;
        for (const char32_t point : CodePoints(name))
            if ((point >= 0x300 && point < 0x370) || (point >= 0x1ab0 && point < 0x1b00) ||
                (point >= 0x1dc0 && point < 0x1e00) || (point >= 0x20d0 && point < 0x2100) ||
                (point >= 0xfe20 && point < 0xfe30))
                return;
    }
    const std::unique_ptr<QrvTest::FatImage> fat = Fat().Fresh(base + "/fat.img", base + "/fat");
    if (!fat)
        return;
    fat->Bound(5);
    // What it holds tells; mcopy's status also counts a folder it skipped
    // as one it holds already (in another case, say).
    fat->PutTree(written);
    // Two folders of one name in two cases are one folder there, spelt as
    // the first one made, and a short name is held in upper case: names are
    // compared with their case folded (the check let no two of them be one
    // so).
    const auto folded = [](const std::string& name) { return CodePoints(name); };
    std::map<std::u32string, uint64_t> files;
    for (const auto& [name, size] : Tree(written))
        if (name.back() != '/')
            files[folded(name)] = size;
    std::map<std::u32string, uint64_t> held;
    for (const auto& [name, size] : fat->Files())
        held[folded(name)] = size;
    // An mtools program that did not end of itself tells nothing.
    if (!fat->Finished())
        return;
    ++counts.fatCompared;
    if (held != files || fat->Files().size() != files.size())
        Disagree(what, "the check took these onto FAT: " + Show(Tree(written)) + "FAT holds " + Show(fat->Files()));
}

void Linux(const std::string& base, const std::string& package)
{
    const PackageContents check = ReadPackageContents(package);
    counts.tarWhole += check.readable ? 1 : 0;
    counts.tarTaken += check.readable && check.problem.empty() ? 1 : 0;
    const std::string cwd = base + "/cwd";
    fs::create_directories(cwd);
    InstallPackage installer(package.c_str());
    {
        const fs::path before = fs::current_path();
        fs::current_path(cwd);
        const bool done = installer.ExtractFileFomTar("Install.sh");
        fs::current_path(before);
        Judge("the installer's script", check, package, {done, installer.ExtractionProblem()}, cwd, true);
    }
    const std::string folder = base + "/folder";
    Judge("the installer's folder", check, package,
          {installer.ExtractDirectoryFomTar(MicrocodePrefix, folder.c_str()), installer.ExtractionProblem()}, folder, true);

    const std::string zolt = base + "/zolt";
    fs::create_directories(zolt);
    Reports reports;
    TarGzExtractor microcode(package.c_str());
    microcode.progressCallback = &reports.callback;
    const bool unpacked = microcode.extractEntries(MicrocodePrefix, (zolt + "/").c_str(), "m");
    Judge("the key writer's microcode", check, package, {unpacked, reports.last}, zolt, false);
    if (unpacked && check.readable) {
        if (microcode.extractedFiles != check.microcodeFiles)
            Disagree("the key writer's microcode", "the check counted " + std::to_string(check.microcodeFiles) +
                                                       " files, the extraction wrote " +
                                                       std::to_string(microcode.extractedFiles));
        if (const std::string missing = microcodeOnKeyProblem(check.microcode, zolt); !missing.empty())
            Disagree("the key writer's microcode", missing);
        HoldOnFat("the microcode on the key's FAT", base, zolt);
    }

    const std::string all = base + "/all";
    fs::create_directories(all);
    Reports wholeReports;
    TarGzExtractor whole(package.c_str());
    whole.progressCallback = &wholeReports.callback;
    Judge("the key writer's whole package", check, package, {whole.extractAll(all.c_str(), "m"), wholeReports.last},
          all, false);
}

void Dos(const std::string& base, const std::string& package)
{
    const PackageContents check = ReadPackageContents(package);
    counts.zipWhole += check.readable ? 1 : 0;
    counts.zipTaken += check.readable && check.problem.empty() ? 1 : 0;
    const std::string all = base + "/zip";
    fs::create_directories(all);
    Reports reports;
    ZipExtractor system(package.c_str());
    system.progressCallback = &reports.callback;
    const bool extracted = system.extractAll(all.c_str(), "m");
    Judge("the key writer's system archive", check, package, {extracted, reports.last}, all, false);
    if (!check.readable || !check.problem.empty() || !extracted)
        return;
    // What the check accepts, unzip reads whole, and writes as the files the
    // check counted, which the key writer's extraction wrote too.
    ++counts.unzipCompared;
    if (const int status = QrvTest::RunProgram({"unzip", "-tqq", package}); status != 0)
        Disagree("unzip -t", "the check took the zip, unzip -t ended with " + std::to_string(status));
    const std::string unzipped = base + "/unzipped";
    fs::create_directories(unzipped);
    if (const int status = QrvTest::RunProgram({"unzip", "-o", "-qq", package, "-d", unzipped}); status != 0)
        Disagree("unzip -o", "the check took the zip, unzip -o ended with " + std::to_string(status));
    const auto counted = QrvTest::CheckedTree(package, true);
    if (!counted)
        Disagree("the check", "it took the zip once and refused it once");
    if (const auto theirs = QrvTest::WrittenTree(unzipped); theirs != *counted)
        Disagree("unzip -o", "the check counted " + QrvTest::ShowTree(*counted) + "unzip wrote " + QrvTest::ShowTree(theirs));
    if (const auto mine = QrvTest::WrittenTree(all); mine != *counted)
        Disagree("the key writer's system archive",
                 "the check counted " + QrvTest::ShowTree(*counted) + "the extraction wrote " + QrvTest::ShowTree(mine));
    HoldOnFat("the zip on FAT", base, all);
}

// The input, read from its start; past its end every read gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t n)
    {
        const size_t take = std::min(n, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_) + at_, take);
        at_ += take;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The layout of an input:
//   [flags][more flags] then entries, each [kind][name form][name length]
//   [name][size][mode][extra]. The values that make a package the check
//   refuses are rare, so that most inputs make whole packages:
// - flags: bit 0 writes the tar as GNU tar (pax otherwise), bit 1 lays the
//   zip out by hand, bit 2 stores its entries (libarchive deflates them
//   otherwise); bits 5-7 all set: the rest of the input is the package as it
//   stands, as the tar and as the zip;
// - more flags: bits 4-6 all set leave out the manifest and Install.sh that
//   come first otherwise; bits 2-3 both set give the hand-made zip the fault
//   of layout of bits 0-1 (an entry inside the one before, a local header
//   named twice, a gap before the end record); bit 7 set: a byte follows
//   that gives the hand-made zip's end (see End);
// - kind (of 32): a file (26 of them), a folder (3), a symbolic link, a hard
//   link, a pipe;
// - name form: the folder the name lies in (of 8: the root with or without
//   "./", the microcode folder with or without it, a folder in it, the
//   server's code, a DOS package's folders), and (bits 3-6 all set) whether
//   the name's bytes stand as they are (see Name);
// - size: below 200 its own value, else 97 for each step above;
// - mode: one of eight permission sets;
// - extra: a link's target (an earlier file, or for a symbolic link an
//   earlier entry; "../" before it when its low half is all ones), and for
//   the hand-made zip, by its low half: 14, the entry's attributes (its
//   upper half: 0-11 as its kind, 12-13 MS-DOS attributes, 14 a file's, 15
//   a folder's); 13, the system that made it is the byte that follows
//   (its mode as its kind's); 12, its name is marked as UTF-8; 11, an ASi
//   field gives it a link's mode; as its kind otherwise.
namespace Layout {
constexpr uint8_t GnuTar = 0x01;
constexpr uint8_t HandMadeZip = 0x02;
constexpr uint8_t Stored = 0x04;
constexpr uint8_t Raw = 0xe0;
constexpr uint8_t NoBasics = 0x70;
constexpr uint8_t Faulty = 0x0c;
constexpr uint8_t RawName = 0x78;
enum Kind : uint8_t { File = 0, Folder = 26, Symlink = 29, Hardlink = 30, Pipe = 31 };
enum Attributes : uint8_t { AsItsKind = 0, Dos = 12, FileAttributes = 14, FolderAttributes = 15 };
constexpr uint8_t AttributesGiven = 0x0e;
constexpr uint8_t HostGiven = 0x0d;
constexpr uint8_t MarkedUtf8 = 0x0c;
constexpr uint8_t AsiLink = 0x0b;
constexpr uint8_t EndGiven = 0x80;
// The hand-made zip's end, by the byte that follows the more flags: the
// end record counting every entry, and after it
enum End : uint8_t {
    Plain,          // no comment,
    Comment,        // a comment,
    OtherEnd,       // a comment holding another end record (claiming 5 bytes of comment),
    OtherZip,       // a comment holding the whole zip again,
    AfterComment,   // bytes after the comment it claims,
    ShortComment,   // a comment shorter than it claims;
    CountsNone,     // or an end record counting none, after the directory it leaves out,
    CountsOneLess,  // or one that counts an entry less than the directory holds,
    MovedOffsets,   // or bytes before the archive that every offset is moved by.
    Ends
};
} // namespace Layout

struct Choices {
    uint8_t flags = 0;
    uint8_t more = 0;
    uint8_t end = Layout::Plain;
    bool Has(uint8_t bits) const { return (flags & bits) == bits; }
    bool Basics() const { return (more & Layout::NoBasics) != Layout::NoBasics; }
    int Fault() const { return (more & Layout::Faulty) == Layout::Faulty ? (more & 0x03) : 0; }
};

struct Member {
    std::string path;
    std::string content;
    mode_t type = AE_IFREG;
    mode_t perm = 0644;
    std::string link = {}; // none: the lists below leave it out
    bool hard = false;
    uint8_t attributes = Layout::AsItsKind;
    // For the hand-made zip: the system that made it (-1: Unix, or as its
    // attributes say), its name marked as UTF-8, an ASi field of a link.
    int host = -1;
    bool utf8 = false;
    bool asiLink = false;
};

const char* const kManifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"1"})";

// A name of the folder its form byte picks and of the input's bytes: tamed
// (each byte one of letters of both cases, digits, '.', '-' and '_', so that
// the name keeps the rules but may be another's in another case) unless the
// form byte asks for the bytes as they stand. A tamed name that is empty or
// dots only is the entry's number.
std::string Name(uint8_t form, const std::string& bytes, size_t index)
{
    static const char* const kFolders[] = {"", "./", "apps/const/zolt/", "./apps/const/zolt/", "./apps/const/zolt/fpga/",
                                           "apps/code/", "150201/", "150201/SCRIPTS/"};
    static const std::string kTame = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
    if ((form & Layout::RawName) == Layout::RawName)
        return kFolders[form % 8] + bytes;
    std::string name;
    for (const char c : bytes)
        name += kTame[static_cast<uint8_t>(c) % kTame.size()];
    if (name.find_first_not_of('.') == std::string::npos)
        name = "n" + std::to_string(index);
    return kFolders[form % 8] + name;
}

std::vector<Member> Members(Input& in, const Choices& choices)
{
    static constexpr mode_t kModes[] = {0644, 0755, 0600, 0444, 0700, 0000, 04755, 0777};
    std::vector<Member> members;
    if (choices.Basics()) {
        members.push_back({"./Version.json", kManifest});
        members.push_back({"./Install.sh", "#!/bin/sh\necho installing\n", AE_IFREG, 0755});
    }
    for (int n = 0; n < 24 && !in.Done(); ++n) {
        Member m;
        const uint8_t kind = in.Byte() % 32;
        const uint8_t form = in.Byte();
        m.path = Name(form, in.Bytes(in.Byte() % 48), members.size());
        const uint8_t size = in.Byte();
        const size_t length = size < 200 ? size : 200 + size_t {97} * (size - 199);
        m.perm = kModes[in.Byte() % 8];
        const uint8_t extra = in.Byte();
        // Attributes other than the kind's when the low half says so.
        m.attributes = (extra & 0x0f) == Layout::AttributesGiven ? extra >> 4 : Layout::AsItsKind;
        if ((extra & 0x0f) == Layout::HostGiven)
            m.host = in.Byte();
        m.utf8 = (extra & 0x0f) == Layout::MarkedUtf8;
        m.asiLink = (extra & 0x0f) == Layout::AsiLink;
        // A hard link names an earlier file; a symbolic link any earlier entry.
        std::vector<std::string> files;
        for (const Member& earlier : members)
            if (earlier.type == AE_IFREG && !earlier.hard)
                files.push_back(earlier.path);
        const std::vector<std::string> any = [&] {
            std::vector<std::string> paths;
            for (const Member& earlier : members)
                paths.push_back(earlier.path);
            return paths;
        }();
        const auto target = [&](const std::vector<std::string>& from) {
            const std::string named = from.empty() ? "a" : from[extra % from.size()];
            return (extra & 0x0f) == 0x0f ? "../" + named : named;
        };
        if (kind >= Layout::Folder && kind < Layout::Symlink) {
            m.type = AE_IFDIR;
        } else if (kind == Layout::Symlink) {
            m.type = AE_IFLNK;
            m.link = target(any);
        } else if (kind == Layout::Hardlink) {
            m.hard = true;
            m.link = target(files);
        } else if (kind == Layout::Pipe) {
            m.type = AE_IFIFO;
        } else {
            for (size_t i = 0; i < length; ++i)
                m.content += static_cast<char>('a' + (i * 7 + m.path.size()) % 26);
        }
        members.push_back(std::move(m));
    }
    return members;
}

la_ssize_t Append(archive*, void* data, const void* bytes, size_t size)
{
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

// A plain tar (pax or GNU), or a zip written by libarchive, of the members.
std::string Archive(bool zip, const std::vector<Member>& members, const Choices& choices)
{
    // Names beyond ASCII go in as UTF-8 where they are (a pax header, a zip
    // entry marked so), as the bytes they are otherwise.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t previous = utf8 != static_cast<locale_t>(nullptr) ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    std::string bytes;
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
        archive_write_set_format_option(a, "zip", "compression", choices.Has(Layout::Stored) ? "store" : "deflate");
    } else if (choices.Has(Layout::GnuTar)) {
        archive_write_set_format_gnutar(a);
    } else {
        archive_write_set_format_pax_restricted(a);
    }
    archive_write_set_bytes_per_block(a, 0);
    if (archive_write_open(a, &bytes, nullptr, Append, nullptr) != ARCHIVE_OK)
        std::abort();
    for (const Member& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.path.c_str());
        archive_entry_set_filetype(entry, m.type);
        archive_entry_set_perm(entry, m.perm);
        archive_entry_set_mtime(entry, 1700000000, 0);
        if (m.hard)
            archive_entry_set_hardlink(entry, m.link.c_str());
        else if (m.type == AE_IFLNK)
            archive_entry_set_symlink(entry, m.link.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(m.content.size()));
        // A header the format cannot hold (a name too long for it) is left out.
        if (archive_write_header(a, entry) == ARCHIVE_OK && !m.content.empty())
            archive_write_data(a, m.content.data(), m.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    if (previous != static_cast<locale_t>(nullptr))
        uselocale(previous);
    return bytes;
}

// The members as a zip laid out by hand, with their attributes, the fault
// of layout and the end the choices ask for.
std::string HandMadeZip(const std::vector<Member>& members, const Choices& choices)
{
    std::vector<QrvTest::RawZipEntry> entries;
    for (const Member& m : members) {
        QrvTest::RawZipEntry e;
        const bool folder = m.type == AE_IFDIR;
        e.name = folder && (m.path.empty() || m.path.back() != '/') ? m.path + "/" : m.path;
        e.data = m.type == AE_IFLNK ? m.link : m.content;
        const uint32_t type = folder ? 0040000 : m.type == AE_IFLNK ? 0120000 : m.type == AE_IFIFO ? 0010000 : 0100000;
        if (m.attributes == Layout::FolderAttributes) {
            e.attributes = QrvTest::kRawZipFolder;
        } else if (m.attributes == Layout::FileAttributes) {
            e.attributes = (0100000u | m.perm) << 16;
        } else if (m.attributes >= Layout::Dos) {
            e.host = 0;
            e.attributes = folder ? 0x10 : 0;
        } else {
            e.attributes = (type | m.perm) << 16 | (folder ? 0x10 : 0);
        }
        if (m.host >= 0)
            e.host = static_cast<uint8_t>(m.host);
        if (m.utf8)
            e.flags |= 0x800;
        if (m.asiLink) {
            // CRC-32, a link's mode, size, user and group, then the target.
            std::string asi(14, '\0');
            asi[4] = static_cast<char>(0xff);
            asi[5] = static_cast<char>(0xa1);
            e.attributes = 0;
            e.extra = QrvTest::ZipExtraField(0x756e, asi + "/etc/hostname");
        }
        entries.push_back(std::move(e));
    }
    const int fault = entries.size() < 2 ? 0 : choices.Fault();
    const std::string before = choices.end == Layout::MovedOffsets ? "JUNK" : "";
    std::string body = before;
    std::string directory;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (fault == 1 && i == 1) {
            // The second entry inside the first one's data.
            const std::string inner = QrvTest::ZipLocalHeader(entries[1]) + entries[1].data;
            entries[0].data += inner;
            body = before + QrvTest::ZipLocalHeader(entries[0]) + entries[0].data;
            directory = QrvTest::ZipDirectoryRecord(entries[0], static_cast<uint32_t>(before.size())) +
                        QrvTest::ZipDirectoryRecord(entries[1], static_cast<uint32_t>(body.size() - inner.size()));
            continue;
        }
        directory += QrvTest::ZipDirectoryRecord(entries[i], static_cast<uint32_t>(body.size()));
        body += QrvTest::ZipLocalHeader(entries[i]) + entries[i].data;
    }
    size_t count = entries.size();
    if (fault == 2) {
        directory += QrvTest::ZipDirectoryRecord(entries[0], static_cast<uint32_t>(before.size()));
        ++count;
    }
    const std::string gap = fault == 3 ? std::string(4, '\0') : std::string();
    const auto end = [&](size_t counted, size_t size, size_t offset, size_t comment) {
        return QrvTest::ZipEndRecord(static_cast<uint32_t>(counted), static_cast<uint32_t>(size),
                                     static_cast<uint32_t>(offset), static_cast<uint16_t>(comment));
    };
    const std::string zip = body + directory + gap;
    switch (choices.end) {
    case Layout::Comment:
        return zip + end(count, directory.size(), body.size(), 9) + "a comment";
    case Layout::OtherEnd: {
        const std::string other = end(count, directory.size(), body.size(), 5);
        return zip + end(count, directory.size(), body.size(), other.size()) + other;
    }
    case Layout::OtherZip: {
        const std::string other = zip + end(count, directory.size(), body.size(), 0);
        return zip + end(count, directory.size(), body.size(), other.size()) + other;
    }
    case Layout::AfterComment:
        return zip + end(count, directory.size(), body.size(), 4) + "madeMORE";
    case Layout::ShortComment:
        return zip + end(count, directory.size(), body.size(), 12) + "made";
    case Layout::CountsNone:
        return zip + end(0, 0, body.size() + directory.size() + gap.size(), 0);
    case Layout::CountsOneLess:
        return zip + end(count > 0 ? count - 1 : 0, directory.size(), body.size(), 0);
    default:
        return zip + end(count, directory.size(), body.size(), 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (counts.runs == 0)
        std::atexit([] { counts.Print(); });
    if (++counts.runs % 2000 == 0)
        counts.Print();
    const std::string base = QrvFuzz::Scratch() + "/run";
    RemoveTree(base);
    fs::create_directories(base);
    Input in(data, size);
    Choices choices;
    choices.flags = in.Byte();
    std::string tar;
    std::string zip;
    if (choices.Has(Layout::Raw)) {
        ++counts.raw;
        tar = zip = in.Bytes(size);
    } else {
        choices.more = in.Byte();
        if ((choices.more & Layout::EndGiven) != 0)
            choices.end = in.Byte() % Layout::Ends;
        const std::vector<Member> members = Members(in, choices);
        tar = Archive(false, members, choices);
        zip = choices.Has(Layout::HandMadeZip) ? HandMadeZip(members, choices) : Archive(true, members, choices);
    }
    const std::string tarPath = base + "/Tavrolix_15.02.01.1.tar.gz";
    const std::string gzip = Gzip(tar);
    QrvFuzz::WriteFile(tarPath, gzip.data(), gzip.size());
    Linux(base, tarPath);
    const std::string zipPath = base + "/150201.zip";
    QrvFuzz::WriteFile(zipPath, zip.data(), zip.size());
    Dos(base, zipPath);
    RemoveTree(base);
    return 0;
}

namespace {

// An input that describes the members (the manifest and Install.sh, unless
// the flags leave them out, come first of themselves).
std::vector<std::uint8_t> Describe(const Choices& choices, const std::vector<Member>& members)
{
    std::vector<std::uint8_t> out {choices.flags, choices.more};
    if ((choices.more & Layout::EndGiven) != 0)
        out.push_back(choices.end);
    for (const Member& m : members) {
        const uint8_t kind = m.type == AE_IFDIR ? Layout::Folder
                             : m.hard           ? Layout::Hardlink
                             : m.type == AE_IFLNK ? Layout::Symlink
                                                  : Layout::File;
        out.push_back(kind);
        out.push_back(Layout::RawName); // the name as it stands, in the root
        out.push_back(static_cast<uint8_t>(m.path.size()));
        QrvFuzz::Put(out, m.path);
        out.push_back(static_cast<uint8_t>(std::min<size_t>(m.content.size(), 199)));
        out.push_back(0);
        if (m.host >= 0) {
            out.push_back(Layout::HostGiven);
            out.push_back(static_cast<uint8_t>(m.host));
        } else if (m.utf8) {
            out.push_back(Layout::MarkedUtf8);
        } else if (m.asiLink) {
            out.push_back(Layout::AsiLink);
        } else {
            out.push_back(static_cast<uint8_t>(m.attributes << 4 |
                                               (m.attributes != Layout::AsItsKind ? Layout::AttributesGiven : 0)));
        }
    }
    return out;
}

} // namespace

QRV_FUZZ_SEEDS(seeds)
{
    const std::string sized(100, 'x');
    const Choices plain;
    const Choices noBasics {0, Layout::NoBasics};
    const std::vector<Member> package {{"./apps/", "", AE_IFDIR},
                                       {"./apps/const/zolt/", "", AE_IFDIR},
                                       {"./apps/const/zolt/dsp.bin", sized},
                                       {"./apps/const/zolt/fpga/main.bin", sized},
                                       {"./apps/code/server", sized}};
    seeds.Add("package", Describe(plain, package));
    seeds.Add("package-gnu-stored", Describe({Layout::GnuTar | Layout::Stored, 0}, package));
    std::vector<Member> links = package;
    links.push_back({"./apps/const/zolt/same.bin", "", AE_IFREG, 0644, "x", true});
    links.push_back({"./apps/current", "", AE_IFLNK, 0777, "x"});
    seeds.Add("package-links", Describe(plain, links));
    std::vector<Member> twice = package;
    twice.push_back({"Install.sh", sized});
    seeds.Add("package-twice", Describe(plain, twice));
    seeds.Add("package-cases", Describe(plain, {{"./apps/const/zolt/A.bin", sized}, {"./apps/const/zolt/a.bin", sized},
                                                {"./apps/code/B.bin", sized}, {"./apps/code/b.bin", sized}}));
    seeds.Add("package-fat-names", Describe(plain, {{"./apps/const/zolt/cam:1.bin", sized}, {"./apps/const/zolt/x.", sized}}));
    seeds.Add("package-outside", Describe(noBasics, {{"./apps/const/zolt/../../../evil", "x"}, {"/absolute", "x"}}));
    const std::vector<Member> dos {{"150201/", "", AE_IFDIR},
                                   {"150201/SCRIPTS/", "", AE_IFDIR},
                                   {"150201/SCRIPTS/REINSTAL.BAT", "rem\r\n"},
                                   {"150201/img.zip", sized}};
    seeds.Add("dos", Describe(noBasics, dos));
    seeds.Add("dos-hand-made", Describe({Layout::HandMadeZip, Layout::NoBasics}, dos));
    std::vector<Member> attributes = dos;
    attributes[3].attributes = Layout::FolderAttributes;
    seeds.Add("dos-folder-attributes", Describe({Layout::HandMadeZip, Layout::NoBasics}, attributes));
    for (const uint8_t fault : {1, 2, 3})
        seeds.Add("dos-layout-" + std::to_string(fault),
                  Describe({Layout::HandMadeZip, static_cast<uint8_t>(Layout::NoBasics | Layout::Faulty | fault)}, dos));
    seeds.Add("dos-cases", Describe(noBasics, {{"150201/prog.exe", sized}, {"150201/PROG.EXE", sized}}));
    // A zip's end as every reader takes it, and the counts of its entries.
    const Choices handMade {Layout::HandMadeZip, Layout::NoBasics};
    const auto ending = [&](uint8_t end) {
        return Choices {Layout::HandMadeZip, static_cast<uint8_t>(Layout::NoBasics | Layout::EndGiven), end};
    };
    const std::vector<std::pair<const char*, uint8_t>> ends {
        {"dos-comment", Layout::Comment},           {"dos-end-in-comment", Layout::OtherEnd},
        {"dos-zip-in-comment", Layout::OtherZip},   {"dos-after-comment", Layout::AfterComment},
        {"dos-short-comment", Layout::ShortComment}, {"dos-counts-none", Layout::CountsNone},
        {"dos-counts-one-less", Layout::CountsOneLess}, {"dos-moved-offsets", Layout::MovedOffsets}};
    for (const auto& [name, end] : ends)
        seeds.Add(name, Describe(ending(end), dos));
    // Names beyond ASCII: marked as UTF-8 (a letter and its accent apart, or
    // one), or not, from MS-DOS; in a pax header.
    Member composed {"150201/\xc3\xa9t\xc3\xa9.txt", sized};
    Member decomposed {"150201/e\xcc\x81t\xc3\xa9-2.txt", sized};
    composed.utf8 = decomposed.utf8 = true;
    seeds.Add("dos-utf8-names", Describe(handMade, {composed, decomposed}));
    seeds.Add("dos-utf8-names-by-libarchive", Describe(noBasics, {{"150201/\xc3\xa9t\xc3\xa9.txt", sized}}));
    Member acute {"150201/\xc3\xa9.txt", sized};
    Member tilde {"150201/\xc5\xa9.txt", sized};
    acute.host = tilde.host = 0;
    seeds.Add("dos-names-not-marked", Describe(handMade, {acute, tilde}));
    seeds.Add("package-utf8-names", Describe(plain, {{"./boot/\xc3\xa4.txt", sized},
                                                     {"./apps/const/zolt/\xc3\x84.bin", sized},
                                                     {"./apps/const/zolt/\xc3\xa4.bin", sized}}));
    // A link's mode under the systems unzip takes it from, and in an ASi field.
    for (const int host : {0, 2, 5, 16, 30}) {
        Member link {"150201/link", "", AE_IFLNK, 0777, "x"};
        link.host = host;
        seeds.Add("dos-link-system-" + std::to_string(host), Describe(handMade, {{"150201/img.zip", sized}, link}));
    }
    Member asi {"150201/link", sized};
    asi.asiLink = true;
    seeds.Add("dos-asi-link", Describe(handMade, {asi}));
    // Names that are one through a short name, and an MS-DOS device.
    seeds.Add("dos-short-names", Describe(noBasics, {{"150201/abcdefghij.txt", sized}, {"150201/ABCDEF~1.TXT", sized}}));
    seeds.Add("package-short-names",
              Describe(plain, {{"./apps/const/zolt/mainimage.bin", sized}, {"./apps/const/zolt/MAINIM~1.BIN", sized}}));
    seeds.Add("dos-clock", Describe(noBasics, {{"150201/img.zip", sized}, {"150201/CLOCK$", sized}}));
    // Links and an empty file in the microcode.
    seeds.Add("package-microcode-links", Describe(plain, {{"./apps/const/zolt/main.bin", sized},
                                                          {"./apps/const/zolt/same.bin", "", AE_IFREG, 0644, "x", true},
                                                          {"./apps/const/zolt/current.bin", "", AE_IFLNK, 0777, "x"},
                                                          {"./apps/const/zolt/empty.bin", ""}}));
    std::string raw(1, static_cast<char>(Layout::Raw));
    raw += Archive(true, {{"boot/", "", AE_IFDIR}, {"boot/syslinux/syslinux.cfg", "DEFAULT install\n"}}, plain);
    seeds.Add("raw-zip", raw);
}
