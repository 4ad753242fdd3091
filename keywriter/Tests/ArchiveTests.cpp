/*
 * Checks how a package's manifest is found, parsed and compared, and how tar.gz and zip archives
 * are unpacked onto a key folder. Each case that needs files builds a small archive in a fresh
 * temporary folder, runs the reader or extractor on it, then looks at the result, the files left
 * on disk and the progress reports. Reports arrive through a callback that the test hooks into the
 * extractor before it starts the extraction. The later cases cover damaged archives, name clashes,
 * links and members whose paths lead out of the destination, where what stays on disk matters as
 * much as the returned value.
 */
#include "ArchiveSupport.h"
#include "PackageContents.h"
#include "PackageManifest.h"
#include "TarGzExtractor.h"
#include "TestSupport.h"
#include "ZipExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

struct Report
{
    std::string message;
    // A percentage from 0 to 100 during a successful extraction; -1 accompanies the checksum
    // failure message.
    int progress;
};

// Keeps the reports of an extraction in order of arrival. Extractors take the address of the
// callback, so a collector has to live at least as long as the extraction that reports to it.
struct Collector
{
    std::vector<Report> reports;
    // The lambda captures this object's address. A copied collector would still append to the
    // reports of the original, so pass a pointer to the callback and do not copy the struct.
    ProgressCallback callback = [this](const std::string& m, int p) { reports.push_back({m, p}); };
};

// The trailing slash is part of the match: it keeps a sibling such as "./apps/const/zoltx/" from
// counting as being under the prefix.
const std::string Prefix = "./apps/const/zolt/";

} // namespace

// Two dots count only as a whole path component, so "a..b/c" is accepted. "a/.." is refused
// although it climbs no higher than the destination, because it names the destination itself
// rather than something inside it. The empty path is refused too.
TEST(EntryPaths, OnlyPathsInsideTheDestinationAreContained)
{
    const struct
    {
        const char* path;
        bool contained;
    } cases[] = {
        {"a", true},          {"./apps/const/zolt/a", true}, {"dir/", true},     {"a..b/c", true},
        {"..", false},        {"../a", false},               {"a/../../b", false}, {"a/..", false},
        {"/etc/passwd", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qrv::Tavrolix::InstallerLib::IsContainedEntryPath(c.path), c.contained) << c.path;
}

TEST(EntryPaths, ManifestEntryIsAnyPathEndingWithTheName)
{
    EXPECT_TRUE(isManifestEntry("Version.json"));
    EXPECT_TRUE(isManifestEntry("./Version.json"));
    // The comparison is a plain suffix match that asks for no slash before the name, so a longer
    // file name with the same ending also qualifies.
    EXPECT_TRUE(isManifestEntry("./OldVersion.json"));
    EXPECT_FALSE(isManifestEntry("ersion.json"));
    EXPECT_FALSE(isManifestEntry("./Version.json.bak"));
    EXPECT_FALSE(isManifestEntry("./Version.txt"));
    // A null path is valid input and simply does not match.
    EXPECT_FALSE(isManifestEntry(nullptr));
}

// The version is joined from two members, "15.02.01" and "4567" giving "15.02.01.4567", and only
// when both are strings. With the revision missing, or given as the number 4567, the whole version
// stays empty instead of being cut short. Comments in the JSON are tolerated.
TEST(Manifest, ParsesTheMembersThatAreStrings)
{
    const struct
    {
        const char* json;
        const char* name;
        const char* version;
        const char* compatibility;
    } cases[] = {
        {R"({"name":"Tavrolix","version":"15.02.01","revision":"4567","usbCreatorCompatibility":"1.5.0"})",
         "Tavrolix", "15.02.01.4567", "1.5.0"},
        {R"({"name":"Tavrolix","version":"15.02.01"})", "Tavrolix", "", ""},
        {R"({"version":"15.02.01","revision":4567})", "", "", ""},
        {R"({"usbCreatorCompatibility":1})", "", "", ""},
        {R"(// built by the package job
            {"name":"T","version":"1","revision":"2"})", "T", "1.2", ""},
        {"not json", "", "", ""},
        {R"(["name"])", "", "", ""},
    };
    for (const auto& c : cases) {
        PackageManifest manifest;
        std::istringstream in(c.json);
        // True is expected even for text that is not JSON or whose top level is an array. A caller
        // learns of unusable content from the empty members, not from the return value.
        EXPECT_TRUE(parsePackageManifest(manifest, in));
        EXPECT_EQ(manifest.name, c.name) << c.json;
        EXPECT_EQ(manifest.version, c.version) << c.json;
        EXPECT_EQ(manifest.compatibility, c.compatibility) << c.json;
    }
}

TEST(Manifest, DeeplyNestedTextIsRejectedWithoutThrowing)
{
    PackageManifest manifest;
    // A preset value tells a member that was left alone from one that was reset to empty.
    manifest.compatibility = "kept";
    // The brackets balance, so the depth of 5000 is the only unusual thing about this text. An
    // exception leaving the parser would fail the test.
    std::istringstream in(std::string(5000, '[') + std::string(5000, ']'));
    EXPECT_TRUE(parsePackageManifest(manifest, in));
    EXPECT_EQ(manifest.compatibility, "kept");
}

// The program's version is 1.5.19 here, and the requirement passes when its major and minor are
// not above 1.5. "1.5.99" passes because the third number is ignored, and "0.20.7" because a lower
// major settles it whatever the minor. "1.10.0" fails because 10 and 5 are compared as numbers,
// not as text. A requirement that is empty or holds no digits blocks nothing.
TEST(Manifest, CompatibilityComparesMajorAndMinorOnly)
{
    const struct
    {
        const char* required;
        bool compatible;
    } cases[] = {
        {"", true},      {"1.5.99", true}, {"1.5.19", true}, {"1.6.0", false}, {"0.20.7", true},
        {"2.0.0", false}, {"1", true},     {"no digits", true}, {"1.4", true},  {"1.10.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isVersionCompatible("1.5.19", c.required), c.compatible) << c.required;
}

TEST(Manifest, ReadsTheFirstNonEmptyManifestEntry)
{
    TempDir dir;
    const std::string package = dir / "Tavrolix_15.02.01.4567.tar.gz";
    // Three entries match by name. The empty first one must be skipped, the second supplies the
    // values, and the third must not replace them: the name "Other" would show that reading went
    // on too far.
    writeTarGz(package, {
                            {"old/Version.json", ""},
                            {"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567",
                                                   "usbCreatorCompatibility":"1.6.0"})"},
                            {"./later/Version.json", R"({"name":"Other"})"},
                        });
    PackageManifest manifest;
    ASSERT_TRUE(readPackageManifest(manifest, package.c_str()));
    EXPECT_EQ(manifest.packagePath, package);
    EXPECT_EQ(manifest.name, "Tavrolix");
    EXPECT_EQ(manifest.version, "15.02.01.4567");
    EXPECT_EQ(manifest.compatibility, "1.6.0");
}

TEST(Manifest, UnreadablePackageOrNoManifestIsReported)
{
    TempDir dir;
    const std::string noManifest = dir / "nomanifest.tar.gz";
    writeTarGz(noManifest, {{"./Install.sh", "#!/bin/sh\n"}});
    const std::string garbage = dir / "garbage.tar.gz";
    writeFile(garbage, "this is not an archive at all");
    const std::string zip = dir / "package.zip";
    // The manifest inside is well formed, so the refusal must come from the container being a zip.
    // Were it read after all, "9.0.0" would turn up in the compatibility member.
    writeZip(zip, {{"Version.json", R"({"usbCreatorCompatibility":"9.0.0"})"}});

    for (const std::string& path : {noManifest, garbage, zip, dir / "missing.tar.gz"}) {
        PackageManifest manifest;
        EXPECT_FALSE(readPackageManifest(manifest, path.c_str())) << path;
        EXPECT_TRUE(manifest.compatibility.empty());
    }
}

// The size may be 0, which would divide by zero, or the all-ones value that getFileSize returns
// for a file it cannot find. Both give 0 percent; otherwise 500 of 1000 bytes gives 50.
TEST(Extraction, PercentageIsGuardedAgainstUnknownOrEmptySize)
{
    EXPECT_EQ(extractionPercentage(500, 1000), 50);
    EXPECT_EQ(extractionPercentage(1000, 1000), 100);
    EXPECT_EQ(extractionPercentage(500, 0), 0);
    EXPECT_EQ(extractionPercentage(500, ~uint64_t{0}), 0);
    EXPECT_EQ(getFileSize("/nonexistent/file"), ~uint64_t{0});
}

TEST(Extraction, PrefixExtractionTakesEveryEntryUnderThePrefix)
{
    TempDir dir;
    const std::string package = dir / "pkg.tar.gz";
    writeTarGz(package, {
                            {"./apps/const/zolt/", "", ArchiveMember::Directory},
                            {"./apps/const/zolt/fpga/", "", ArchiveMember::Directory},
                            {"./apps/const/zolt/fpga/main.bin", "FPGA"},
                            {"./apps/const/zolt/a", "A"},
                            {"./apps/const/zolt/empty", ""},
                            {"./apps/const/zoltx/a", "X"},
                            {"apps/const/zolt/b", "B"},
                            {"./apps/code/app", "APP"},
                        });
    // The prefix is cut off and the rest of the entry's path is appended here, so
    // "./apps/const/zolt/fpga/main.bin" ends up as "fpga/main.bin" below this folder.
    const std::string destination = dir / "key/data/zolt/";
    std::filesystem::create_directories(destination);
    Collector collector;
    TarGzExtractor extractor(package.c_str());
    extractor.progressCallback = &collector.callback;
    ASSERT_TRUE(extractor.extractEntries(Prefix.c_str(), destination.c_str(), "Extract ucode"));

    EXPECT_EQ(readFile(destination + "fpga/main.bin"), "FPGA");
    EXPECT_EQ(readFile(destination + "a"), "A");
    // An empty microcode file is one of the package's too.
    EXPECT_TRUE(fileExists(destination + "empty"));
    EXPECT_EQ(readFile(destination + "empty"), "");
    // A name without the leading "./" is the same entry.
    EXPECT_EQ(readFile(destination + "b"), "B");
    EXPECT_FALSE(fileExists(dir / "key/data/zoltx"));
    ASSERT_FALSE(collector.reports.empty());
    for (const Report& r : collector.reports) {
        EXPECT_EQ(r.message, "Extract ucode");
        EXPECT_GE(r.progress, 0);
        EXPECT_LE(r.progress, 100);
    }
}

// Finding no entry under the prefix is not an error. No callback is set either, so extraction has
// to work without one.
TEST(Extraction, PackageWithoutMicrocodeExtractsNothingAndSucceeds)
{
    TempDir dir;
    const std::string package = dir / "pkg.tar.gz";
    writeTarGz(package, {{"./Version.json", "{}"}, {"./Install.sh", "#!/bin/sh\n"}});
    const std::string destination = dir / "zolt/";
    std::filesystem::create_directories(destination);
    TarGzExtractor extractor(package.c_str());
    EXPECT_TRUE(extractor.extractEntries(Prefix.c_str(), destination.c_str(), "Extract ucode"));
    EXPECT_TRUE(std::filesystem::is_empty(destination));
}

TEST(Extraction, UnreadableArchivesFailWithoutReport)
{
    TempDir dir;
    const std::string garbage = dir / "garbage";
    writeFile(garbage, "garbage");
    Collector collector;
    TarGzExtractor tar((dir / "missing.tar.gz").c_str());
    tar.progressCallback = &collector.callback;
    EXPECT_FALSE(tar.extractEntries(Prefix.c_str(), dir.path().c_str(), "m"));
    ZipExtractor zip((dir / "missing.zip").c_str());
    zip.progressCallback = &collector.callback;
    EXPECT_FALSE(zip.extractAll(dir.path().c_str(), "m"));
    // Checked before the garbage file is tried, so only archives that cannot be opened are
    // required to stay silent.
    EXPECT_TRUE(collector.reports.empty());
    // A file that opens but is no archive fails at its first header.
    ZipExtractor notZip(garbage.c_str());
    notZip.progressCallback = &collector.callback;
    EXPECT_FALSE(notZip.extractAll((dir / "out").c_str(), "m"));
}

// An archive that does not match its checksums is refused by the extraction
// itself, with the file named, and what it had written is removed again:
// its files and the folders it made for them, the destination among them.
TEST(Extraction, DamagedArchivesAreRefusedAndLeaveNoFileBehind)
{
    TempDir dir;
    std::string text;
    // The 2000 lines make 38890 bytes per file, so there is real content to write before the
    // damage is noticed.
    for (int i = 0; i < 2000; ++i)
        text += "microcode line " + std::to_string(i) + "\n";
    const std::string package = dir / "pkg.tar.gz";
    writeTarGz(package, {{"./apps/const/zolt/a.bin", text},
                         {"./apps/const/zolt/sub/deeper/b.bin", text},
                         {"./apps/const/zolt/late/", "", ArchiveMember::Directory},
                         {"./apps/const/zolt/late/c.bin", text}});
    const std::string system = dir / "system.zip";
    writeZip(system, {{"boot/syslinux.cfg", "DEFAULT linux\n"},
                      {"boot/sub/deeper/", "", ArchiveMember::Directory},
                      {"late/", "", ArchiveMember::Directory},
                      {"late/vmlinuz", text}});
    // The tar.gz's trailer CRC; a byte of the zip's second member.
    auto flip = [](const std::string& path, size_t at) {
        std::string bytes = readFile(path);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        writeFile(path, bytes);
    };
    // A gzip file ends with a 4-byte CRC followed by a 4-byte length, so 8 bytes from the end is
    // the first CRC byte. The compressed data stays intact and the mismatch can only show once
    // everything has been unpacked.
    flip(package, readFile(package).size() - 8);
    // The first occurrence of the name is in the member's own header, since a zip's central
    // directory comes last. The name is 12 characters long, so offset 40 lies 28 bytes beyond its
    // end.
    flip(system, readFile(system).find("late/vmlinuz") + 40);

    // Lists folders as well as files, so a forgotten empty folder counts as a leftover. A folder
    // that does not exist gives an empty list.
    auto left = [](const std::string& folder) {
        std::vector<std::string> found;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
                found.push_back(e.path().string());
        return found;
    };
    const struct
    {
        const char* what;
        std::string archive;
        std::function<bool(ProgressCallback*, const std::string&)> extract;
    } cases[] = {
        {"microcode of a package", package,
         [&](ProgressCallback* callback, const std::string& destination) {
             TarGzExtractor extractor(package.c_str());
             extractor.progressCallback = callback;
             // The prefix extraction is handed its destination with a trailing slash, the whole
             // extractions without one.
             return extractor.extractEntries(Prefix.c_str(), (destination + "/").c_str(), "m");
         }},
        {"whole package", package,
         [&](ProgressCallback* callback, const std::string& destination) {
             TarGzExtractor extractor(package.c_str());
             extractor.progressCallback = callback;
             return extractor.extractAll(destination.c_str(), "m");
         }},
        {"system archive", system,
         [&](ProgressCallback* callback, const std::string& destination) {
             ZipExtractor extractor(system.c_str());
             extractor.progressCallback = callback;
             return extractor.extractAll(destination.c_str(), "m");
         }},
    };
    for (const auto& c : cases) {
        for (const bool made : {false, true}) {
            // A destination that is there already stays, empty; one the
            // extraction had to make goes too.
            const std::string destination = dir / (std::string("out-") + c.what + (made ? "/made/here" : ""));
            if (!made)
                std::filesystem::create_directories(destination);
            Collector collector;
            EXPECT_FALSE(c.extract(&collector.callback, destination)) << c.what;
            // The call to front() is evaluated only when the check fails, that is when the list
            // has an element.
            EXPECT_TRUE(left(destination).empty()) << c.what << ": " << left(destination).front();
            EXPECT_EQ(std::filesystem::exists(destination), !made) << c.what;
            // Looks from the top folder down, so that an intermediate folder such as "made" is
            // noticed as well. Whether the top folder itself remains is not checked.
            EXPECT_TRUE(left(dir / (std::string("out-") + c.what)).empty()) << c.what;
            ASSERT_FALSE(collector.reports.empty()) << c.what;
            // Only the last report is fixed: ordinary progress may come before it, but the reason
            // for the failure has to be the final word.
            EXPECT_EQ(collector.reports.back().message, c.archive + " is damaged (its checksum does not match)") << c.what;
            EXPECT_EQ(collector.reports.back().progress, -1) << c.what;
        }
    }
}

TEST(Extraction, ZipIsExtractedWholeBelowTheDestination)
{
    TempDir dir;
    const std::string zipPath = dir / "TavrolixInstall.zip";
    writeZip(zipPath, {
                          {"boot/", "", ArchiveMember::Directory},
                          {"boot/syslinux/", "", ArchiveMember::Directory},
                          {"boot/syslinux/syslinux.cfg", "DEFAULT linux\n"},
                          {"ldlinux.c32", "module"},
                      });
    const std::string destination = dir / "key";
    std::filesystem::create_directories(destination);
    Collector collector;
    ZipExtractor extractor(zipPath.c_str());
    extractor.progressCallback = &collector.callback;
    ASSERT_TRUE(extractor.extractAll(destination.c_str(), "Install system"));
    EXPECT_EQ(readFile(destination + "/boot/syslinux/syslinux.cfg"), "DEFAULT linux\n");
    EXPECT_EQ(readFile(destination + "/ldlinux.c32"), "module");
    ASSERT_FALSE(collector.reports.empty());
    EXPECT_EQ(collector.reports.back().message, "Install system");

    // Nothing that is there is written over: the extraction fails, saying
    // what is in the way, and leaves it as it was.
    const std::string other = dir / "other";
    std::filesystem::create_directories(other);
    writeFile(other + "/ldlinux.c32", "old content");
    Collector refused;
    // The same extractor is used a second time, so each call must read the archive from its
    // beginning again. The callback is redirected so that the refusal is not mixed with the
    // earlier reports.
    extractor.progressCallback = &refused.callback;
    EXPECT_FALSE(extractor.extractAll(other.c_str(), "Install system"));
    EXPECT_EQ(readFile(other + "/ldlinux.c32"), "old content");
    // The boot entries precede ldlinux.c32 in the archive, so this shows that nothing made ahead
    // of the clash is left behind.
    EXPECT_FALSE(std::filesystem::exists(other + "/boot"));
    ASSERT_FALSE(refused.reports.empty());
    EXPECT_EQ(refused.reports.back().message, other + "/ldlinux.c32 is on the key already: nothing is written over it.");
}

// Before each entry is written on the key: nothing there is written over,
// a folder there is taken, and no link is made (FAT holds none).
TEST(Extraction, NothingOnTheKeyIsWrittenOverAndNoLinkIsMade)
{
    TempDir dir;
    const std::string key = dir / "key";
    writeFile(key + "/boot/syslinux.cfg", "cfg");
    writeFile(key + "/data", "a file");
    const struct
    {
        const char* below;
        int type;
        const char* hardlink;
        std::string said; // empty: it may be written
    } cases[] = {
        {"boot/vmlinuz", AE_IFREG, nullptr, ""},
        {"boot", AE_IFDIR, nullptr, ""},
        {"new/deeper/file", AE_IFREG, nullptr, ""},
        {"boot/syslinux.cfg", AE_IFREG, nullptr, key + "/boot/syslinux.cfg is on the key already: nothing is written over it."},
        {"data/zolt/a.bin", AE_IFREG, nullptr, key + "/data is on the key already: nothing is written over it."},
        {"data", AE_IFDIR, nullptr, key + "/data is on the key already: nothing is written over it."},
        {"boot/link", AE_IFLNK, nullptr,
         key + "/boot/link is a link, which the key's FAT file system cannot hold: nothing is written for it."},
        {"boot/hard", AE_IFREG, "boot/vmlinuz",
         key + "/boot/hard is a link, which the key's FAT file system cannot hold: nothing is written for it."},
    };
    // The returned function is asked about one entry at a time and answers with the reason for
    // refusing it, or an empty text. For "data/zolt/a.bin" the reason names "data", the file
    // standing where a folder is needed, not the entry itself. "boot/hard" has the type of a
    // regular file and is recognised by its hard link target alone.
    const auto before = exclusiveOnKey();
    for (const auto& c : cases) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_filetype(entry, static_cast<unsigned>(c.type));
        if (c.hardlink != nullptr)
            archive_entry_set_hardlink(entry, c.hardlink);
        EXPECT_EQ(before(key, c.below, entry), c.said) << c.below;
        // The test owns the entry. The check above does not end the test when it fails, so this
        // line is reached in either case.
        archive_entry_free(entry);
    }
    EXPECT_EQ(readFile(key + "/boot/syslinux.cfg"), "cfg");
}

// The destination does not exist beforehand, so the extraction has to create it along with the
// folders inside.
TEST(Extraction, TarGzIsExtractedWholeBelowTheDestination)
{
    TempDir dir;
    const std::string package = dir / "pkg.tar.gz";
    writeTarGz(package, {{"./a/b/c.txt", "C"}, {"./top.txt", "T"}});
    TarGzExtractor extractor(package.c_str());
    ASSERT_TRUE(extractor.extractAll((dir / "out").c_str(), "m"));
    EXPECT_EQ(readFile(dir / "out/a/b/c.txt"), "C");
    EXPECT_EQ(readFile(dir / "out/top.txt"), "T");
}

// Archives that try to write outside their destination.
class HostileArchive : public ::testing::TestWithParam<std::vector<ArchiveMember>>
{
};

TEST_P(HostileArchive, NothingIsWrittenOutsideTheDestination)
{
    for (bool zip : {false, true}) {
        TempDir dir;
        const std::string archivePath = dir / (zip ? "hostile.zip" : "hostile.tar.gz");
        // A copy, because the paths are rewritten below and the parameter is shared by both
        // archive formats, each of which gets its own temporary folder.
        std::vector<ArchiveMember> members = GetParam();
        for (ArchiveMember& m : members) {
            // Absolute members point into this test's own folder.
            if (!m.path.empty() && m.path[0] == '/')
                m.path = dir.path() + m.path;
            if (!m.link.empty() && m.link[0] == '/')
                m.link = dir.path() + m.link;
        }
        if (zip)
            writeZip(archivePath, members);
        else
            writeTarGz(archivePath, members);
        // Three levels deep, so that escapes land inside the temporary folder where they can be
        // seen: "../../evil" from here is "a/evil", and the hard link target
        // "../../../outside/victim" is the file written below.
        const std::string destination = dir / "a/b/key";
        std::filesystem::create_directories(destination);
        std::filesystem::create_directories(dir / "outside");
        writeFile(dir / "outside/victim", "safe");

        bool ok = true;
        if (zip) {
            ZipExtractor extractor(archivePath.c_str());
            ok = extractor.extractAll(destination.c_str(), "m");
        } else {
            TarGzExtractor whole(archivePath.c_str());
            ok = whole.extractAll(destination.c_str(), "m");
            TarGzExtractor prefixed(archivePath.c_str());
            const bool prefixOk = prefixed.extractEntries("./apps/const/zolt/", (destination + "/zolt/").c_str(), "m");
            // One refusal is enough, because a member outside the prefix, such as "../../evil",
            // may simply be skipped by the prefixed extraction. For a zip the result is not
            // checked, only what is on disk afterwards.
            EXPECT_FALSE(ok && prefixOk) << "one of the two extractions must refuse";
        }
        (void)ok;
        EXPECT_EQ(readFile(dir / "outside/victim"), "safe") << (zip ? "zip" : "tar.gz");
        EXPECT_FALSE(fileExists(dir / "evil")) << (zip ? "zip" : "tar.gz");
        EXPECT_FALSE(fileExists(dir / "a/evil")) << (zip ? "zip" : "tar.gz");
        EXPECT_FALSE(fileExists(dir / "outside/evil")) << (zip ? "zip" : "tar.gz");
    }
}

// Names are picked by position and must stay in the order of the values listed below. A new value
// needs a name here too, since the index is not checked against the array.
std::string hostileName(const ::testing::TestParamInfo<std::vector<ArchiveMember>>& info)
{
    static const char* const names[] = {"DotDot", "DotDotBelowPrefix", "Absolute", "ThroughSymlink", "HardLink"};
    return names[info.index];
}

// The order inside a member list matters: a symlink comes before the files that go through it. The
// link cases appear once under the microcode prefix and once at the top, so that both ways of
// extracting a tar.gz meet them.
INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchive,
    ::testing::Values(
        std::vector<ArchiveMember>{{"../../evil", "x"}},
        std::vector<ArchiveMember>{{"./apps/const/zolt/../../../../../../evil", "x"}},
        std::vector<ArchiveMember>{{"/evil", "x"}},
        std::vector<ArchiveMember>{{"./apps/const/zolt/link", "", ArchiveMember::Symlink, "/outside"},
                                   {"./apps/const/zolt/link/evil", "x"},
                                   {"link", "", ArchiveMember::Symlink, "/outside"},
                                   {"link/evil", "x"},
                                   {"link/victim", "overwritten"}},
        std::vector<ArchiveMember>{{"./apps/const/zolt/hard", "overwritten", ArchiveMember::Hardlink, "/outside/victim"},
                                   {"hard", "overwritten", ArchiveMember::Hardlink, "../../../outside/victim"}}),
    hostileName);
