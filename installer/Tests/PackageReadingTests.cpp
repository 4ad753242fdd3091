// The one reading of a package that both tools judge it by: the entry
// rules, and a zip's local headers held against its central directory.
#include "TestSupport.h"

#include "PackageEntryRules.h"
#include "PackageFile.h"
#include "PackageReader.h"
#include "ZipHeaders.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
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
        PackageEntryRules rules;
        std::string refusal;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const Header& h = c.entries[i];
            std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
            archive_entry_copy_pathname(entry.get(), h.path.c_str());
            archive_entry_set_filetype(entry.get(), h.type);
            archive_entry_set_size(entry.get(), h.size);
            if (h.hardlink != nullptr) {
                archive_entry_copy_hardlink(entry.get(), h.hardlink);
            }
            refusal = rules.Refusal(entry.get());
            if (i + 1 < c.entries.size()) {
                ASSERT_EQ(refusal, "") << c.what << ": entry " << i;
            }
        }
        EXPECT_EQ(refusal, c.refusal) << c.what;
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
        {"cut before its end record", libarchiveZip, std::string::npos, end, ZipHeaders::NoDirectory},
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
        EXPECT_EQ(CheckZipHeaders(file), c.verdict) << c.what;
        // The reader refuses the file before it hands out any entry.
        PackageReader reader(file, true);
        archive_entry* entry = nullptr;
        EXPECT_EQ(reader.NextHeader(&entry) == ARCHIVE_OK, c.verdict == ZipHeaders::Agree) << c.what;
    }
}

} // namespace PackageReadingTestsCases
} // namespace
