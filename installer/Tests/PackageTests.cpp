#include "TestSupport.h"

#include "ExtractionJournal.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerLib/PackageVersion.h"
#include "PackageContents.h"
#include "PackageExtraction.h"
#include "PackageFile.h"
#include "PackageReader.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"

#include <gtest/gtest.h>

#include <QrvTest/KilledExtraction.h>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PackageTestsCases {

using namespace Qrv::Tavrolix::InstallerLib;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using namespace InstallerTest;

namespace {

// A name of 244 bytes: one a file system takes, too long to carry more.
const std::string kLongName = std::string(240, 'n') + ".ini";

PackageVersion Full(const char* name, const char* text)
{
    PackageVersion v;
    v.SetName(name);
    v.ParseFullVersion(text);
    return v;
}

} // namespace

TEST(PackageVersion, ParsesFullVersionTexts)
{
    struct Case {
        const char* text;
        const char* version;
        const char* revision;
    };
    const Case cases[] = {
        {"15.02.01.4567", "15.02.01", "4567"},
        {"15.02.01", "15.02.01", ""},
        {"15.02.1", "15.02.00", ""},
        {"01.00.00.0", "01.00.00", ""},
        {"1.2.3.4", "1..00.00", ""},
        {"15.02.01.0042", "15.02.01", "42"},
        {"ab.cd.ef.-5", "ab.cd.ef", "-5"},
        {"", "00.00.00", ""},
    };
    for (const auto& c : cases) {
        PackageVersion v;
        v.ParseFullVersion(c.text);
        EXPECT_STREQ(v.GetVersion(), c.version) << c.text;
        EXPECT_STREQ(v.GetRevision(), c.revision) << c.text;
        const std::string full = *c.revision ? std::string(c.version) + "." + c.revision : c.version;
        EXPECT_EQ(v.GetVersion(true), full) << c.text;
        EXPECT_FALSE(v.IsDos());
    }
}

TEST(PackageVersion, ParsesDosVersionTexts)
{
    struct Case {
        const char* text;
        const char* version;
    };
    // A field is two characters or none: a last lone character is no field
    // (the package 14.01.zip reads as 14, .0 and a missing field).
    for (const Case c : {Case {"150201", "15.02.01"}, Case {"1502", "15.02.00"}, Case {"15021", "15.02.00"},
                         Case {"14.01", "14..0.00"}, Case {"1", "00.00.00"}, Case {"", "00.00.00"}}) {
        PackageVersion v;
        v.ParseDosVersion(c.text);
        EXPECT_STREQ(v.GetVersion(), c.version) << c.text;
        EXPECT_STREQ(v.GetDosVersion(), c.text);
        EXPECT_STREQ(v.GetRevision(), "");
        EXPECT_TRUE(v.IsDos());
    }
}

TEST(PackageVersion, EqualityIgnoresPathAndKind)
{
    PackageVersion a = Full("Tavrolix", "15.02.01.4567");
    PackageVersion b = a;
    b.SetPath("/elsewhere");
    b.SetDos(true);
    EXPECT_EQ(a, b);
    b.SetRevision("4568");
    EXPECT_NE(a, b);
    EXPECT_STREQ(b.GetVersion(true), "15.02.01.4568");
    b.SetVersion("15.02.02");
    EXPECT_STREQ(b.GetVersion(true), "15.02.02.4568");
    EXPECT_TRUE(PackageVersion().IsEmpty());
}

TEST(PackageVersion, ListsAreNewestFirstWithNumericRevisions)
{
    std::vector<PackageVersion> list = {
        Full("Tavrolix", "15.02.01.999"), Full("Tavrolix", "15.02.01.1000"), Full("Tavrolix", "15.02.01"),
        Full("Tavrolix", "16.00.00.1"),   Full("Alpha", "99.00.00.1"),       Full("Tavrolix", "15.02.01.42"),
    };
    std::sort(list.begin(), list.end(), std::greater<PackageVersion>());
    std::vector<std::string> order;
    for (const auto& v : list) {
        order.push_back(std::string(v.GetName()) + " " + v.GetVersion(true));
    }
    const std::vector<std::string> expected = {
        "Tavrolix 16.00.00.1",    "Tavrolix 15.02.01.1000", "Tavrolix 15.02.01.999",
        "Tavrolix 15.02.01.42",   "Tavrolix 15.02.01",      "Alpha 99.00.00.1",
    };
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(Full("T", "15.02.01.1000") > Full("T", "15.02.01.999"));
    EXPECT_FALSE(Full("T", "15.02.01.1") > Full("T", "15.02.01.1"));
}

TEST(PackageVersion, ReadsManifests)
{
    struct Case {
        std::string text;
        bool js;
        const char* name;
        const char* version;
        const char* revision;
    };
    const Case cases[] = {
        {R"({"name":"Tavrolix","version":"15.02.01","revision":"4567","usbCreatorCompatibility":"1.2.3"})", true,
         "Tavrolix", "15.02.01", "4567"},
        {R"({"name":"Tavrolix","version":"15.02.01","revision":4567})", true, "Tavrolix", "15.02.01", ""},
        {"// built by the package job\n{\"name\":\"T\",\"version\":\"1.2\"}", true, "T", "1.2", ""},
        {"{not json", true, "", "", ""},
        {"[1,2]", true, "", "", ""},
        {"Tavrolix\r\n15.02.01.4567\r\n", false, "Tavrolix", "15.02.01", "4567"},
        {"Tavrolix\n15.02.01.4567\n", false, "Tavrolix", "15.02.01", "4567"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        const PackageVersion v = c.js ? PackageVersion::ParseJs(in) : PackageVersion::ParseTxt(in);
        EXPECT_STREQ(v.GetName(), c.name) << c.text;
        EXPECT_STREQ(v.GetVersion(), c.version) << c.text;
        EXPECT_STREQ(v.GetRevision(), c.revision) << c.text;
        EXPECT_STREQ(v.GetPath(), "");
    }
    std::string s = "abc\r";
    PackageVersion::removeLeadingCarriageReturn(s);
    EXPECT_EQ(s, "abc");
    PackageVersion::removeLeadingCarriageReturn(s);
    EXPECT_EQ(s, "abc");
}

TEST(PackageFile, IdentityFromFileName)
{
    struct Case {
        std::string path;
        bool linux;
        bool ok;
        const char* name;
        const char* version;
        const char* revision;
    };
    const Case cases[] = {
        {"/mnt/USB/Packages/Tavrolix_15.02.01.4567.tar.gz", true, true, "Tavrolix", "15.02.01", "4567"},
        {"/mnt/USB/Packages/My_Pkg_15.02.01.4567.tar.gz", true, true, "My_Pkg", "15.02.01", "4567"},
        {"/mnt/USB/Packages/readme.tar.gz", true, false, "", "", ""},
        {"/mnt/USB/Packages/150201.zip", false, true, "Tavrolix", "15.02.01", ""},
        {"/mnt/USB/Packages/backup.gzip", false, false, "", "", ""},
    };
    for (const auto& c : cases) {
        InstallPackage p(c.path.c_str());
        EXPECT_EQ(IsPackageLinuxFile(c.path.c_str()), c.linux) << c.path;
        EXPECT_EQ(IsPackageDosFile(c.path.c_str()), !c.linux) << c.path;
        EXPECT_EQ(c.linux ? p.ExtractLinuxInfos() : p.ExtractDosInfos(), c.ok) << c.path;
        EXPECT_STREQ(p.GetPackageVersion().GetName(), c.name) << c.path;
        EXPECT_STREQ(p.GetPackageVersion().GetVersion(), c.version) << c.path;
        EXPECT_STREQ(p.GetPackageVersion().GetRevision(), c.revision) << c.path;
        EXPECT_EQ(p.GetPackageVersion().GetPath(), c.path);
    }
    EXPECT_TRUE(IsManifestJsFile("./Version.json"));
    EXPECT_TRUE(IsManifestTextFile("a/Version.txt"));
    EXPECT_TRUE(IsInstallerFile("./Install.sh"));
    EXPECT_FALSE(IsInstallerFile(".sh"));
    EXPECT_FALSE(IsPackageDosFile(nullptr));
}

TEST(PackageFile, ReadsTheManifestInsideTheArchive)
{
    TempDir tmp;
    const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
    MakeArchive(pkg, false,
                {{"./", "", "", -1},
                 {"./apps/readme", "x", "", -1},
                 {"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})", "", -1},
                 {"./Install.sh", "#!/bin/sh\n", "", -1}});
    InstallPackage p(pkg.c_str());
    EXPECT_TRUE(p.ExtractInfosFromManifest());
    EXPECT_STREQ(p.GetPackageVersion().GetName(), "Tavrolix");
    EXPECT_STREQ(p.GetPackageVersion().GetVersion(true), "15.02.01.4567");
    EXPECT_EQ(p.GetPackageVersion().GetPath(), pkg);

    // The walk ends at the install script: a manifest behind it is not read.
    const std::string late = tmp / "Late_15.02.01.1.tar.gz";
    MakeArchive(late, false, {{"./Install.sh", "#!/bin/sh\n", "", -1}, {"./Version.txt", "Other\n16.00.00.2\n", "", -1}});
    InstallPackage q(late.c_str());
    EXPECT_FALSE(q.ExtractInfosFromManifest());
    // The identity stays the one of the file name.
    EXPECT_STREQ(q.GetPackageVersion().GetName(), "Late");
    EXPECT_STREQ(q.GetPackageVersion().GetVersion(true), "15.02.01.1");

    // No manifest and no install script: the walk ends at the archive's end.
    const std::string bare = tmp / "Bare_15.02.01.1.tar.gz";
    MakeArchive(bare, false, {{"./", "", "", -1}, {"./apps/readme", "x", "", -1}, {"./Version.json", "", "", -1}});
    InstallPackage b(bare.c_str());
    EXPECT_FALSE(b.ExtractInfosFromManifest());
    EXPECT_STREQ(b.GetPackageVersion().GetName(), "Bare");

    InstallPackage missing((tmp / "none_15.02.01.1.tar.gz").c_str());
    EXPECT_FALSE(missing.ExtractInfosFromManifest());
    InstallPackage dos((tmp / "150201.zip").c_str());
    EXPECT_FALSE(dos.ExtractInfosFromManifest());
}

TEST(PackageFile, ExtractedSizeIn64Bits)
{
    TempDir tmp;
    const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
    const std::string inner(1000, 'z');
    MakeArchive(pkg, false,
                {{"./", "", "", -1},
                 {"./a", std::string(300, 'a'), "", -1},
                 {"./img.zip", inner, "", -1},
                 {"./link", "", "a", -1}});
    InstallPackage p(pkg.c_str());
    ASSERT_TRUE(p.GetExtractedSize().has_value());
    EXPECT_EQ(*p.GetExtractedSize(), 300U + 2 * 1000U);

    const std::string dos = tmp / "150201.zip";
    MakeArchive(dos, true, {{"150201/", "", "", -1}, {"150201/img.zip", inner, "", -1}, {"150201/SCRIPTS/REINSTAL.BAT", "x", "", -1}});
    InstallPackage d(dos.c_str());
    ASSERT_TRUE(d.GetExtractedSize().has_value());
    EXPECT_EQ(*d.GetExtractedSize(), 2001U);

    InstallPackage missing((tmp / "none.tar.gz").c_str());
    EXPECT_FALSE(missing.GetExtractedSize().has_value());
    tmp.Write("broken_15.02.01.1.tar.gz", "this is not gzip data at all");
    InstallPackage broken((tmp / "broken_15.02.01.1.tar.gz").c_str());
    EXPECT_FALSE(broken.GetExtractedSize().has_value());
}

TEST(PackageFile, ExtractedSizeBeyond4GiB)
{
    // A sparse member of 5 GiB: the sum must not wrap at 32 bits.
    TempDir tmp;
    const std::string pkg = tmp / "Big_15.02.01.1.tar.gz";
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, pkg.c_str()), ARCHIVE_OK);
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, "./huge");
    archive_entry_set_filetype(en, AE_IFREG);
    archive_entry_set_perm(en, 0644);
    archive_entry_set_size(en, 5LL << 30);
    archive_entry_sparse_add_entry(en, (5LL << 30) - 1, 1);
    ASSERT_EQ(archive_write_header(a, en), ARCHIVE_OK);
    archive_write_data(a, "x", 1);
    archive_entry_free(en);
    archive_write_close(a);
    archive_write_free(a);
    InstallPackage p(pkg.c_str());
    ASSERT_TRUE(p.GetExtractedSize().has_value());
    EXPECT_EQ(*p.GetExtractedSize(), 5ULL << 30);
}

TEST(PackageFile, ExtractsNamedFilesAndDirectories)
{
    TempDir tmp;
    const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
    MakeArchive(pkg, false,
                {{"./", "", "", -1},
                 {"./Install.sh", "#!/bin/sh\necho install\n", "", -1},
                 {"./tools/Install.sh", "second\n", "", -1},
                 {"./apps/const/zolt/", "", "", -1},
                 {"./apps/const/zolt/ucode.bin", "UCODE", "", -1},
                 {"./apps/const/zolt/fpga/top.rbf", "FPGA", "", -1},
                 {"./apps/code/app", "APP", "", -1}});
    InstallPackage p(pkg.c_str());
    tmp.MakeDir("work");
    // Only the script at the root: the one of its name in a folder is not run.
    InDirectory(tmp / "work", [&] { EXPECT_TRUE(p.ExtractFileFomTar("Install.sh")); });
    EXPECT_EQ(tmp.Read("work/Install.sh"), "#!/bin/sh\necho install\n");
    EXPECT_FALSE(std::filesystem::exists(tmp / "work/tools"));
    EXPECT_FALSE(DiskDiagnostics::IsFile((tmp / "work/apps/code/app").c_str()));
    EXPECT_TRUE(::access((tmp / "work/Install.sh").c_str(), X_OK) == 0);

    EXPECT_TRUE(p.ExtractDirectoryFomTar("./apps/const/zolt/", (tmp / "key/data/zolt").c_str()));
    EXPECT_EQ(tmp.Read("key/data/zolt/ucode.bin"), "UCODE");
    EXPECT_EQ(tmp.Read("key/data/zolt/fpga/top.rbf"), "FPGA");
    EXPECT_FALSE(DiskDiagnostics::IsFile((tmp / "key/data/zolt/app").c_str()));
    // A file named exactly like the prefix has nothing below it to extract.
    EXPECT_TRUE(p.ExtractDirectoryFomTar("./apps/code/app", (tmp / "only").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "only"));

    InstallPackage missing((tmp / "none_15.02.01.1.tar.gz").c_str());
    EXPECT_FALSE(missing.ExtractFileFomTar("Install.sh"));
}

TEST(PackageFile, HostileArchivesWriteNothingOutside)
{
    TempDir tmp;
    tmp.MakeDir("work");
    tmp.MakeDir("outside");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "work/link").c_str()), 0);
    // The working folder's own link at the script's name.
    ASSERT_EQ(::symlink((tmp / "outside/target").c_str(), (tmp / "work/Install.sh").c_str()), 0);
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        const char* prefix; // null: extract the file "Install.sh"
        bool done;          // the extraction ends well (writing nothing outside)
    };
    const std::string outsideAbs = tmp / "outside/abs/Install.sh";
    const std::vector<Case> cases = {
        {"dotdot", {{"../outside/Install.sh", "evil", "", -1}}, nullptr, false},
        {"absolute", {{outsideAbs, "evil", "", -1}}, nullptr, false},
        // Not the root script: not extracted at all.
        {"through symlink", {{"link/Install.sh", "evil", "", -1}}, nullptr, true},
        // The root script where a link is: the link is in its way and stays.
        {"root script over a link", {{"./Install.sh", "evil", "", -1}}, nullptr, false},
        // An entry below a link of the package is refused whole, though
        // links are not extracted.
        {"symlink entry then file", {{"sl", "", tmp / "outside", -1}, {"sl/Install.sh", "evil", "", -1}}, nullptr, false},
        {"dir dotdot", {{"./apps/const/zolt/../../../../outside/x", "evil", "", -1}}, "./apps/const/zolt/", false},
    };
    for (const auto& c : cases) {
        const std::string pkg = tmp / "Evil_15.02.01.1.tar.gz";
        MakeArchive(pkg, false, c.entries);
        InstallPackage p(pkg.c_str());
        InDirectory(tmp / "work", [&] {
            if (c.prefix == nullptr) {
                EXPECT_EQ(p.ExtractFileFomTar("Install.sh"), c.done) << c.label << ": " << p.ExtractionProblem();
            } else {
                EXPECT_EQ(p.ExtractDirectoryFomTar(c.prefix, "dest"), c.done) << c.label;
            }
        });
        EXPECT_EQ(std::filesystem::read_symlink(tmp / "work/Install.sh"), tmp / "outside/target") << c.label;
        std::vector<std::string> outside;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp / "outside")) {
            outside.push_back(e.path().string());
        }
        EXPECT_TRUE(outside.empty()) << c.label << ": " << (outside.empty() ? "" : outside[0]);
    }
    // Nothing of a refused package is left in the working directory either,
    // not even the destination folder the extraction made.
    EXPECT_FALSE(std::filesystem::exists(tmp / "work/sl"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "work/dest"));
}


// Two whole packages of one length and one CRC-32 of their file, with
// another Install.sh: what tells a later reading that the file is not the
// one checked is the digest, which is not theirs alike.
TEST(PackageFile, TheDigestTellsApartPackagesOfOneLengthAndCrc)
{
    TempDir tmp;
    tmp.MakeDir("a");
    tmp.MakeDir("b");
    const std::string first = tmp / "a/Tavrolix_15.02.01.4567.tar.gz";
    const std::string second = tmp / "b/Tavrolix_15.02.01.4567.tar.gz";
    ASSERT_NO_FATAL_FAILURE(
        MakeTwinPackages(first, second, "#!/bin/sh\nmkdir -p \"$4/$3\"\n", "#!/bin/sh\necho another one\n"));
    const PackageFile a(first);
    const PackageFile b(second);
    // Each is a whole package, read by the one check.
    const PackageContents checked = ReadPackageContents(a);
    EXPECT_EQ(checked.problem, "");
    EXPECT_EQ(ReadPackageContents(b).problem, "");
    ASSERT_TRUE(checked.digest);
    const std::optional<PackageDigest> da = DigestOf(a);
    const std::optional<PackageDigest> db = DigestOf(b);
    ASSERT_TRUE(da && db);
    EXPECT_EQ(*da, *checked.digest);
    EXPECT_EQ(da->length, db->length);
    EXPECT_NE(*da, *db);
    // The second read as a later reading of the first's check.
    EXPECT_EQ(ReadPackageContents(b, &*checked.digest).problem,
              "The package " + second + " changed since it was checked.");
    EXPECT_EQ(ReadPackageContents(a, &*checked.digest).problem, "");
}

// Every name below the folder: its kind, modes, time and content.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
        if (S_ISLNK(st.st_mode)) {
            what += " -> " + std::filesystem::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            what += " " + ReadFile(e.path());
        }
        found[e.path().string().substr(folder.size())] = what;
    }
    return found;
}

// The names of a folder (not below it) that begin with `prefix`.
std::vector<std::string> NamesStarting(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            names.push_back(e.path().filename().string());
        }
    }
    return names;
}

// A failed extraction leaves what was there before it as it was: a file an
// entry replaced keeps its content and modes, a link stays a link, a folder
// in a file's way (or a file in a folder's) comes back, and a folder that a
// folder entry named gets its modes and times back, with what it held put back; what the extraction
// made goes. A whole one replaces them, as it always did, and keeps nothing
// it set aside.
TEST(PackageFile, AFailedExtractionLeavesWhatWasThereAsItWas)
{
    const auto snapshot = Snapshot;
    // More than one read of the decoded stream: the entries before it are
    // written before the damage at the end is seen.
    std::string filler;
    for (int i = 0; i < 40000; ++i) {
        filler += "filler line " + std::to_string(i) + "\n";
    }
    const std::vector<Entry> entries = {
        {"./file", "NEW", "", -1},         {"./emptydir", "NEW", "", -1}, {"./kept/", "", "", -1},
        {"./kept/new", "NEW", "", -1},     {"./kept/older", "NEW", "", -1}, {"./dirfile/", "", "", -1},
        {"./link", "NEW", "", -1},
        {"./made/deeper/x", "NEW", "", -1}, {"./made/filler", filler, "", -1},
        // The longest name a file system takes is set aside too.
        {"./" + kLongName, "NEW", "", -1},
    };
    std::vector<Entry> blocked = entries;
    blocked.push_back({"./fulldir", "NEW", "", -1}); // a folder that holds a file is in its way
    const struct {
        const char* what;
        std::vector<Entry> entries;
        bool damaged; // its gzip trailer's CRC-32 flipped
        bool done;
    } cases[] = {
        {"a package found damaged at its end", entries, true, false},
        {"an entry the writer refuses", blocked, false, false},
        {"a whole package", entries, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
        MakeArchive(pkg, false, c.entries);
        if (c.damaged) {
            std::string bytes = ReadFile(pkg);
            bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x04);
            WriteFile(pkg, bytes);
        }
        tmp.Write("dest/file", "MINE");
        ::chmod((tmp / "dest/file").c_str(), 0640);
        tmp.MakeDir("dest/emptydir");
        ::chmod((tmp / "dest/emptydir").c_str(), 0750);
        tmp.Write("dest/kept/old", "OLD");
        tmp.Write("dest/kept/older", "OLD");
        ::chmod((tmp / "dest/kept").c_str(), 0700);
        tmp.Write("dest/dirfile", "MINE");
        ASSERT_EQ(::symlink("file", (tmp / "dest/link").c_str()), 0);
        tmp.Write("dest/fulldir/x", "X");
        tmp.Write("dest/" + kLongName, "MINE");
        const std::string dest = tmp / "dest";
        const auto before = snapshot(dest);

        PackageReader reader(pkg, false);
        ExtractionOptions options;
        options.destination = dest;
        options.restore = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME;
        options.select = [](const std::string& name, archive_entry*) -> std::optional<std::string> { return name; };
        const ExtractionResult result = ExtractPackage(reader, options);
        EXPECT_EQ(result.done, c.done) << result.failure << result.damage;
        const auto after = snapshot(dest);
        if (!c.done) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(ReadFile(dest + "/file"), "NEW");
        EXPECT_EQ(ReadFile(dest + "/emptydir"), "NEW");
        EXPECT_EQ(ReadFile(dest + "/kept/old"), "OLD");
        EXPECT_EQ(ReadFile(dest + "/kept/new"), "NEW");
        EXPECT_EQ(ReadFile(dest + "/kept/older"), "NEW");
        EXPECT_TRUE(std::filesystem::is_directory(dest + "/dirfile"));
        EXPECT_FALSE(std::filesystem::is_symlink(dest + "/link"));
        EXPECT_EQ(ReadFile(dest + "/link"), "NEW");
        EXPECT_EQ(ReadFile(dest + "/made/deeper/x"), "NEW");
        EXPECT_EQ(ReadFile(dest + "/" + kLongName), "NEW");
        for (const auto& [name, what] : after) {
            EXPECT_EQ(name.find(".kept-"), std::string::npos) << name;
            EXPECT_EQ(name.find(".extraction-"), std::string::npos) << name;
        }
    }
}

// An extraction killed once its first entry's first block is written, with a
// file of the user's in that entry's way: the user's file is hidden under the
// name it was set aside by, the package's part in its place. The next run's
// recovery puts it back, removes what the killed run made, gives the folders
// it wrote in their times back, says so, and leaves no journal; a second
// recovery finds nothing to do.
TEST(PackageFile, WhatAKilledExtractionSetAsideIsPutBackByTheNextRun)
{
    std::string big;
    for (int i = 0; i < 40000; ++i) {
        big += "new line " + std::to_string(i) + "\n";
    }
    const struct {
        const char* what;
        std::string first; // the package's first entry, a file of the user's is there
    } cases[] = {
        {"a file at the top", "settings.ini"},
        {"a file in a folder", "tools/Install.sh"},
        {"a file of the longest name", kLongName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
        MakeArchive(pkg, false, {{"./" + c.first, big, "", -1}, {"./big.bin", "NEW", "", -1}, {"./made/x", "NEW", "", -1}});
        tmp.Write("dest/" + c.first, "MINE");
        ::chmod((tmp / ("dest/" + c.first)).c_str(), 0640);
        tmp.Write("dest/big.bin", "MINE TOO");
        tmp.Write("dest/tools/other", "OTHER");
        const std::string dest = tmp / "dest";
        const auto before = Snapshot(dest);

        ASSERT_TRUE(QrvTest::ExtractAndKillAtTheFirstBlock(pkg, dest));
        // Killed: the user's file is hidden, and a part of the package's is
        // at its name.
        const std::string folder = dest + "/" + std::filesystem::path(c.first).parent_path().string();
        const std::vector<std::string> hidden = NamesStarting(folder, ".kept-");
        ASSERT_EQ(hidden.size(), 1U);
        EXPECT_LT(hidden.front().size(), 32U);
        EXPECT_EQ(ReadFile(folder + "/" + hidden.front()), "MINE");
        EXPECT_NE(ReadFile(dest + "/" + c.first), "MINE");
        ASSERT_EQ(NamesStarting(dest, ".extraction-").size(), 1U);

        const ExtractionRecovery recovery = RecoverKilledExtractions(dest);
        EXPECT_FALSE(recovery.incomplete);
        const auto said = [&](const std::string& text) {
            return std::any_of(recovery.lines.begin(), recovery.lines.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(said("Put back " + dest + "/" + c.first + ", which a run killed during an extraction (process "))
            << ::testing::PrintToString(recovery.lines);
        EXPECT_TRUE(said("Removed what a run killed during an extraction")) << ::testing::PrintToString(recovery.lines);
        EXPECT_EQ(Snapshot(dest), before);
        EXPECT_TRUE(RecoverKilledExtractions(dest).lines.empty());
    }
}

// A recovery leaves alone a journal whose extraction still runs (it holds its
// lock) and one that others may write; what it cannot put back (another file
// took the name meanwhile) is said, stays set aside, and its journal keeps
// it, until a later run can.
TEST(PackageFile, ARecoveryLeavesALiveOrForeignJournalAndKeepsWhatItCannotPutBack)
{
    TempDir tmp;
    const std::string pkg = tmp / "Tavrolix_15.02.01.4567.tar.gz";
    MakeArchive(pkg, false, {{"./settings.ini", "NEW", "", -1}});
    tmp.Write("dest/settings.ini", "MINE");
    const std::string dest = tmp / "dest";
    const std::string journals = tmp / "journals";
    ASSERT_TRUE(QrvTest::ExtractAndKillAtTheFirstBlock(pkg, dest, journals));
    const std::vector<std::string> names = NamesStarting(journals, ".extraction-");
    ASSERT_EQ(names.size(), 1U);
    const std::string journal = journals + "/" + names.front();
    const std::vector<std::string> hidden = NamesStarting(dest, ".kept-");
    ASSERT_EQ(hidden.size(), 1U);

    {
        const int held = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        EXPECT_TRUE(RecoverKilledExtractions(journals).lines.empty());
        ::close(held);
    }
    ::chmod(journal.c_str(), 0620);
    const ExtractionRecovery foreign = RecoverKilledExtractions(journals);
    ASSERT_EQ(foreign.lines.size(), 1U);
    EXPECT_EQ(foreign.lines.front(), "The extraction journal " + journal + " is not one this account wrote alone: it was left as it is.");
    ::chmod(journal.c_str(), 0600);
    EXPECT_EQ(ReadFile(dest + "/" + hidden.front()), "MINE");

    // A folder the user made at the name meanwhile.
    std::filesystem::remove(dest + "/settings.ini");
    tmp.Write("dest/settings.ini/new", "NEWER");
    for (int run = 0; run < 2; ++run) {
        const ExtractionRecovery blocked = RecoverKilledExtractions(journals);
        EXPECT_TRUE(blocked.incomplete);
        ASSERT_EQ(blocked.lines.size(), 1U) << ::testing::PrintToString(blocked.lines);
        EXPECT_EQ(blocked.lines.front(), dest + "/settings.ini could not be put back (another file is there now): it is kept as " +
                                             dest + "/" + hidden.front() + ". The journal " + journal +
                                             " keeps it for a later run.");
        EXPECT_EQ(ReadFile(dest + "/settings.ini/new"), "NEWER");
    }
    std::filesystem::remove_all(dest + "/settings.ini");
    const ExtractionRecovery done = RecoverKilledExtractions(journals);
    EXPECT_FALSE(done.incomplete);
    ASSERT_EQ(done.lines.size(), 1U) << ::testing::PrintToString(done.lines);
    EXPECT_EQ(done.lines.front().rfind("Put back " + dest + "/settings.ini, which a run killed during an extraction", 0), 0U);
    EXPECT_EQ(ReadFile(dest + "/settings.ini"), "MINE");
    EXPECT_TRUE(NamesStarting(journals, ".extraction-").empty());
    EXPECT_TRUE(NamesStarting(dest, ".kept-").empty());
}

}  // namespace PackageTestsCases
}  // namespace
