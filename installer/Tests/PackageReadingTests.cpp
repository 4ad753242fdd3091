// The one reading of a package that both tools judge it by: the entry
// rules, and a zip's local headers held against its central directory.
#include "TestSupport.h"

#include "PackageContents.h"
#include "PackageEntryRules.h"
#include "PackageExtraction.h"
#include "PackageFile.h"
#include "PackageReader.h"
#include "ZipHeaders.h"

#include "QrvTest/CheckedTree.h"
#include "QrvTest/FatImage.h"
#include "QrvTest/RawZip.h"
#include "QrvTest/RunProgram.h"
#include "QrvTest/WrittenTree.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <sys/resource.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PackageReadingTestsCases {

using namespace Qrv::Tavrolix::InstallerLib;
using namespace InstallerTest;

struct Header {
    std::string path;
    mode_t type = AE_IFREG;
    la_int64_t size = 1;
    const char* hardlink = nullptr;
};

// The words the last of the entries is refused with, by rules set up by
// `setUp`; an earlier refusal fails the test.
std::string LastRefusal(const char* what, const std::vector<Header>& entries,
                        const std::function<void(PackageEntryRules&)>& setUp = {})
{
    PackageEntryRules rules;
    if (setUp) {
        setUp(rules);
    }
    std::string refusal;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Header& h = entries[i];
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_copy_pathname(entry.get(), h.path.c_str());
        archive_entry_set_filetype(entry.get(), h.type);
        archive_entry_set_size(entry.get(), h.size);
        if (h.hardlink != nullptr) {
            archive_entry_copy_hardlink(entry.get(), h.hardlink);
        }
        refusal = rules.Refusal(entry.get());
        if (i + 1 < entries.size()) {
            EXPECT_EQ(refusal, "") << what << ": entry " << i;
        }
    }
    return refusal;
}

// Each case: the entries in archive order, and the words the last one is
// refused with (empty: every entry keeps the rules).
TEST(PackageEntryRules, OneRuleForNamesAndLinks)
{
    const struct {
        const char* what;
        std::vector<Header> entries;
        std::string refusal;
    } cases[] = {
        {"a package", {{"./", AE_IFDIR, 0}, {"./Install.sh"}, {"./apps/", AE_IFDIR, 0}, {"./apps/a"}}, ""},
        {"a folder given twice", {{"./apps/", AE_IFDIR, 0}, {"apps", AE_IFDIR, 0}}, ""},
        {"a file twice, with and without \"./\"", {{"./Install.sh"}, {"Install.sh"}},
         "holds the entry Install.sh twice: it is ambiguous"},
        {"a file twice, \"a/./b\" and \"a//b\"", {{"a/./b"}, {"a//b"}}, "holds the entry a/b twice: it is ambiguous"},
        {"a folder and a file of one name", {{"apps/", AE_IFDIR, 0}, {"apps"}}, "holds the entry apps twice: it is ambiguous"},
        {"a file that is a folder of an earlier entry", {{"apps/a"}, {"apps"}},
         "holds apps both as a folder and as a file or link: it is ambiguous"},
        {"an entry below a file", {{"apps"}, {"apps/a"}},
         "holds apps both as a folder and as a file or link: it is ambiguous"},
        {"an entry below a symbolic link", {{"apps", AE_IFLNK, 0}, {"apps/a"}},
         "holds apps both as a folder and as a file or link: it is ambiguous"},
        {"\"..\" in a name", {{"apps/../../evil"}}, "holds the entry apps/../../evil, which leads out of its folder"},
        {"an absolute name", {{"/etc/passwd"}}, "holds the entry /etc/passwd, which leads out of its folder"},
        {"a device", {{"dev/null", AE_IFCHR, 0}}, "holds the entry dev/null, which is neither a file, a folder nor a link"},
        {"a pipe", {{"fifo", AE_IFIFO, 0}}, "holds the entry fifo, which is neither a file, a folder nor a link"},
        {"a file without a name", {{"./"}}, "holds an entry without a name"},
        {"a name component too long", {{"a/" + std::string(256, 'n')}},
         "holds the entry a/" + std::string(256, 'n') + ", whose name is too long"},
        {"a hard link to an earlier file", {{"a"}, {"b", AE_IFREG, 0, "./a"}}, ""},
        {"a hard link to no earlier file", {{"b", AE_IFREG, 0, "a"}},
         "holds the link b to a, which is no earlier file of the package"},
        {"a hard link to a folder", {{"d/", AE_IFDIR, 0}, {"b", AE_IFREG, 0, "d"}},
         "holds the link b to d, which is no earlier file of the package"},
        {"a hard link out of the folder", {{"a"}, {"b", AE_IFREG, 0, "../a"}},
         "holds the link b to ../a, which is no earlier file of the package"},
        {"a hard link with data", {{"a"}, {"b", AE_IFREG, 5, "a"}}, "holds the link b, which carries data"},
        {"a symbolic link with data", {{"s", AE_IFLNK, 5}}, "holds the link s, which carries data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastRefusal(c.what, c.entries), c.refusal) << c.what;
    }
}

// What goes onto FAT (every entry of a zip; a Linux package's microcode)
// keeps the names FAT holds, each one name there; what goes onto the
// server's own ext4 keeps the rule above. Where a FAT file system can be
// made, each case's files are put on one too: it holds every file of an
// accepted case under its own name, and not those of a refused one (where
// the case says mtools shows it: it keeps a trailing dot, and drops a
// trailing space, where the kernel's FAT drops the one and refuses the
// other; it holds a device's name, which the DOS system opens as the
// device; it gives a long name a short one that no other has; and links are
// not put).
TEST(PackageEntryRules, NamesGoingOntoFatAreOneThereOrRefused)
{
    const std::string zolt = "./apps/const/zolt/";
    const std::string ambiguous = ", which are one name on a FAT file system: it is ambiguous";
    const struct {
        const char* what;
        std::string onFat; // the folder whose entries go onto FAT ("": all)
        std::vector<Header> entries;
        std::string refusal;
        bool fatShows = true;
    } cases[] = {
        {"a DOS package", "", {{"150201/", AE_IFDIR, 0}, {"150201/img.zip"}, {"150201/SCRIPTS/REINSTAL.BAT"}}, ""},
        {"two names in two cases", "", {{"150201/prog.exe"}, {"150201/PROG.EXE"}},
         "holds 150201/prog.exe and 150201/PROG.EXE" + ambiguous},
        // The kernel's FAT drops the dot, mtools keeps it.
        {"a trailing dot", "", {{"a.bin"}, {"a.bin."}}, "holds a.bin and a.bin." + ambiguous, false},
        {"a folder given twice in two cases", "", {{"Dir/", AE_IFDIR, 0}, {"dir/", AE_IFDIR, 0}, {"dir/x"}}, ""},
        {"a file and a folder in two cases", "", {{"Apps"}, {"apps/x"}}, "holds Apps and apps" + ambiguous},
        {"a folder and a file in two cases", "", {{"apps/x"}, {"APPS"}}, "holds apps and APPS" + ambiguous},
        {"letters beyond ASCII", "", {{"\xc3\x84.bin"}, {"\xc3\xa4.bin"}},
         "holds \xc3\x84.bin and \xc3\xa4.bin" + ambiguous},
        {"a colon", "", {{"cam:1.bin"}}, "holds the entry cam:1.bin, whose name a FAT file system cannot hold"},
        {"a question mark in a folder", "", {{"a?/b"}}, "holds the entry a?/b, whose name a FAT file system cannot hold"},
        {"a backslash", "", {{"a\\b"}}, "holds the entry a\\b, whose name a FAT file system cannot hold"},
        {"a control character", "", {{"a\tb"}}, "holds the entry a\tb, whose name a FAT file system cannot hold"},
        {"a trailing space", "", {{"a "}}, "holds the entry a , whose name a FAT file system cannot hold", false},
        {"dots only", "", {{"..."}}, "holds the entry ..., whose name a FAT file system cannot hold"},
        {"an MS-DOS device", "", {{"150201/Con"}}, "holds the entry 150201/Con, whose name a FAT file system cannot hold"},
        {"an MS-DOS device with an extension", "", {{"lpt1.bin"}},
         "holds the entry lpt1.bin, whose name a FAT file system cannot hold", false},
        // mtools holds these; the DOS system opens the device instead.
        {"the MS-DOS clock", "", {{"150201/CLOCK$"}}, "holds the entry 150201/CLOCK$, whose name a FAT file system cannot hold",
         false},
        {"the MS-DOS clock with an extension", "", {{"clock$.txt"}},
         "holds the entry clock$.txt, whose name a FAT file system cannot hold", false},
        {"the device of MS-DOS's memory manager", "", {{"EMMXXXX0"}},
         "holds the entry EMMXXXX0, whose name a FAT file system cannot hold", false},
        {"COM0", "", {{"com0.bin"}}, "holds the entry com0.bin, whose name a FAT file system cannot hold", false},
        {"a name beginning like a device", "", {{"CONFIG.SYS"}, {"COM10"}, {"console.log"}, {"CLOCK"}, {"CLOCK$$"}}, ""},
        // FAT gives a long name a short one of its first characters and a
        // numeric tail: a name written as that short name is the same file
        // to FAT (mtools refuses the second; the kernel opens the first).
        {"a name written as another's short name", "", {{"150201/abcdefghij.txt"}, {"150201/ABCDEF~1.TXT"}},
         "holds 150201/abcdefghij.txt and 150201/ABCDEF~1.TXT" + ambiguous},
        // FAT gives the long name the next tail here; which tail a FAT
        // driver takes is its own (the kernel's, past nine, is random).
        {"the short name first", "", {{"ABCDEF~1.TXT"}, {"abcdefghij.txt"}}, "holds ABCDEF~1.TXT and abcdefghij.txt" + ambiguous,
         false},
        {"a short name in lower case, another tail", "", {{"Read Me.txt"}, {"readme~4.txt"}},
         "holds Read Me.txt and readme~4.txt" + ambiguous, false},
        {"a folder written as another's short name", "", {{"longfoldername/a"}, {"LONGFO~1/b"}},
         "holds longfoldername and LONGFO~1" + ambiguous},
        {"a short name of the kernel's hashed form", "", {{"abcdefghij.txt"}, {"AB12CD~3.TXT"}},
         "holds abcdefghij.txt and AB12CD~3.TXT" + ambiguous, false},
        {"short names that are no other's", "",
         {{"abcdefghij.txt"}, {"ABCDEF~1.BIN"}, {"ABCDEX~1.TXT"}, {"x/ABCDEF~1.TXT"}, {"SHORT.TXT"}, {"README~.TXT"}}, ""},
        {"microcode written as another's short name", zolt, {{zolt + "fpga/mainimage.bin"}, {zolt + "fpga/MAINIM~1.BIN"}},
         "holds apps/const/zolt/fpga/mainimage.bin and apps/const/zolt/fpga/MAINIM~1.BIN" + ambiguous},
        {"not UTF-8", "", {{"a\xff"}}, "holds the entry a\xff, whose name a FAT file system cannot hold", false},
        {"a symbolic link", "", {{"link", AE_IFLNK, 0}}, "holds the link link, which a FAT file system cannot hold", false},
        {"microcode", zolt, {{zolt + "fpga/main.bin"}, {zolt + "dsp.bin"}, {"./apps/code/server"}}, ""},
        {"microcode in two cases", zolt, {{zolt + "A.bin"}, {zolt + "a.bin"}},
         "holds apps/const/zolt/A.bin and apps/const/zolt/a.bin" + ambiguous},
        {"microcode folders in two cases", zolt, {{zolt + "FPGA/main.bin"}, {zolt + "fpga/MAIN.BIN"}},
         "holds apps/const/zolt/FPGA/main.bin and apps/const/zolt/fpga/MAIN.BIN" + ambiguous},
        {"a microcode name with a colon", zolt, {{zolt + "cam:1.bin"}},
         "holds the entry apps/const/zolt/cam:1.bin, whose name a FAT file system cannot hold"},
        // What does not go onto the key keeps the server's own rules.
        {"two cases beside the microcode", zolt, {{"./apps/code/A.bin"}, {"./apps/code/a.bin"}, {"./apps/code/cam:1.bin"}}, ""},
        // The key's FAT holds no link: the extraction would leave it out.
        {"a symbolic link among the microcode", zolt, {{zolt + "a.bin"}, {zolt + "b.bin", AE_IFLNK, 0}},
         "holds the link apps/const/zolt/b.bin, which a FAT file system cannot hold", false},
        {"a hard link among the microcode", zolt, {{zolt + "a.bin"}, {zolt + "c.bin", AE_IFREG, 0, "./apps/const/zolt/a.bin"}},
         "holds the link apps/const/zolt/c.bin, which a FAT file system cannot hold", false},
        {"links beside the microcode", zolt,
         {{zolt + "a.bin"}, {"./apps/current", AE_IFLNK, 0}, {"./apps/a.bin", AE_IFREG, 0, "./apps/const/zolt/a.bin"}}, ""},
        {"short names beside the microcode", zolt, {{"./apps/code/abcdefghij.txt"}, {"./apps/code/ABCDEF~1.TXT"}}, ""},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        EXPECT_EQ(LastRefusal(c.what, c.entries, [&](PackageEntryRules& rules) { rules.OnFat(c.onFat); }), c.refusal)
            << c.what;
        QrvTest::FatImage fat(tmp / "fat.img", tmp / "scratch");
        if (!fat.Made() || !c.fatShows) {
            continue;
        }
        // Each file as it lands on FAT: its name below the folder, and a
        // size of its own.
        std::map<std::string, uint64_t> put;
        bool refused = false;
        for (const Header& h : c.entries) {
            const std::string name = PackageEntryName(h.path.c_str());
            if (h.type != AE_IFREG || (!c.onFat.empty() && !IsEntryBelow(name.c_str(), c.onFat))) {
                continue;
            }
            const std::string below = c.onFat.empty() ? name : name.substr(PackageEntryName(c.onFat.c_str()).size() + 1);
            const std::string content(put.size() + 1, 'x');
            refused = !fat.Put(below, content) || refused;
            put[below] = content.size();
        }
        const std::map<std::string, uint64_t> held = fat.Files();
        EXPECT_EQ(c.refusal.empty(), !refused && held == put) << c.what << ": FAT holds " << held.size() << " of "
                                                              << put.size() << " files";
    }
}

// A zip whose directory claims more than the file holds, or more than its
// count of entries can take, read entry by entry: refused without reading
// more than an entry's worth at a time (a sparse file of a few blocks on
// disk claiming gigabytes).
TEST(ZipHeaders, AClaimedDirectoryIsReadEntryByEntry)
{
    TempDir tmp;
    const uint64_t gib = 1ull << 30;
    const struct {
        const char* what;
        uint64_t at; // where the end records start: a hole before them
        std::string end;
    } cases[] = {
        {"3 GiB claimed by the end record", 3 * gib,
         QrvTest::ZipEndRecord(0xfffe, static_cast<uint32_t>(3 * gib - 100), 100)},
        {"5 GiB claimed by a zip64 end record", 5 * gib, QrvTest::Zip64EndRecords(5 * gib, 1u << 20, 5 * gib - 100, 100)},
        {"5 GiB that one entry cannot take", 5 * gib, QrvTest::Zip64EndRecords(5 * gib, 1, 5 * gib - 100, 100)},
    };
    for (const auto& c : cases) {
        const std::string path = tmp / "claim.zip";
        MakeImage(path, static_cast<long long>(c.at));
        {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out << c.end;
        }
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const PackageFile file(path);
        EXPECT_EQ(CheckZipHeaders(file).verdict, ZipHeaders::NoDirectory) << c.what;
        PackageReader reader(file, true);
        archive_entry* entry = nullptr;
        EXPECT_EQ(reader.NextHeader(&entry), ARCHIVE_FATAL) << c.what;
        EXPECT_EQ(reader.DamageText(), "is damaged: it cannot be read to its end") << c.what;
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10) << c.what << ": kilobytes more at most";
    }
}

// What libarchive and unzip make of a zip differently, or cannot read:
// refused, each with the entry it is about.
TEST(ZipHeaders, AZipReadsAsOneArchiveToEveryReader)
{
    using QrvTest::RawZipEntry;
    const RawZipEntry a {"150201/a.txt", "some text\n"};
    const RawZipEntry b {"150201/b.txt", "more text\n"};
    // The second entry's local header and data inside the first's data.
    const auto nested = [&] {
        const std::string inner = QrvTest::ZipLocalHeader(b) + b.data;
        RawZipEntry outer = a;
        outer.data = "AAAA" + inner + "BBBB";
        const std::string body = QrvTest::ZipLocalHeader(outer) + outer.data;
        const std::string directory = QrvTest::ZipDirectoryRecord(outer, 0) +
                                      QrvTest::ZipDirectoryRecord(b, static_cast<uint32_t>(30 + outer.name.size() + 4));
        return body + directory + QrvTest::ZipEndRecord(2, static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(body.size()));
    };
    const auto namedTwice = [&] {
        const std::string body = QrvTest::ZipLocalHeader(a) + a.data;
        const std::string directory = QrvTest::ZipDirectoryRecord(a, 0) + QrvTest::ZipDirectoryRecord(a, 0);
        return body + directory + QrvTest::ZipEndRecord(2, static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(body.size()));
    };
    const auto with = [](RawZipEntry e, const std::function<void(RawZipEntry&)>& change) {
        change(e);
        return e;
    };
    const auto gapBeforeTheEnd = [&] {
        std::string zip = QrvTest::RawZip({a});
        return zip.insert(zip.size() - 22, 10, '\0');
    };
    // The entries laid out with `between` after the first one's data and
    // `before` ahead of everything, each offset moved by what lies before
    // it, and an end record counting `count` of them (-1: all).
    const auto laidOut = [&](const std::string& before, const std::string& between, int count = -1,
                             bool countTheDirectory = true) {
        std::string body = before;
        std::string directory;
        for (const RawZipEntry* e : {&a, &b}) {
            directory += QrvTest::ZipDirectoryRecord(*e, static_cast<uint32_t>(body.size()));
            body += QrvTest::ZipLocalHeader(*e) + e->data + (e == &a ? between : "");
        }
        const auto counted = static_cast<uint32_t>(count < 0 ? 2 : count);
        return body + directory +
               (countTheDirectory ? QrvTest::ZipEndRecord(counted, static_cast<uint32_t>(directory.size()),
                                                          static_cast<uint32_t>(body.size()))
                                  : QrvTest::ZipEndRecord(0, 0, static_cast<uint32_t>(body.size() + directory.size())));
    };
    // A zip whose end record claims `claimed` bytes of comment and is
    // followed by `comment`.
    const auto commented = [&](const std::string& comment, size_t claimed) {
        std::string zip = QrvTest::RawZip({a}, comment);
        zip[zip.size() - comment.size() - 2] = static_cast<char>(claimed & 0xff);
        zip[zip.size() - comment.size() - 1] = static_cast<char>(claimed >> 8);
        return zip;
    };
    // The overlap case, with an end record that claims 5 bytes of comment
    // none of which follow: unzip takes it whatever it claims.
    const std::string overlapping = [&] {
        std::string zip = nested();
        zip[zip.size() - 2] = 5;
        return zip;
    }();
    const std::string utf8Name = "150201/\xc3\xa9t\xc3\xa9.txt";
    const std::string decomposed = "150201/e\xcc\x81t\xc3\xa9.txt";
    const std::string link = "/etc/hostname";
    const std::string asiLink = [&] {
        // CRC-32, mode, size, user, group, then the target.
        std::string data(14, '\0');
        const uint16_t mode = 0120777;
        data[4] = static_cast<char>(mode & 0xff);
        data[5] = static_cast<char>(mode >> 8);
        return QrvTest::ZipExtraField(0x756e, data + link);
    }();
    const struct {
        const char* what;
        std::string zip;
        ZipHeaders verdict;
        std::string entry;
    } cases[] = {
        {"two entries", QrvTest::RawZip({a, b}), ZipHeaders::Agree, ""},
        {"a folder by its name and its attributes",
         QrvTest::RawZip({with({"150201/", ""}, [](RawZipEntry& e) { e.attributes = QrvTest::kRawZipFolder; }), a}),
         ZipHeaders::Agree, ""},
        {"a folder by its name only, as a Java archiver writes it",
         QrvTest::RawZip({with({"150201/", ""}, [](RawZipEntry& e) { e.host = 0; e.attributes = 0; }), a}),
         ZipHeaders::Agree, ""},
        {"an entry inside another's data", nested(), ZipHeaders::Overlap, ""},
        {"one local header named twice", namedTwice(), ZipHeaders::Overlap, ""},
        {"a folder by its Unix attributes that carries data",
         QrvTest::RawZip({a, with({"150201/dir", "data\n"}, [](RawZipEntry& e) { e.attributes = QrvTest::kRawZipFolder; })}),
         ZipHeaders::FolderByAttributes, "150201/dir"},
        {"an empty folder by its MS-DOS attributes only",
         QrvTest::RawZip({with({"150201/dir", ""}, [](RawZipEntry& e) { e.host = 0; e.attributes = 0x10; })}),
         ZipHeaders::FolderByAttributes, "150201/dir"},
        {"a folder by its name that carries data", QrvTest::RawZip({{"150201/dir/", "data\n"}}), ZipHeaders::FolderWithData,
         "150201/dir/"},
        {"a NUL byte in a name", QrvTest::RawZip({{std::string("150201/a\0b/", 11), ""}}), ZipHeaders::NulInName, "150201/a"},
        {"an encrypted entry", QrvTest::RawZip({a, with(b, [](RawZipEntry& e) { e.flags = 1; })}), ZipHeaders::Encrypted,
         "150201/b.txt"},
        {"a method unzip does not read", QrvTest::RawZip({with(a, [](RawZipEntry& e) { e.method = 14; })}),
         ZipHeaders::Unsupported, "150201/a.txt"},
        {"a newer version needed", QrvTest::RawZip({with(a, [](RawZipEntry& e) { e.versionNeeded = 63; })}),
         ZipHeaders::Unsupported, "150201/a.txt"},
        {"bytes between the directory and its end record", gapBeforeTheEnd(), ZipHeaders::NoDirectory, ""},
        // unzip warns and libarchive moves every offset by them.
        {"bytes before the archive, the offsets not moved by them", "JUNK" + QrvTest::RawZip({a}), ZipHeaders::NoDirectory, ""},
        {"bytes before the archive, the offsets moved by them", laidOut("JUNK", ""), ZipHeaders::Unaccounted, ""},
        {"bytes between two entries", laidOut("", "GAP"), ZipHeaders::Unaccounted, ""},
        // unzip: "start of central directory not found".
        {"an end record counting no entries after the directory", laidOut("", "", 0, false), ZipHeaders::Unaccounted, ""},
        {"an end record counting one of two entries", laidOut("", "", 1), ZipHeaders::Count, ""},
        {"a comment", QrvTest::RawZip({a}, "made for the server"), ZipHeaders::Agree, ""},
        // The readers take the zip of the comment, the check the outer one.
        {"another zip's end record in the comment", QrvTest::RawZip({a}, overlapping), ZipHeaders::EndRecord, ""},
        {"another whole zip in the comment", QrvTest::RawZip({a}, QrvTest::RawZip({b})), ZipHeaders::EndRecord, ""},
        {"an end signature closing the comment", QrvTest::RawZip({a}, "PK\x05\x06"), ZipHeaders::EndRecord, ""},
        {"a comment shorter than claimed", commented("made", 10), ZipHeaders::EndRecord, ""},
        {"bytes after the comment", commented("made for the server", 4), ZipHeaders::EndRecord, ""},
        {"a name beyond ASCII marked as UTF-8", QrvTest::RawZip({with({utf8Name, "x"}, [](RawZipEntry& e) { e.flags = 0x800; })}),
         ZipHeaders::Agree, ""},
        // unzip writes the bytes, libarchive a letter and its accent as one.
        {"a decomposed letter marked as UTF-8",
         QrvTest::RawZip({with({decomposed, "x"}, [](RawZipEntry& e) { e.flags = 0x800; })}), ZipHeaders::Agree, ""},
        // unzip reads an MS-DOS name in its code page: two names may become one.
        {"a name beyond ASCII from MS-DOS, not marked as UTF-8",
         QrvTest::RawZip({with({utf8Name, "x"}, [](RawZipEntry& e) { e.host = 0; e.attributes = 0; })}),
         ZipHeaders::NameNotUtf8, utf8Name},
        {"a name beyond ASCII from Unix, not marked as UTF-8", QrvTest::RawZip({{utf8Name, "x"}}), ZipHeaders::NameNotUtf8,
         utf8Name},
        // unzip drops them.
        {"a DEL in a name", QrvTest::RawZip({{"150201/RE\x7fINSTAL.BAT", "x"}}), ZipHeaders::NameRewritten,
         "150201/RE\x7fINSTAL.BAT"},
        {"a tab in a name", QrvTest::RawZip({{"150201/a\tb", "x"}}), ZipHeaders::NameRewritten, "150201/a\tb"},
        {"a version number after a semicolon", QrvTest::RawZip({{"150201/a.txt;1", "x"}}), ZipHeaders::NameRewritten,
         "150201/a.txt;1"},
        {"a semicolon closing a name", QrvTest::RawZip({{"150201/a;", "x"}}), ZipHeaders::NameRewritten, "150201/a;"},
        {"a file named \".\"", QrvTest::RawZip({{"150201/d/.", "x"}}), ZipHeaders::NameRewritten, "150201/d/."},
        {"semicolons and dots unzip keeps",
         QrvTest::RawZip({{"150201/dir;2/e.txt", "x"}, {"150201/b;x1", "y"}, {"150201/c;1/", ""}, {"./150201/./f//g", "z"},
                          {"150201/h/./", ""}, {"150201/.i", "w"}}),
         ZipHeaders::Agree, ""},
        {"a second name in a Unicode path field",
         QrvTest::RawZip({with(a, [](RawZipEntry& e) {
             e.extra = QrvTest::ZipExtraField(0x7075, std::string("\x01\0\0\0\0", 5) + "150201/other.txt");
         })}),
         ZipHeaders::SecondName, "150201/a.txt"},
        // unzip makes a link of a link's mode under Atari; libarchive a file.
        {"a link's mode under Atari",
         QrvTest::RawZip({with({"150201/link", link}, [](RawZipEntry& e) { e.host = 5; e.attributes = 0120777u << 16; })}),
         ZipHeaders::Link, "150201/link"},
        // unzip reads the mode of that field when the attributes give none.
        {"a link's mode in the ASi field",
         QrvTest::RawZip({with({"150201/link", link}, [&](RawZipEntry& e) { e.attributes = 0; e.extra = asiLink; })}),
         ZipHeaders::Link, "150201/link"},
    };
    TempDir tmp;
    const bool unzip = std::system("command -v unzip >/dev/null 2>&1") == 0;
    for (const auto& c : cases) {
        const std::string path = tmp / "case.zip";
        WriteFile(path, c.zip);
        const PackageFile file(path);
        const ZipCheck check = CheckZipHeaders(file);
        EXPECT_EQ(check.verdict, c.verdict) << c.what;
        EXPECT_EQ(check.entry, c.entry) << c.what;
        if (c.verdict != ZipHeaders::Agree) {
            // Refused whole before any entry is handed out.
            PackageReader reader(file, true);
            archive_entry* entry = nullptr;
            EXPECT_EQ(reader.NextHeader(&entry), ARCHIVE_FATAL) << c.what;
            continue;
        }
        // What the check accepts, unzip reads whole, and writes as the files
        // the check counted: their names as the archive holds them, their
        // kinds and contents.
        const auto counted = QrvTest::CheckedTree(path, true);
        ASSERT_TRUE(counted.has_value()) << c.what;
        if (unzip) {
            EXPECT_EQ(QrvTest::RunProgram({"unzip", "-tqq", path}), 0) << c.what;
            const std::string out = tmp / "unzipped";
            EXPECT_EQ(QrvTest::RunProgram({"unzip", "-o", "-qq", path, "-d", out}), 0) << c.what;
            const auto written = QrvTest::WrittenTree(out);
            EXPECT_EQ(written, *counted) << c.what << ": unzip wrote " << QrvTest::ShowTree(written) << "the check counted "
                                         << QrvTest::ShowTree(*counted);
            std::filesystem::remove_all(out);
        }
    }
}

// A link's mode makes an entry a link to unzip under some of the systems
// that make zips, and to libarchive under Unix: to the check, under every
// one, and an entry it takes for a file is one to unzip too.
TEST(ZipHeaders, ALinksModeIsALinkUnderEverySystem)
{
    TempDir tmp;
    const bool unzip = std::system("command -v unzip >/dev/null 2>&1") == 0;
    for (unsigned host = 0; host < 256; ++host) {
        for (const uint32_t mode : {0120777u, 0100644u}) {
            QrvTest::RawZipEntry entry {"150201/link", "/etc/hostname"};
            entry.host = static_cast<uint8_t>(host);
            entry.attributes = mode << 16;
            const std::string path = tmp / "link.zip";
            WriteFile(path, QrvTest::RawZip({entry}));
            const PackageFile file(path);
            const bool link = mode == 0120777u;
            EXPECT_EQ(CheckZipHeaders(file).verdict, link ? ZipHeaders::Link : ZipHeaders::Agree) << "system " << host;
            if (link || !unzip) {
                continue;
            }
            const std::string out = tmp / "unzipped";
            EXPECT_EQ(QrvTest::RunProgram({"unzip", "-o", "-qq", path, "-d", out}), 0) << "system " << host;
            EXPECT_EQ(QrvTest::WrittenTree(out), QrvTest::CheckedTree(path, true)) << "system " << host;
            std::filesystem::remove_all(out);
        }
    }
}
// The program's locale for the time of a scope.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        EXPECT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previous_;
};

// A name beyond ASCII (UTF-8, as a zip marks it and a pax header holds it)
// is judged as the archive holds it, with the same verdict and words in
// every locale of the program, and a file of it is written under those
// bytes. In the C locale libarchive gives no name for it at all.
TEST(PackageReader, ANameIsJudgedAsItsArchiveHoldsItInEveryLocale)
{
    TempDir tmp;
    const std::string manifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})";
    const std::string upper = "\xc3\x84.bin";
    const std::string lower = "\xc3\xa4.bin";
    const std::string ambiguous = ", which are one name on a FAT file system: it is ambiguous.";
    const struct {
        const char* what;
        bool zip;
        std::vector<Entry> entries;
        std::string problem; // after "The package <path>"
        std::string microcode; // a microcode file written, by its name below the folder
    } cases[] = {
        {"a DOS package", true, {{"150201/", "", "", -1}, {"150201/" + lower, "x", "", -1}}, "", ""},
        {"two cases in a DOS package", true, {{"150201/" + upper, "x", "", -1}, {"150201/" + lower, "y", "", -1}},
         " holds 150201/" + upper + " and 150201/" + lower + ambiguous, ""},
        {"a Linux package", false,
         {{"./Version.json", manifest, "", -1}, {"./Install.sh", "#!/bin/sh\n", "", -1}, {"./boot/" + lower, "x", "", -1},
          {"./apps/const/zolt/" + lower, "microcode", "", -1}},
         "", lower},
        {"two cases in the microcode", false,
         {{"./Version.json", manifest, "", -1}, {"./Install.sh", "#!/bin/sh\n", "", -1},
          {"./apps/const/zolt/" + upper, "x", "", -1}, {"./apps/const/zolt/" + lower, "y", "", -1}},
         " holds apps/const/zolt/" + upper + " and apps/const/zolt/" + lower + ambiguous, ""},
    };
    for (const auto& c : cases) {
        const std::string path = tmp / (c.zip ? "150201.zip" : "Tavrolix_15.02.01.4567.tar.gz");
        {
            // libarchive writes a name beyond ASCII as UTF-8 from a UTF-8 locale.
            const ScopedLocale utf8("C.UTF-8");
            MakeArchive(path, c.zip, c.entries);
        }
        for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
            const ScopedLocale in(locale);
            const PackageContents contents = ReadPackageContents(path);
            EXPECT_EQ(contents.problem, c.problem.empty() ? "" : "The package " + path + c.problem) << c.what << ", " << locale;
            if (c.microcode.empty()) {
                continue;
            }
            const std::string folder = tmp / "zolt";
            PackageReader reader(path, false);
            ExtractionOptions options;
            options.destination = folder;
            options.select = [](const std::string& name, archive_entry*) -> std::optional<std::string> {
                if (!IsEntryBelow(name.c_str(), MicrocodePrefix)) {
                    return std::nullopt;
                }
                return name.substr(PackageEntryName(MicrocodePrefix).size() + 1);
            };
            EXPECT_TRUE(ExtractPackage(reader, options).done) << c.what << ", " << locale;
            EXPECT_EQ(QrvTest::WrittenTree(folder), (std::map<std::string, std::string> {{c.microcode, "file: microcode"}}))
                << c.what << ", " << locale;
            std::filesystem::remove_all(folder);
        }
    }
}

// One flipped byte (or cut) of a zip at the place each case names.
TEST(ZipHeaders, EveryLocalHeaderAgreesWithItsDirectoryEntry)
{
    TempDir tmp;
    const std::string libarchiveZip = tmp / "libarchive.zip";
    // libarchive writes a data descriptor after each entry's data.
    MakeArchive(libarchiveZip, true, {{"150201/SCRIPTS/REINSTAL.BAT", "rem\r\n", "", -1}, {"150201/img.bin", "image", "", -1}});
    const std::string plainZip = tmp / "plain.zip";
    // The zip program writes the values in the local header instead.
    const bool zipProgram = std::system("command -v zip >/dev/null 2>&1") == 0;
    if (zipProgram) {
        tmp.Write("tree/a.txt", "some text that is stored\n");
        tmp.Write("tree/b.txt", "more text\n");
        const std::string command = "cd '" + tmp.Path() + "/tree' && zip -q -0 -X '" + plainZip + "' a.txt b.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string good = ReadFile(libarchiveZip);
    const size_t localName = 30;
    const size_t secondLocal = good.find("PK\x03\x04", 4);
    ASSERT_NE(secondLocal, std::string::npos);
    const size_t descriptor = good.find("PK\x07\x08");
    ASSERT_NE(descriptor, std::string::npos);
    const size_t end = good.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    const struct {
        const char* what;
        std::string file;
        size_t at; // the byte flipped; npos: none
        size_t cut; // the file's length kept; npos: all
        ZipHeaders verdict;
    } cases[] = {
        {"whole, with data descriptors", libarchiveZip, std::string::npos, std::string::npos, ZipHeaders::Agree},
        {"a letter of a local name", libarchiveZip, localName + 2, std::string::npos, ZipHeaders::Disagree},
        {"a letter of the second local name", libarchiveZip, secondLocal + localName + 9, std::string::npos,
         ZipHeaders::Disagree},
        {"a local compression method", libarchiveZip, 8, std::string::npos, ZipHeaders::Disagree},
        {"a local size that the header gives", libarchiveZip, 22, std::string::npos, ZipHeaders::Disagree},
        {"a data descriptor's CRC-32", libarchiveZip, descriptor + 5, std::string::npos, ZipHeaders::Disagree},
        // Past the end of the file.
        {"the directory's offset", libarchiveZip, end + 19, std::string::npos, ZipHeaders::NoDirectory},
        {"cut before its end record", libarchiveZip, std::string::npos, end, ZipHeaders::NoEndRecord},
        {"whole, without data descriptors", plainZip, std::string::npos, std::string::npos, ZipHeaders::Agree},
        {"a local CRC-32", plainZip, 15, std::string::npos, ZipHeaders::Disagree},
    };
    for (const auto& c : cases) {
        if (c.file == plainZip && !zipProgram) {
            continue;
        }
        std::string bytes = ReadFile(c.file);
        if (c.at != std::string::npos) {
            bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x01);
        }
        if (c.cut != std::string::npos) {
            bytes.resize(c.cut);
        }
        const std::string path = tmp / "case.zip";
        WriteFile(path, bytes);
        const PackageFile file(path);
        EXPECT_EQ(CheckZipHeaders(file).verdict, c.verdict) << c.what;
        // The reader refuses the file before it hands out any entry.
        PackageReader reader(file, true);
        archive_entry* entry = nullptr;
        EXPECT_EQ(reader.NextHeader(&entry) == ARCHIVE_OK, c.verdict == ZipHeaders::Agree) << c.what;
    }
}

} // namespace PackageReadingTestsCases
} // namespace
