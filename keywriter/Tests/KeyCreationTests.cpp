#include "InstallerLib/InstallPackage.h"
#include "DriveOperations.h"
#include "LinuxDriveLayer.h"
#include "TestSupport.h"
#include "PackageContents.h"
#include "TarGzExtractor.h"
#include "ZipExtractor.h"
#include "stickwriterProcess.h"

#include "QrvTest/CheckedTree.h"
#include "QrvTest/FatImage.h"
#include "QrvTest/RawZip.h"
#include "QrvTest/RunProgram.h"
#include "QrvTest/WrittenTree.h"

#include <QString>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lines that compress as ordinary text does: "line 1" to "line <count>".
std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + " of the package's text\n";
    return text;
}

// Inverts one bit of a file in place.
void flipBit(const std::string& path, uint64_t offset, int bit)
{
    std::string bytes = readFile(path);
    ASSERT_LT(offset, bytes.size()) << path;
    bytes[offset] = static_cast<char>(bytes[offset] ^ (1 << bit));
    writeFile(path, bytes);
}

// Names beyond ASCII written and read as UTF-8 (libarchive converts them
// from and to the thread's locale) for the time of a scope.
class Utf8Names
{
public:
    Utf8Names() : utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (utf8 != static_cast<locale_t>(nullptr))
            previous = uselocale(utf8);
    }
    ~Utf8Names()
    {
        if (utf8 != static_cast<locale_t>(nullptr)) {
            uselocale(previous);
            freelocale(utf8);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t utf8;
    locale_t previous = static_cast<locale_t>(nullptr);
};

// The files of a package, read as they stand (no rule applied), that go
// onto a FAT file system, by their names there: a zip's every file, a Linux
// package's microcode below its folder.
std::vector<std::pair<std::string, std::string>> filesGoingOntoFat(const std::string& path, bool zip)
{
    std::vector<std::pair<std::string, std::string>> files;
    archive* a = archive_read_new();
    if (zip)
        archive_read_support_format_zip(a);
    else {
        archive_read_support_filter_gzip(a);
        archive_read_support_format_tar(a);
    }
    const std::string microcode = "apps/const/zolt/";
    const Utf8Names utf8;
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(a, path.c_str(), 10240) == ARCHIVE_OK) {
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::string name = archive_entry_pathname(entry);
            if (name.rfind("./", 0) == 0)
                name.erase(0, 2);
            if (archive_entry_filetype(entry) != AE_IFREG || (!zip && name.rfind(microcode, 0) != 0))
                continue;
            std::string content(static_cast<size_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)), '\0');
            archive_read_data(a, content.data(), content.size());
            files.emplace_back(zip ? name : name.substr(microcode.size()), content);
        }
    }
    archive_read_free(a);
    return files;
}

// The key's FAT file system, served as the kernel's driver serves a key but
// by a user-space one (fusefat), so that a creation writes through a FAT
// file system's own rules for names: made anew where the key is formatted,
// mounted where it is mounted, and unmounted where it is. Nothing is left
// mounted when it goes.
class FatKey
{
public:
    explicit FatKey(std::string image_) : image(std::move(image_)) {}
    ~FatKey() { unmount(); }
    FatKey(const FatKey&) = delete;
    FatKey& operator=(const FatKey&) = delete;

    // Empty when a FAT file system can be made and mounted here (tried on
    // `folder`), else why not.
    std::string unavailable(const std::string& folder)
    {
        fs::create_directories(folder);
        if (!make())
            return "mkfs.fat cannot make a FAT file system";
        if (!mount(folder))
            return "fusefat cannot mount a FAT file system (is /dev/fuse there?)";
        if (!unmount())
            return "fusermount cannot unmount a FAT file system";
        return {};
    }

    // Answers the key's format, mounts and unmounts with this file system.
    void serve(RecordingCommandRunner& runner)
    {
        runner.onRun = [this](const std::vector<std::string>& argv) {
            if (argv[0] == "mkfs.fat")
                made = make();
            else if (argv[0] == "mount" && made)
                mount(argv.back());
            else if (argv[0] == "umount")
                unmount();
        };
    }

    bool make() const
    {
        fs::remove(image);
        for (const char* mkfs : {"mkfs.fat", "/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"}) {
            const int status = QrvTest::RunProgram({mkfs, "-C", image, "32768"});
            if (status >= 0)
                return status == 0;
        }
        return false;
    }

    bool mount(const std::string& folder)
    {
        if (server > 0)
            return false;
        std::string target = folder;
        while (target.size() > 1 && target.back() == '/')
            target.pop_back();
        std::vector<std::string> args{"fusefat", "-f", "-o", "rw+", image, target};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        pid_t pid = -1;
        const int error = ::posix_spawnp(&pid, "fusefat", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            return false;
        server = pid;
        mountPoint = target;
        // Mounted once the folder lies on another file system than its parent.
        for (int i = 0; i < 600; ++i) {
            if (mounted())
                return true;
            if (::waitpid(server, nullptr, WNOHANG) == server) {
                server = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        unmount();
        return false;
    }

    // Unmounted, and its server ended (so that everything is in the image).
    bool unmount()
    {
        if (server <= 0)
            return true;
        if (mounted())
            QrvTest::RunProgram({"fusermount", "-u", mountPoint});
        bool ended = false;
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = ::waitpid(server, nullptr, WNOHANG) == server;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
            QrvTest::RunProgram({"fusermount", "-u", "-z", mountPoint});
        }
        server = -1;
        return ended;
    }

    // What the file system holds, by the names it holds them under.
    std::map<std::string, std::uint64_t> files(const std::string& scratch) const
    {
        return QrvTest::FatImage::Existing(image, scratch).Files();
    }

private:
    bool mounted() const
    {
        struct stat point{};
        struct stat parent{};
        return ::stat(mountPoint.c_str(), &point) == 0
            && ::stat(fs::path(mountPoint).parent_path().c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
    }

    std::string image;
    std::string mountPoint;
    pid_t server = -1;
    bool made = false;
};

struct Report
{
    std::string message;
    int progress;
    int status;
};

// A key image offered through the allow-list, the data delivered beside the
// program, and a package.
class KeyCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(root / "proc/mounts", "");
        // This computer mounts FAT file systems.
        writeFile(root / "proc/filesystems", "nodev\tproc\n\text4\n\tvfat\n");
        writeFile(root / "usr/lib/syslinux/mbr/mbr.bin", std::string(440, '\x42'));
        runner->mountTable = root / "proc/mounts";
        runner->script("mkfs.fat", {{0, "mkfs.fat 4.2\n"}});
        runner->script("syslinux", {{0, ""}});
        image = root / "images/key.img";
        makeSparseFile(image, 64ull << 20);
        LinuxDriveSettings settings;
        settings.allowList = {image};
        settings.runner = runner;
        settings.mbrFile = root / "usr/lib/syslinux/mbr/mbr.bin";
        setDriveLayer(std::make_shared<LinuxDriveLayer>(settings));
        volume = volumeOf(image);

        data = root / "program/data";
        writeZip(data + "/system/TavrolixInstall.zip",
                 {{"boot/", "", ArchiveMember::Directory},
                  {"boot/syslinux/", "", ArchiveMember::Directory},
                  {"boot/syslinux/syslinux.cfg", "DEFAULT install\n"},
                  {"boot/vmlinuz", "kernel"}});
        writeFile(data + "/maintenance/const/contacts.txt", "contacts");
        writeFile(data + "/maintenance/const/qp873e.bios", "bios");
        writeFile(data + "/maintenance/bin/setupwizard", "wizard");
        writeFile(data + "/maintenance/bin/HardwareMaintenance/HWMaintenance.json", "{}");
        package = root / "packages/Tavrolix_15.02.01.4567.tar.gz";
        writePackage(R"({"name":"Tavrolix","version":"15.02.01","revision":"4567","usbCreatorCompatibility":"1.5.0"})");
    }
    void TearDown() override { setDriveLayer(nullptr); }

    void writePackage(const std::string& manifest, const char* manifestName = "./Version.json")
    {
        fs::create_directories(fs::path(package).parent_path());
        std::vector<ArchiveMember> members{{"./Install.sh", "#!/bin/sh\n"},
                                           {"./apps/const/zolt/", "", ArchiveMember::Directory},
                                           {"./apps/const/zolt/fpga/main.bin", "FPGA"},
                                           {"./apps/const/zolt/dsp.bin", "DSP"}};
        if (!manifest.empty())
            members.insert(members.begin(), ArchiveMember{manifestName, manifest});
        writeTarGz(package, members);
    }

    // A process for the fixture's drive, package and data, as the window
    // starts it once the user agreed to erase the drive.
    void prepare(stickwriterProcess& process) const
    {
        process.drive = volume;
        process.driveIdentity = identified ? getDriveIdentity(volume) : std::string();
        process.setPackagePath(package.c_str());
        process.dataDirectory = QString::fromStdString(data);
    }

    // Runs a creation; `onReport` sees each report in the worker's thread.
    std::vector<Report> runCreation(const std::function<void(stickwriterProcess&, const Report&)>& onReport = {})
    {
        stickwriterProcess process;
        prepare(process);
        // The reports and the result are taken on the worker's thread, under
        // this mutex: Qt's wait for the thread orders nothing a thread
        // checker can see (its own locks are not instrumented).
        std::mutex mutex;
        std::vector<Report> reports;
        bool result = false;
        QObject::connect(
            &process, &stickwriterProcess::progress, &process,
            [&](const QString& m, int p, int s) {
                const Report report{m.toStdString(), p, s};
                if (onReport)
                    onReport(process, report);
                std::lock_guard<std::mutex> lock(mutex);
                reports.push_back(report);
            },
            Qt::DirectConnection);
        QObject::connect(
            &process, &QThread::finished, &process,
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                result = process.result;
            },
            Qt::DirectConnection);
        process.start();
        EXPECT_TRUE(process.wait(60000));
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(result, !reports.empty() && reports.back().status == stickwriterProcess::KeyCreated);
        return reports;
    }

    static std::vector<int> statusSequence(const std::vector<Report>& reports)
    {
        std::vector<int> sequence;
        for (const Report& r : reports)
            if (sequence.empty() || sequence.back() != r.status)
                sequence.push_back(r.status);
        return sequence;
    }

    bool driveUntouched() const { return allocatedBytes(image) == 0; }
    bool keyMounted() const { return readFile(root / "proc/mounts").find(volume) != std::string::npos; }
    static bool said(const std::vector<Report>& reports, const std::string& text)
    {
        return std::any_of(reports.begin(), reports.end(), [&](const Report& r) { return r.message == text; });
    }

    TempDir root;
    RootGuard guard{root.path()};
    std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
    std::string image;
    std::string volume;
    std::string data;
    std::string package;
    // Whether the drive could be told when the user was asked about it.
    bool identified = true;
};

} // namespace

TEST_F(KeyCreation, WritesTheWholeKeyLayoutStepByStep)
{
    const std::vector<Report> reports = runCreation();
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 4, 6, 7, 9, 10, 12, 19, 21, 13, 15, 16, 17, 23}));
    EXPECT_EQ(reports.front().message, "Check package compatibility");
    EXPECT_EQ(reports.back().message, "USB key created.");

    EXPECT_EQ(readFile(volume + "boot/syslinux/syslinux.cfg"), "DEFAULT install\n");
    EXPECT_EQ(readFile(volume + "data/contacts.txt"), "contacts");
    EXPECT_EQ(readFile(volume + "data/qp873e.bios"), "bios");
    EXPECT_EQ(readFile(volume + "setupwizard"), "wizard");
    EXPECT_EQ(readFile(volume + "HardwareMaintenance/HWMaintenance.json"), "{}");
    EXPECT_EQ(readFile(volume + "data/zolt/fpga/main.bin"), "FPGA");
    EXPECT_EQ(readFile(volume + "data/zolt/dsp.bin"), "DSP");
    EXPECT_EQ(readFile(volume + "Packages/Tavrolix_15.02.01.4567.tar.gz"), readFile(package));
    // The finished key is unmounted, so it may be pulled out, and the user is told.
    EXPECT_EQ(readFile(root / "proc/mounts").find(volume), std::string::npos);
    EXPECT_FALSE(runner->callsOf("umount").empty());
    EXPECT_EQ(reports[reports.size() - 2].message, "USB key unmounted: it may be removed.");

    // The drive: partitioned, formatted FAT32 "TVQRINST", boot code and syslinux.
    const auto mkfs = runner->callsOf("mkfs.fat");
    ASSERT_EQ(mkfs.size(), 1u);
    EXPECT_EQ(mkfs[0][4], "TVQRINST");
    EXPECT_EQ(bytesAt(image, 0, 440), std::string(440, '\x42'));
    const auto syslinux = runner->callsOf("syslinux");
    ASSERT_EQ(syslinux.size(), 1u);
    EXPECT_EQ(syslinux[0].back(), image);

    // The package copy: a text line first, then percentages that reach 100.
    auto copy = std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.status == 16; });
    ASSERT_NE(copy, reports.end());
    EXPECT_EQ(copy->message, "Copy Tavrolix package.");
    EXPECT_EQ(copy->progress, -1);
    int last = -1;
    for (++copy; copy != reports.end() && copy->status == 16; ++copy) {
        EXPECT_EQ(copy->message, "Copy Tavrolix package");
        EXPECT_GT(copy->progress, last);
        last = copy->progress;
    }
    EXPECT_EQ(last, 100);
}

TEST_F(KeyCreation, PackageThatIsRefusedLeavesTheDriveUntouched)
{
    const struct
    {
        const char* what;
        std::string manifest;
        bool garbage;
        size_t reports;
        const char* cause; // in the text-only report and the refusal
    } cases[] = {
        {"requires a newer writer", R"({"usbCreatorCompatibility":"1.6.0"})", false, 4, "not compatible!"},
        {"has no manifest", "", false, 4, "holds no manifest \"Version.json\" or \"Version.txt\""},
        {"is no archive", "", true, 4, "is not a gzip-compressed tar archive."},
    };
    for (const auto& c : cases) {
        if (c.garbage)
            writeFile(package, "not an archive");
        else
            writePackage(c.manifest);
        const std::vector<Report> reports = runCreation();
        EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 3, 22})) << c.what;
        EXPECT_EQ(reports.size(), c.reports) << c.what;
        EXPECT_EQ(reports[1].progress, -1) << c.what;
        // The refusal names the real cause, not an upgrade.
        EXPECT_NE(reports[c.reports - 2].message.find(c.cause), std::string::npos) << reports[c.reports - 2].message;
        EXPECT_EQ(reports.back().message, "USB key creation failed!");
        EXPECT_TRUE(runner->calls().empty()) << c.what;
        EXPECT_TRUE(driveUntouched()) << c.what;
    }
}

TEST_F(KeyCreation, OlderPackageWithVersionTxtIsAccepted)
{
    writePackage("Tavrolix\r\n15.02.01.4567\r\n", "./Version.txt");
    EXPECT_EQ(statusSequence(runCreation()).back(), stickwriterProcess::KeyCreated);
}

TEST_F(KeyCreation, EveryInputIsCheckedBeforeTheKeyIsTouched)
{
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        const char* cause;
    } cases[] = {
        {"boot code missing", [&] { fs::remove(root / "usr/lib/syslinux/mbr/mbr.bin"); }, "Cannot read the boot code"},
        {"system archive missing", [&] { fs::remove(data + "/system/TavrolixInstall.zip"); }, "system archive"},
        {"system archive damaged", [&] { writeFile(data + "/system/TavrolixInstall.zip", "PK broken"); }, "system archive"},
        // The boot system is read whole, its data against its CRC-32s.
        {"a data byte of the system archive changed",
         [&] {
             std::string zip = QrvTest::RawZip({{"boot/vmlinuz", "kernel"}});
             zip[zip.find("kernel") + 2] ^= 0x01;
             writeFile(data + "/system/TavrolixInstall.zip", zip);
         },
         "/system/TavrolixInstall.zip is damaged (its checksum does not match). The USB key was not touched."},
        {"the system archive made with a password",
         [&] {
             const std::string zip = data + "/system/TavrolixInstall.zip";
             fs::remove(zip);
             writeFile(root / "sys/boot/vmlinuz", "kernel");
             const std::string command = "cd '" + root / "sys" + "' && zip -q -P secret '" + zip + "' boot/vmlinuz";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         "/system/TavrolixInstall.zip holds an encrypted entry boot/vmlinuz, which cannot be read."},
        {"a name in the system archive that the key's FAT cannot hold",
         [&] { writeZip(data + "/system/TavrolixInstall.zip", {{"boot/vmlinuz", "kernel"}, {"boot/a:b", "x"}}); },
         "/system/TavrolixInstall.zip holds the entry boot/a:b, whose name a FAT file system cannot hold."},
        {"an empty system archive", [&] { writeZip(data + "/system/TavrolixInstall.zip", {}); },
         "Cannot open the system archive"},
        {"maintenance folder missing", [&] { fs::remove_all(data + "/maintenance/bin"); }, "maintenance folder"},
        {"key too small", [&] { makeSparseFile(data + "/maintenance/const/big.bin", 80ull << 20); }, "too small"},
        {"no FAT file system here",
         [&] { writeFile(root / "proc/filesystems", "nodev\tproc\n\text4\n"); },
         "cannot mount the FAT file system of a USB key"},
    };
    for (const auto& c : cases) {
        SetUp();
        c.spoil();
        const std::vector<Report> reports = runCreation();
        EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 22})) << c.what;
        ASSERT_GE(reports.size(), 2u);
        EXPECT_NE(reports[reports.size() - 2].message.find(c.cause), std::string::npos)
            << c.what << ": " << reports[reports.size() - 2].message;
        EXPECT_TRUE(runner->calls().empty()) << c.what;
        EXPECT_TRUE(driveUntouched()) << c.what;
    }
}

TEST_F(KeyCreation, ManifestWithoutRequirementIsCompatible)
{
    writePackage(R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})");
    EXPECT_EQ(statusSequence(runCreation()).back(), stickwriterProcess::KeyCreated);
}

TEST_F(KeyCreation, FailedStepStopsTheCreation)
{
    runner->script("mkfs.fat", {{1, "mkfs.fat: unable to open\n"}});
    std::vector<Report> reports = runCreation();
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 4, 5, 22}));
    EXPECT_EQ(runner->callsOf("mkfs.fat").size(), 4u);
    EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again."));

    runner->script("mkfs.fat", {{0, ""}});
    runner->script("syslinux", {{1, "syslinux: cannot open device\n"}});
    reports = runCreation();
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 4, 6, 7, 9, 10, 12, 19, 20, 22}));
    EXPECT_FALSE(fileExists(volume + "Packages"));
    // The key it had mounted is unmounted again, and the user is told that
    // it was erased.
    EXPECT_FALSE(keyMounted());
    EXPECT_TRUE(said(reports, "USB key unmounted."));
    EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again."));
}

// A stop (a signal) during the microcode extraction ends the creation at the
// next block; the key is unmounted as after a failure.
TEST_F(KeyCreation, StopDuringTheMicrocodeLeavesTheKeyUnmounted)
{
    const std::vector<Report> reports = runCreation([&](stickwriterProcess& process, const Report& r) {
        if (r.status == stickwriterProcess::ExtractingUcode && r.progress >= 0) {
            EXPECT_TRUE(keyMounted()); // mounted while it is being filled
            process.requestStop();
        }
    });
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 4, 6, 7, 9, 10, 12, 19, 21, 13, 14, 22}));
    EXPECT_FALSE(keyMounted());
    EXPECT_FALSE(fileExists(volume + "Packages"));
    EXPECT_TRUE(said(reports, "USB key unmounted."));
    EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again."));
}

// A stop before the format leaves the key as it was, and says so.
TEST_F(KeyCreation, AStopBeforeTheFormatLeavesTheKeyUntouched)
{
    const std::vector<Report> reports = runCreation([&](stickwriterProcess& process, const Report& r) {
        if (r.status == stickwriterProcess::PackageCompatible && r.progress == 100)
            process.requestStop();
    });
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 22}));
    EXPECT_TRUE(said(reports, "Interrupted. The USB key was not touched."));
    EXPECT_FALSE(said(reports, "The USB key was erased and is not usable: create it again."));
    EXPECT_TRUE(runner->callsOf("mkfs.fat").empty());
    EXPECT_TRUE(driveUntouched());
}

// A stop is taken before a block of the package is read: one that comes
// once its last byte is written (while it is synced and renamed, seconds on
// a real key) lets the copy finish and the key be created, whole.
TEST_F(KeyCreation, AStopOnceThePackageIsWrittenLetsTheKeyBeCreated)
{
    const struct
    {
        int stopAt; // the copy's percentage report that the stop follows
        bool created;
    } cases[] = {{0, false}, {100, true}};
    for (const auto& c : cases) {
        SetUp();
        fs::remove_all(volume); // the key of the earlier run
        const std::vector<Report> reports = runCreation([&](stickwriterProcess& process, const Report& r) {
            if (r.status == stickwriterProcess::CopyingPackage && r.progress == c.stopAt)
                process.requestStop();
        });
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().status, c.created ? stickwriterProcess::KeyCreated : stickwriterProcess::CreationFailed)
            << c.stopAt;
        EXPECT_EQ(said(reports, "The USB key was erased and is not usable: create it again."), !c.created) << c.stopAt;
        EXPECT_EQ(fileExists(volume + "Packages/Tavrolix_15.02.01.4567.tar.gz"), c.created) << c.stopAt;
        if (c.created) {
            EXPECT_EQ(readFile(volume + "Packages/Tavrolix_15.02.01.4567.tar.gz"), readFile(package));
            EXPECT_FALSE(said(reports, "Interrupted.")) << c.stopAt;
        }
        EXPECT_FALSE(keyMounted()) << c.stopAt;
    }
}

// The format writes only the drive the user was asked about: it is compared
// on the descriptor the format writes through, once the key was taken out of
// use (seconds on a busy key), and a drive that could not be told then is
// never written. Either way the key is said to be untouched, and it is.
TEST_F(KeyCreation, TheFormatWritesOnlyTheDriveAskedAbout)
{
    const struct
    {
        const char* what;
        bool identified;
        bool replacedWhileUnmounted;
        std::string said;
    } cases[] = {
        {"another file at the key's path while it is taken out of use", true, true,
         image + ": the drive changed while the question was open: nothing was written. The USB key was not touched."},
        {"no identity taken with the question", false, false,
         image + ": the drive could not be identified when the question was asked: nothing was written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        identified = c.identified;
        // The key is mounted: the format first takes it out of use.
        writeFile(root / "proc/mounts", image + " " + volume + " vfat rw 0 0\n");
        runner->onRun = [&](const std::vector<std::string>& argv) {
            if (argv[0] == "umount" && c.replacedWhileUnmounted) {
                fs::remove(image);
                makeSparseFile(image, 64ull << 20);
            }
        };
        const size_t callsBefore = runner->calls().size();
        const std::vector<Report> reports = runCreation();
        runner->onRun = nullptr;
        EXPECT_TRUE(said(reports, c.said));
        EXPECT_FALSE(said(reports, "USB key format failed!"));
        EXPECT_FALSE(said(reports, "The USB key was erased and is not usable: create it again."));
        EXPECT_EQ(reports.back().status, stickwriterProcess::CreationFailed);
        EXPECT_TRUE(driveUntouched());
        EXPECT_TRUE(runner->callsOf("mkfs.fat").empty());
        EXPECT_EQ(runner->calls().size() - callsBefore, c.replacedWhileUnmounted ? 1u : 0u); // the one umount
    }
}

// The key holds, byte for byte, the package the creation checked: a file put
// at its path during the job (renamed over it, as a copy tool does) is not
// the one read, and one rewritten in place fails the step that reads it.
TEST_F(KeyCreation, TheKeyGetsThePackageThatWasChecked)
{
    std::string noise(256 << 10, '\0');
    uint32_t x = 95;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const std::string manifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})";
    // The microcode comes first: it is unpacked while most of the file is
    // still to be read.
    auto make = [&](const std::string& path, const std::string& microcode) {
        writeTarGz(path, {{"./Version.json", manifest},
                          {"./Install.sh", "#!/bin/sh\n"},
                          {"./apps/const/zolt/dsp.bin", microcode},
                          {"./apps/code/server.bin", noise}});
    };
    const struct
    {
        const char* what;
        int when;     // the status of the report the change follows
        bool inPlace; // the same file rewritten, not another one renamed over it
        int failedAt; // the step's failure status, 0: the key is created
        const char* said;
    } cases[] = {
        {"replaced while the microcode is unpacked", stickwriterProcess::ExtractingUcode, false, 0, nullptr},
        {"replaced before it is copied", stickwriterProcess::CopyingPackage, false, 0, nullptr},
        {"rewritten while the microcode is unpacked", stickwriterProcess::ExtractingUcode, true,
         stickwriterProcess::UcodeExtractFailed, nullptr},
        {"rewritten before it is copied", stickwriterProcess::CopyingPackage, true, stickwriterProcess::PackageCopyFailed,
         " changed since it was checked: it was not copied onto the key."},
    };
    for (const auto& c : cases) {
        SetUp();
        fs::remove_all(volume); // the key of the earlier run
        make(package, "DSP checked");
        const std::string checked = readFile(package);
        const std::string other = root / "other.tar.gz";
        make(other, "DSP other!!");
        bool changed = false;
        const std::vector<Report> reports = runCreation([&](stickwriterProcess&, const Report& r) {
            if (changed || r.status != c.when)
                return;
            changed = true;
            if (c.inPlace)
                writeFile(package, readFile(other)); // truncated and written again: the same inode
            else
                fs::rename(other, package);
        });
        ASSERT_TRUE(changed) << c.what;
        ASSERT_FALSE(reports.empty()) << c.what;
        const std::string onKey = volume + "Packages/Tavrolix_15.02.01.4567.tar.gz";
        if (c.failedAt == 0) {
            EXPECT_EQ(reports.back().status, stickwriterProcess::KeyCreated) << c.what;
            EXPECT_EQ(readFile(onKey), checked) << c.what;
            EXPECT_EQ(readFile(volume + "data/zolt/dsp.bin"), "DSP checked") << c.what;
        } else {
            const std::vector<int> sequence = statusSequence(reports);
            EXPECT_EQ(sequence[sequence.size() - 2], c.failedAt) << c.what;
            EXPECT_EQ(reports.back().status, stickwriterProcess::CreationFailed) << c.what;
            EXPECT_FALSE(fileExists(onKey)) << c.what;
            EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again.")) << c.what;
            if (c.said != nullptr) {
                EXPECT_TRUE(said(reports, "The package " + package + c.said)) << c.what;
            }
        }
    }
}

// The boot system is extracted from the file that was checked: another
// archive put at its path once the question was answered is not the one
// that goes onto the key.
TEST_F(KeyCreation, TheKeyGetsTheBootSystemThatWasChecked)
{
    const std::string other = root / "other.zip";
    writeZip(other, {{"boot/", "", ArchiveMember::Directory}, {"boot/syslinux/syslinux.cfg", "DEFAULT other\n"}});
    bool replaced = false;
    const std::vector<Report> reports = runCreation([&](stickwriterProcess&, const Report& r) {
        if (!replaced && r.status == stickwriterProcess::Formatting) {
            replaced = true;
            fs::rename(other, data + "/system/TavrolixInstall.zip");
        }
    });
    ASSERT_TRUE(replaced);
    EXPECT_EQ(reports.back().status, stickwriterProcess::KeyCreated);
    EXPECT_EQ(readFile(volume + "boot/syslinux/syslinux.cfg"), "DEFAULT install\n");
    EXPECT_TRUE(fileExists(volume + "boot/vmlinuz"));
}

// "USB key created." only once every microcode file the check counted is on
// the key with its size: one gone, or cut, after its extraction fails the
// creation (on a FAT key two names in two cases end as one file).
TEST_F(KeyCreation, TheKeyHoldsEveryMicrocodeFileItCounted)
{
    const struct
    {
        const char* what;
        const char* name;
        std::function<void(const std::string& file)> spoil;
        std::string said;
    } cases[] = {
        {"a file gone", "dsp.bin", [](const std::string& file) { fs::remove(file); }, "is not on the key ("},
        {"a file cut", "dsp.bin", [](const std::string& file) { writeFile(file, "D"); },
         "is on the key at another size: 1 instead of 3 bytes ("},
        // An empty file is one of the microcode's too: copied, and counted.
        {"an empty file gone", "empty.bin", [](const std::string& file) { fs::remove(file); }, "is not on the key ("},
    };
    const auto withEmptyFile = [this] {
        writeTarGz(package, {{"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})"},
                             {"./Install.sh", "#!/bin/sh\n"},
                             {"./apps/const/zolt/", "", ArchiveMember::Directory},
                             {"./apps/const/zolt/dsp.bin", "DSP"},
                             {"./apps/const/zolt/empty.bin", ""}});
    };
    withEmptyFile();
    const std::vector<Report> whole = runCreation();
    EXPECT_EQ(whole.back().status, stickwriterProcess::KeyCreated);
    EXPECT_TRUE(fileExists(volume + "data/zolt/empty.bin"));
    EXPECT_EQ(readFile(volume + "data/zolt/empty.bin"), "");
    for (const auto& c : cases) {
        SetUp();
        withEmptyFile();
        fs::remove_all(volume); // the key of the earlier run
        const std::string file = volume + "data/zolt/" + c.name;
        bool spoiled = false;
        const std::vector<Report> reports = runCreation([&](stickwriterProcess&, const Report& r) {
            if (!spoiled && r.status == stickwriterProcess::CopyingPackage) {
                spoiled = true;
                c.spoil(file);
            }
        });
        ASSERT_TRUE(spoiled) << c.what;
        const std::vector<int> sequence = statusSequence(reports);
        EXPECT_EQ(std::vector<int>(sequence.end() - 4, sequence.end()), (std::vector<int>{17, 13, 14, 22})) << c.what;
        EXPECT_TRUE(said(reports, "The microcode file " + std::string(c.name) + " of the package " + c.said + file + ")"))
            << c.what;
        EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again.")) << c.what;
        EXPECT_FALSE(keyMounted()) << c.what;
    }
}

// The key is written through a FAT file system, which holds two names as
// one when they differ in case: every file and folder is made there
// exclusively, so that such a pair ends in the failure that says the key was
// erased, never in one file written over the other. Whatever the package
// holds below its microcode folder is on the key, or the key is not said to
// be made: an empty file is copied, and a link (which FAT cannot hold) never
// leaves the key created without it.
TEST_F(KeyCreation, EverythingIsMadeOnTheKeysFatExclusively)
{
    FatKey fat(root / "fat.img");
    if (const std::string why = fat.unavailable(root / "try"); !why.empty())
        GTEST_SKIP() << why;
    const std::string manifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})";
    const auto packageWith = [&](std::vector<ArchiveMember> microcode) {
        std::vector<ArchiveMember> members{{"./Version.json", manifest},
                                           {"./Install.sh", "#!/bin/sh\n"},
                                           {"./apps/const/zolt/", "", ArchiveMember::Directory},
                                           {"./apps/const/zolt/main.bin", "MAIN"}};
        members.insert(members.end(), microcode.begin(), microcode.end());
        writeTarGz(package, members);
    };
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        int failedAt; // the failed step's status; 0: the key is made, -1: not made
        std::string said;
        bool oneOfTwo = false; // Contacts.txt or contacts.txt is on the key
    } cases[] = {
        {"a whole key", [&] { packageWith({{"./apps/const/zolt/empty.bin", ""}}); }, 0, ""},
        {"two maintenance files of one name in two cases",
         [&] {
             writeFile(data + "/maintenance/const/Contacts.txt", "upper case");
             writeFile(data + "/maintenance/const/contacts.txt", "lower");
         },
         stickwriterProcess::InstallerCopyFailed, " is taken on the key by another one that its FAT file system holds as "
                                                  "the same (in another case, or as its short name): nothing is written "
                                                  "over it.",
         true},
        {"a maintenance folder of the boot system's name in another case",
         [&] { writeFile(data + "/maintenance/bin/BOOT/extra.cfg", "extra"); }, stickwriterProcess::InstallerCopyFailed,
         "The name " + volume + "BOOT is taken on the key by another one"},
        {"a maintenance folder of the microcode folder's name in another case",
         [&] { writeFile(data + "/maintenance/const/ZOLT/notes.txt", "notes"); }, stickwriterProcess::UcodeExtractFailed,
         "The name " + volume + "data/zolt is taken on the key by another one"},
        {"a maintenance folder of a microcode folder's name in another case",
         [&] {
             writeFile(data + "/maintenance/const/zolt/FPGA/notes.txt", "notes");
             packageWith({{"./apps/const/zolt/fpga/", "", ArchiveMember::Directory},
                          {"./apps/const/zolt/fpga/main.bin", "FPGA"}});
         },
         stickwriterProcess::UcodeExtractFailed, "The name " + volume + "data/zolt/fpga is taken on the key by another one"},
        {"links beside an empty microcode file",
         [&] {
             packageWith({{"./apps/const/zolt/link.bin", "", ArchiveMember::Symlink, "main.bin"},
                          {"./apps/const/zolt/hard.bin", "", ArchiveMember::Hardlink, "./apps/const/zolt/main.bin"},
                          {"./apps/const/zolt/empty.bin", ""}});
         },
         -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fs::remove_all(data + "/maintenance");
        writeFile(data + "/maintenance/const/qp873e.bios", "bios");
        writeFile(data + "/maintenance/bin/setupwizard", "wizard");
        packageWith({});
        c.arrange();
        fat.serve(*runner);
        const std::vector<Report> reports = runCreation();
        runner->onRun = nullptr;
        ASSERT_TRUE(fat.unmount());
        ASSERT_FALSE(reports.empty());
        const std::map<std::string, std::uint64_t> held = fat.files(root / "scratch");
        if (c.failedAt == 0) {
            EXPECT_EQ(reports.back().status, stickwriterProcess::KeyCreated);
            EXPECT_EQ(held.count("data/zolt/empty.bin"), 1u);
            EXPECT_EQ(held.count("data/zolt/empty.bin") ? held.at("data/zolt/empty.bin") : 1u, 0u);
            EXPECT_EQ(held.count("data/zolt/main.bin") ? held.at("data/zolt/main.bin") : 0u, 4u);
            EXPECT_EQ(held.count("boot/syslinux/syslinux.cfg"), 1u);
            EXPECT_EQ(held.count("Packages/Tavrolix_15.02.01.4567.tar.gz") ? held.at("Packages/Tavrolix_15.02.01.4567.tar.gz")
                                                                          : 0u,
                      fs::file_size(package));
            continue;
        }
        // Links are refused as the package is checked, or fail where they
        // would be written: the key is never said to be made without them.
        EXPECT_EQ(reports.back().status, stickwriterProcess::CreationFailed);
        if (c.failedAt < 0)
            continue;
        const std::vector<int> sequence = statusSequence(reports);
        EXPECT_EQ(sequence[sequence.size() - 2], c.failedAt);
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                                [&](const Report& r) { return r.message.find(c.said) != std::string::npos; }))
            << reports.back().message;
        EXPECT_TRUE(said(reports, "The USB key was erased and is not usable: create it again."));
        if (c.oneOfTwo) {
            // The one copied first is on the key with its own bytes.
            const bool upper = held.count("data/Contacts.txt") == 1;
            const bool lower = held.count("data/contacts.txt") == 1;
            EXPECT_NE(upper, lower);
            EXPECT_EQ(upper ? held.at("data/Contacts.txt") : lower ? held.at("data/contacts.txt") : 0u, upper ? 10u : 5u);
        }
    }
}

// "./Install.sh" and "Install.sh" are one entry to every rule of both tools:
// a package made either way gives the same verdict, room count and key.
TEST_F(KeyCreation, NamesWithOrWithoutALeadingDotSlashMakeTheSameKey)
{
    auto files = [&] {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(volume))
            if (e.is_regular_file())
                found[fs::relative(e.path(), volume).string()] = readFile(e.path().string());
        return found;
    };
    std::vector<std::map<std::string, std::string>> keys;
    std::vector<uint64_t> microcode;
    for (const std::string lead : {"./", ""}) {
        SetUp();
        fs::remove_all(volume); // the key of the earlier run
        fs::remove(package);
        writeTarGz(package, {{lead + "Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})"},
                             {lead + "Install.sh", "#!/bin/sh\n"},
                             {lead + "apps/const/zolt/", "", ArchiveMember::Directory},
                             {lead + "apps/const/zolt/fpga/main.bin", "FPGA"},
                             {lead + "apps/const/zolt/dsp.bin", "DSP"}});
        const auto contents = Qrv::Tavrolix::InstallerLib::ReadPackageContents(package);
        EXPECT_EQ(contents.problem, "") << "lead \"" << lead << "\"";
        EXPECT_EQ(contents.microcodeFiles, 2u) << "lead \"" << lead << "\"";
        microcode.push_back(contents.microcodeBytes);
        const std::vector<Report> reports = runCreation();
        EXPECT_EQ(reports.back().status, stickwriterProcess::KeyCreated) << "lead \"" << lead << "\"";
        EXPECT_TRUE(said(reports, "Ucode extracted.")) << "lead \"" << lead << "\"";
        std::map<std::string, std::string> key = files();
        key.erase("Packages/Tavrolix_15.02.01.4567.tar.gz"); // the two packages differ in their names
        keys.push_back(key);
    }
    EXPECT_EQ(microcode[0], microcode[1]);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[1]["data/zolt/fpga/main.bin"], "FPGA");
    EXPECT_EQ(keys[1]["data/zolt/dsp.bin"], "DSP");
}

// A package without microcode makes a key without any, and the creation
// says so instead of "Ucode extracted.".
TEST_F(KeyCreation, APackageWithoutMicrocodeSaysSo)
{
    writeTarGz(package, {{"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})"},
                         {"./Install.sh", "#!/bin/sh\n"},
                         {"./apps/code/server", "server"}});
    const std::vector<Report> reports = runCreation();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back().status, stickwriterProcess::KeyCreated);
    EXPECT_FALSE(said(reports, "Ucode extracted."));
    const auto outcome = std::find_if(reports.begin(), reports.end(), [](const Report& r) {
        return r.status == stickwriterProcess::UcodeExtracted;
    });
    ASSERT_NE(outcome, reports.end());
    EXPECT_EQ(outcome->message, "No ucode in the package.");
    EXPECT_TRUE(said(reports, "The package holds no microcode (no file below apps/const/zolt/)."));
    // The last detail, which the window's result box shows.
    EXPECT_EQ(reports[reports.size() - 2].message,
              "The key holds no microcode: the package Tavrolix_15.02.01.4567.tar.gz has none.");
    EXPECT_EQ(reports[reports.size() - 2].progress, -1);
    EXPECT_TRUE(fs::is_empty(volume + "data/zolt"));
}

// The room a package needs on the key is what it unpacks to: a small package
// whose microcode unpacks to 2.5 GB is refused for a 2 GB key before the key
// is erased, with the sizes named.
TEST_F(KeyCreation, RoomIsCountedFromTheUnpackedSizes)
{
    if (std::system("command -v tar >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tar is not installed";
    const std::string tree = root / "tree";
    writeFile(tree + "/Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})");
    writeFile(tree + "/Install.sh", "#!/bin/sh\n");
    makeSparseFile(tree + "/apps/const/zolt/fpga.bin", 2560ull << 20);
    // A sparse member: its header gives the whole size, its data is small.
    const std::string command = "tar -C '" + tree + "' -S -czf '" + package
        + "' ./Version.json ./Install.sh ./apps 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_LT(fs::file_size(package), 4u << 20);
    makeSparseFile(image, 2ull << 30);

    stickwriterProcess process;
    prepare(process);
    const std::string problem = process.creationProblem();
    EXPECT_NE(problem.find("The USB key is too small: "), std::string::npos) << problem;
    EXPECT_NE(problem.find("its microcode 2561 MB once unpacked"), std::string::npos) << problem;
    EXPECT_NE(problem.find("2048 MB on the key"), std::string::npos) << problem;

    const std::vector<Report> reports = runCreation();
    EXPECT_EQ(statusSequence(reports), (std::vector<int>{1, 2, 22}));
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_TRUE(driveUntouched());
}

// The key writer and the installer judge a package alike: a key is made for
// exactly the packages the installer then installs, and refused (the key
// untouched) for the others, a damaged one among them whatever part of it
// was damaged.
// A package path that names no regular file is refused at once by both
// tools, in the same words: nothing waits on a FIFO that no one writes, nor
// reads a device that never ends.
TEST_F(KeyCreation, APackageThatIsNoRegularFileIsRefusedAtOnceByBothTools)
{
    const std::string fifo = root / "packages/feed";
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* is;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(package.c_str(), 0600), 0); }, "a FIFO"},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             fs::create_symlink(fifo, package);
         },
         "a FIFO"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", package); }, "a character device"},
        {"a folder", [&] { fs::create_directory(package); }, "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(package);
        fs::remove_all(fifo);
        c.make();
        const std::string words =
            "The package " + package + " is " + c.is + ", not a package file: a package is read from a regular file.";
        EXPECT_EQ(Qrv::Tavrolix::InstallerLib::InstallPackage(package.c_str()).Problem(), words);
        stickwriterProcess process;
        prepare(process);
        EXPECT_EQ(process.creationProblem(), words);
        EXPECT_EQ(statusSequence(runCreation()), (std::vector<int>{1, 3, 22}));
        EXPECT_TRUE(driveUntouched());
        std::ostringstream out;
        EXPECT_EQ(Qrv::Tavrolix::InstallerLib::InstallPackage(package.c_str()).Install(out),
                  Qrv::Tavrolix::InstallerLib::InstallPackage::InvalidPackage);
        EXPECT_NE(out.str().find(words), std::string::npos) << out.str();
    }
    fs::remove_all(package);
    fs::remove_all(fifo);
}

TEST_F(KeyCreation, KeyWriterAndInstallerGiveOnePackageVerdict)
{
    const std::string manifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})";
    // Content that does not compress: a cut in the archive cuts a member.
    std::string noise(256 << 10, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const ArchiveMember script{"./Install.sh", "#!/bin/sh\n"};
    const ArchiveMember payload{"./apps/code/server.bin", noise};
    const ArchiveMember text{"./apps/code/readme.txt", numberedLines(2000)};
    const std::string linuxPackage = package;
    const std::string dosPackage = root / "packages/150201.zip";
    const char* const checksum = " is damaged (its checksum does not match).";
    const char* const unreadable = " is damaged: it cannot be read to its end.";
    const char* const pastEnd = " is damaged: it holds data past its end.";
    const char* const notGzip = " is not a gzip-compressed tar archive.";
    const char* const overlap = " is damaged: its entries overlap one another or its central directory.";
    const std::vector<ArchiveMember> dosMembers{{"150201/", "", ArchiveMember::Directory},
                                                {"150201/SCRIPTS/REINSTAL.BAT", numberedLines(50)},
                                                {"150201/img.zip", noise}};
    const std::vector<ArchiveMember> good{{"./Version.json", manifest}, script, text, {"./apps/const/zolt/dsp.bin", noise}};
    // A package of two gzip members, split after its first two entries.
    auto firstMember = [&](const std::string& tar) { return gzipBytes(tar.substr(0, tar.find(numberedLines(1)) - 512)); };
    auto twoMembers = [&](const std::string& tar) {
        const size_t split = tar.find(numberedLines(1)) - 512;
        return gzipBytes(tar.substr(0, split)) + gzipBytes(tar.substr(split));
    };
    // What the real unzip makes of a zip row, where the row says: a zip the
    // check accepts it always reads whole.
    enum class Unzip { NotAZip, Reads, Fails, Unknown };
    const struct
    {
        const char* what;
        std::function<void()> make;
        bool good;
        const char* said = nullptr; // the end of both refusals, when fixed
        Unzip unzip = Unzip::Unknown;
        // Its files, put on a FAT file system as they go onto one, are not
        // all held there as named.
        bool fatHoldsNot = false;
    } cases[] = {
        {"good", [&] { writeTarGz(package, {{"./Version.json", manifest}, script, payload}); }, true},
        {"older manifest only", [&] { writeTarGz(package, {{"./Version.txt", "Tavrolix\n15.02.01.4567\n"}, script}); }, true},
        {"no install script", [&] { writeTarGz(package, {{"./Version.json", manifest}, payload}); }, false},
        {"install script in a folder only",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, {"./tools/Install.sh", "#!/bin/sh\n"}}); }, false},
        {"no manifest", [&] { writeTarGz(package, {script, payload}); }, false},
        {"not an archive", [&] { writeFile(package, "not an archive at all"); }, false},
        {"cut short",
         [&] {
             writeTarGz(package, {{"./Version.json", manifest}, script, payload});
             const std::string whole = readFile(package);
             writeFile(package, whole.substr(0, whole.size() / 2));
         },
         false},
        {"a bit flipped in the data",
         [&] {
             writeTarGz(package, {{"./Version.json", manifest}, script, text});
             flipBit(package, fs::file_size(package) / 2, 3);
         },
         false, checksum},
        {"a byte flipped in a stored block",
         [&] {
             // Noise is stored, not compressed: only the checksum tells.
             writeTarGz(package, {{"./Version.json", manifest}, script, payload});
             flipBit(package, fs::file_size(package) / 2, 0);
         },
         false, checksum},
        {"trailer CRC flipped",
         [&] {
             writeTarGz(package, {{"./Version.json", manifest}, script, text});
             flipBit(package, fs::file_size(package) - 8, 5);
         },
         false, checksum},
        {"trailer length flipped",
         [&] {
             writeTarGz(package, {{"./Version.json", manifest}, script, text});
             flipBit(package, fs::file_size(package) - 2, 1);
         },
         false, checksum},
        {"zip member byte flipped",
         [&] {
             package = dosPackage;
             writeZip(package, {{"150201/SCRIPTS/REINSTAL.BAT", numberedLines(50)}, {"150201/img.zip", noise}});
             // In the image's data (stored: noise does not compress).
             flipBit(package, fs::file_size(package) / 2, 2);
         },
         false, checksum},
        // The gzip layer is whole in what follows; only the tar or the zip
        // inside can tell.
        {"a tar header's checksum fails",
         [&] {
             std::string tar = tarBytes({{"./Version.json", manifest}, script, text});
             // A letter of the second header's name: libarchive would skip
             // to the next header that checks, the script missing.
             const size_t name = tar.find("./Install.sh");
             ASSERT_NE(name, std::string::npos);
             tar[name + 2] ^= 0x20;
             writeFile(package, gzipBytes(tar));
         },
         false, unreadable},
        {"a plain tar",
         [&] { writeFile(package, tarBytes({{"./Version.json", manifest}, script, text})); },
         false, notGzip},
        {"a plain tar with a byte of its script changed",
         [&] {
             std::string tar = tarBytes({{"./Version.json", manifest}, script, text});
             tar[tar.find("#!/bin/sh") + 2] = 'X';
             writeFile(package, tar);
         },
         false, notGzip},
        {"two gzip members", [&] { writeFile(package, twoMembers(tarBytes(good))); }, true},
        {"cut at a gzip member boundary",
         [&] { writeFile(package, firstMember(tarBytes(good))); },
         false, unreadable},
        {"zeros after a gzip member",
         [&] { writeFile(package, firstMember(tarBytes(good)) + std::string(8192, '\0')); },
         false, unreadable},
        {"whole but without its end-of-archive blocks",
         [&] { writeFile(package, gzipBytes(tarBytes(good, false))); }, false, unreadable},
        {"two tar streams in two members",
         [&] {
             const std::vector<ArchiveMember> other{{"./Version.json", manifest}, {"./Install.sh", "#!/bin/sh\nrm -rf /\n"}};
             writeFile(package, gzipBytes(tarBytes(good, false)) + gzipBytes(tarBytes(other)));
         },
         false, " holds the entry Version.json twice: it is ambiguous."},
        {"a second tar stream after a whole one",
         [&] {
             const std::vector<ArchiveMember> other{{"./apps/code/extra.bin", "extra"}};
             writeFile(package, gzipBytes(tarBytes(good)) + gzipBytes(tarBytes(other)));
         },
         false, pastEnd},
        {"Install.sh twice, with and without \"./\"",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, text, {"Install.sh", "#!/bin/sh\nexit 0\n"}}); },
         false, " holds the entry Install.sh twice: it is ambiguous."},
        {"the first 512 bytes of its tar zeroed",
         [&] {
             std::string tar = tarBytes(good);
             std::fill_n(tar.begin(), 512, '\0');
             writeFile(package, gzipBytes(tar));
         },
         false, pastEnd},
        {"zip local name flipped",
         [&] {
             package = dosPackage;
             writeZip(package, {{"150201/SCRIPTS/REINSTAL.BAT", numberedLines(50)}, {"150201/img.zip", noise}});
             // A letter of the first local header's name (which follows its 30 bytes).
             flipBit(package, 30 + 3, 0);
         },
         false, " is damaged: its local headers do not match its central directory."},
        // What reads the package next: unzip, for a DOS package; the key's
        // FAT for the microcode; the FAT partition for a DOS package.
        {"a DOS package", [&] { package = dosPackage; writeZip(package, dosMembers); }, true},
        {"a DOS package made by zip",
         [&] {
             package = dosPackage;
             writeFile(root / "dos/150201/SCRIPTS/REINSTAL.BAT", numberedLines(50));
             writeFile(root / "dos/150201/img.zip", noise);
             const std::string command = "cd '" + root / "dos" + "' && rm -f '" + package + "' && zip -qr '" + package + "' 150201";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         true},
        {"an empty DOS package", [&] { package = dosPackage; writeZip(package, {}); }, false, nullptr, Unzip::Fails},
        {"a zip entry inside another's data",
         [&] {
             package = dosPackage;
             const QrvTest::RawZipEntry inner{"150201/SCRIPTS/REINSTAL.BAT", "rem\r\n"};
             const QrvTest::RawZipEntry outer{"150201/img.zip", "AAAA" + QrvTest::ZipLocalHeader(inner) + inner.data};
             const std::string body = QrvTest::ZipLocalHeader(outer) + outer.data;
             const std::string directory = QrvTest::ZipDirectoryRecord(outer, 0)
                 + QrvTest::ZipDirectoryRecord(inner, static_cast<uint32_t>(30 + outer.name.size() + 4));
             writeFile(package, body + directory
                           + QrvTest::ZipEndRecord(2, static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(body.size())));
         },
         false, overlap, Unzip::Fails},
        {"a zip local header named twice",
         [&] {
             package = dosPackage;
             const QrvTest::RawZipEntry image{"150201/img.zip", "image"};
             const std::string body = QrvTest::ZipLocalHeader(image) + image.data;
             const std::string directory = QrvTest::ZipDirectoryRecord(image, 0) + QrvTest::ZipDirectoryRecord(image, 0);
             writeFile(package, body + directory
                           + QrvTest::ZipEndRecord(2, static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(body.size())));
         },
         false, overlap, Unzip::Fails},
        {"a zip entry its attributes call a folder, carrying data",
         [&] {
             package = dosPackage;
             QrvTest::RawZipEntry folder{"150201/SCRIPTS", "data"};
             folder.attributes = QrvTest::kRawZipFolder;
             writeFile(package, QrvTest::RawZip({folder, {"150201/img.zip", "image"}}));
         },
         false, " is damaged: its entry 150201/SCRIPTS is a folder by its attributes and a file by its name."},
        {"a zip whose end record claims a directory of 3 GiB (a sparse file)",
         [&] {
             package = dosPackage;
             makeSparseFile(package, 3ull << 30);
             std::ofstream(package, std::ios::binary | std::ios::app)
                 << QrvTest::ZipEndRecord(0xfffe, static_cast<uint32_t>((3ull << 30) - 100), 100);
         },
         false, unreadable, Unzip::Fails},
        {"a zip whose zip64 end record claims a directory of 5 GiB (a sparse file)",
         [&] {
             package = dosPackage;
             makeSparseFile(package, 5ull << 30);
             std::ofstream(package, std::ios::binary | std::ios::app)
                 << QrvTest::Zip64EndRecords(5ull << 30, 1u << 20, (5ull << 30) - 100, 100);
         },
         false, unreadable, Unzip::Fails},
        {"a zip made with a password",
         [&] {
             package = dosPackage;
             writeFile(root / "dos/150201/SCRIPTS/REINSTAL.BAT", numberedLines(50));
             const std::string command = "cd '" + root / "dos" + "' && rm -f '" + package + "' && zip -q -P secret '" + package + "' 150201/SCRIPTS/REINSTAL.BAT";
             ASSERT_EQ(std::system(command.c_str()), 0) << command;
         },
         false, " holds an encrypted entry 150201/SCRIPTS/REINSTAL.BAT, which cannot be read.", Unzip::Fails},
        {"prog.exe beside PROG.EXE in a DOS package",
         [&] {
             package = dosPackage;
             writeZip(package, {{"150201/prog.exe", "one"}, {"150201/PROG.EXE", "two two"}});
         },
         false, " holds 150201/prog.exe and 150201/PROG.EXE, which are one name on a FAT file system: it is ambiguous.",
         Unzip::Reads, true},
        {"A.bin beside a.bin in the microcode",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/A.bin", "one"}, {"./apps/const/zolt/a.bin", "two two"}}); },
         false, " holds apps/const/zolt/A.bin and apps/const/zolt/a.bin, which are one name on a FAT file system: it is ambiguous.",
         Unzip::NotAZip, true},
        {"main.bin beside MAIN.BIN in a microcode folder",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/fpga/main.bin", "one"}, {"./apps/const/zolt/fpga/MAIN.BIN", "two two"}}); },
         false, " holds apps/const/zolt/fpga/main.bin and apps/const/zolt/fpga/MAIN.BIN, which are one name on a FAT file system: it is ambiguous.",
         Unzip::NotAZip, true},
        {"a microcode name the key's FAT cannot hold",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/cam:1.bin", "one"}}); },
         false, " holds the entry apps/const/zolt/cam:1.bin, whose name a FAT file system cannot hold.", Unzip::NotAZip, true},
        {"A.bin beside a.bin where the server's ext4 takes them",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/code/A.bin", "one"}, {"./apps/code/a.bin", "two"}, {"./apps/const/zolt/dsp.bin", "DSP"}}); },
         true},
        // The end record every reader takes is the one judged.
        {"a zip whose comment holds another zip's end record",
         [&] {
             package = dosPackage;
             // The overlap case, its end record claiming 5 bytes of comment
             // none of which follow: unzip and libarchive take it.
             const QrvTest::RawZipEntry inner{"150201/SCRIPTS/REINSTAL.BAT", "rem\r\n"};
             const QrvTest::RawZipEntry outer{"150201/img.zip", "AAAA" + QrvTest::ZipLocalHeader(inner) + inner.data};
             const std::string body = QrvTest::ZipLocalHeader(outer) + outer.data;
             const std::string directory = QrvTest::ZipDirectoryRecord(outer, 0)
                 + QrvTest::ZipDirectoryRecord(inner, static_cast<uint32_t>(30 + outer.name.size() + 4));
             const std::string other = body + directory
                 + QrvTest::ZipEndRecord(2, static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(body.size()), 5);
             writeFile(package, QrvTest::RawZip({{"150201/SCRIPTS/REINSTAL.BAT", numberedLines(50)}, {"150201/img.zip", "image"}}, other));
         },
         false, " is damaged: its end record is not the one every reader takes (another follows it, or its comment does not end the file).",
         Unzip::Fails},
        {"a zip with bytes after its comment",
         [&] {
             package = dosPackage;
             writeFile(package, QrvTest::RawZip({{"150201/img.zip", "image"}}, "made") + "more");
         },
         false, " is damaged: its end record is not the one every reader takes (another follows it, or its comment does not end the file)."},
        {"a zip whose end record counts no entries",
         [&] {
             package = dosPackage;
             const QrvTest::RawZipEntry image{"150201/img.zip", "image"};
             const std::string body = QrvTest::ZipLocalHeader(image) + image.data;
             const std::string directory = QrvTest::ZipDirectoryRecord(image, 0);
             writeFile(package, body + directory + QrvTest::ZipEndRecord(0, 0, static_cast<uint32_t>(body.size() + directory.size())));
         },
         false, " is damaged: it holds bytes before its central directory that no entry accounts for.", Unzip::Fails},
        // A name is judged as the archive holds it, in every locale.
        {"a name beyond ASCII in a Linux package",
         [&] {
             const Utf8Names utf8;
             writeTarGz(package, {{"./Version.json", manifest}, script, {"./boot/\xc3\xa4.txt", "text"}, {"./apps/const/zolt/\xc3\xa4.bin", "DSP"}});
         },
         true},
        {"\xc3\x84.bin beside \xc3\xa4.bin in the microcode",
         [&] {
             const Utf8Names utf8;
             writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/\xc3\x84.bin", "one"}, {"./apps/const/zolt/\xc3\xa4.bin", "two two"}});
         },
         false, " holds apps/const/zolt/\xc3\x84.bin and apps/const/zolt/\xc3\xa4.bin, which are one name on a FAT file system: it is ambiguous.",
         Unzip::NotAZip, true},
        {"a DOS package with names beyond ASCII marked as UTF-8",
         [&] {
             package = dosPackage;
             QrvTest::RawZipEntry composed{"150201/\xc3\xa9t\xc3\xa9.txt", "one"};
             QrvTest::RawZipEntry greek{"150201/\xce\xb1\xce\xb2\xce\xb3 long name.txt", "two"};
             composed.flags = greek.flags = 0x800;
             writeFile(package, QrvTest::RawZip({composed, greek, {"150201/img.zip", "image"}}));
         },
         true},
        // unzip reads them in the MS-DOS code page: both become "+\xae.txt".
        {"a DOS package with names beyond ASCII from MS-DOS, not marked as UTF-8",
         [&] {
             package = dosPackage;
             QrvTest::RawZipEntry first{"150201/\xc3\xa9.txt", "one"};
             QrvTest::RawZipEntry second{"150201/\xc5\xa9.txt", "two"};
             first.host = second.host = 0;
             first.attributes = second.attributes = 0;
             writeFile(package, QrvTest::RawZip({first, second}));
         },
         false, " holds the entry 150201/\xc3\xa9.txt, whose name is not ASCII and not marked as UTF-8: its readers spell it differently.",
         Unzip::Reads},
        // unzip makes a link of it; libarchive a 13-byte file.
        {"a link's mode under Atari in a DOS package",
         [&] {
             package = dosPackage;
             QrvTest::RawZipEntry link{"150201/link", "/etc/hostname"};
             link.host = 5;
             link.attributes = 0120777u << 16;
             writeFile(package, QrvTest::RawZip({{"150201/img.zip", "image"}, link}));
         },
         false, " holds the link 150201/link, which a FAT file system cannot hold.", Unzip::Reads},
        // FAT gives the first the short name the second is written as.
        {"abcdefghij.txt beside ABCDEF~1.TXT in a DOS package",
         [&] {
             package = dosPackage;
             writeZip(package, {{"150201/abcdefghij.txt", "one"}, {"150201/ABCDEF~1.TXT", "two two"}});
         },
         false, " holds 150201/abcdefghij.txt and 150201/ABCDEF~1.TXT, which are one name on a FAT file system: it is ambiguous.",
         Unzip::Reads, true},
        {"mainimage.bin beside MAINIM~1.BIN in the microcode",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/mainimage.bin", "one"}, {"./apps/const/zolt/MAINIM~1.BIN", "two two"}}); },
         false, " holds apps/const/zolt/mainimage.bin and apps/const/zolt/MAINIM~1.BIN, which are one name on a FAT file system: it is ambiguous.",
         Unzip::NotAZip, true},
        {"the MS-DOS clock in a DOS package",
         [&] {
             package = dosPackage;
             writeZip(package, {{"150201/img.zip", "image"}, {"150201/CLOCK$", "tick"}});
         },
         false, " holds the entry 150201/CLOCK$, whose name a FAT file system cannot hold.", Unzip::Reads},
        // The key's FAT holds no link: the microcode would be left out.
        {"a symbolic link in the microcode",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/main.bin", "FPGA"}, {"./apps/const/zolt/current.bin", "", ArchiveMember::Symlink, "main.bin"}}); },
         false, " holds the link apps/const/zolt/current.bin, which a FAT file system cannot hold.", Unzip::NotAZip},
        {"a hard link in the microcode",
         [&] { writeTarGz(package, {{"./Version.json", manifest}, script, {"./apps/const/zolt/main.bin", "FPGA"}, {"./apps/const/zolt/same.bin", "", ArchiveMember::Hardlink, "./apps/const/zolt/main.bin"}}); },
         false, " holds the link apps/const/zolt/same.bin, which a FAT file system cannot hold.", Unzip::NotAZip},
    };
    const bool unzip = std::system("command -v unzip >/dev/null 2>&1") == 0;
    for (const auto& c : cases) {
        package = linuxPackage;
        c.make();
        const std::string installer = Qrv::Tavrolix::InstallerLib::InstallPackage(package.c_str()).Problem();
        if (unzip && package == dosPackage) {
            const int status = std::system(("unzip -tqq '" + package + "' >/dev/null 2>&1").c_str());
            if (c.good || c.unzip == Unzip::Reads) {
                EXPECT_EQ(status, 0) << c.what << ": unzip -t does not read it whole";
            }
            if (c.unzip == Unzip::Fails) {
                EXPECT_NE(status, 0) << c.what << ": unzip -t reads it whole";
            }
            // What the check accepts, unzip writes as the files it counted:
            // names as the archive holds them, kinds and contents.
            if (installer.empty()) {
                const std::string out = root / "unzipped";
                EXPECT_EQ(QrvTest::RunProgram({"unzip", "-o", "-qq", package, "-d", out}), 0) << c.what;
                const auto written = QrvTest::WrittenTree(out);
                const auto counted = QrvTest::CheckedTree(package, true);
                EXPECT_EQ(written, counted) << c.what << ": unzip wrote " << QrvTest::ShowTree(written);
                fs::remove_all(out);
            }
        }
        // Where a FAT file system can be made: an accepted package's files
        // that go onto FAT are all held there, those of a FAT row not. FAT
        // compares names with their case folded, and may keep one that
        // fits a short name in upper case only (mtools does so with a
        // letter beyond ASCII).
        if (c.good || c.fatHoldsNot) {
            QrvTest::FatImage fat(root / "fat.img", root / "fat");
            if (fat.Made()) {
                const auto folded = [](const std::map<std::string, uint64_t>& files) {
                    std::map<std::string, uint64_t> out;
                    for (const auto& [name, size] : files)
                        out[QString::fromStdString(name).toUpper().toStdString()] = size;
                    return out;
                };
                bool refused = false;
                std::map<std::string, uint64_t> put;
                for (const auto& [name, content] : filesGoingOntoFat(package, package == dosPackage)) {
                    refused = !fat.Put(name, content) || refused;
                    put[name] = content.size();
                }
                EXPECT_EQ(!refused && folded(fat.Files()) == folded(put) && fat.Files().size() == put.size(), c.good)
                    << c.what << ": on FAT";
            }
        }
        stickwriterProcess process;
        prepare(process);
        const std::string keyWriter = process.creationProblem();
        EXPECT_EQ(installer.empty(), c.good) << c.what << ": " << installer;
        if (c.good && package == dosPackage) {
            // A whole DOS package is the installer's alone.
            EXPECT_EQ(keyWriter, "The package " + package + " is a DOS package: an installation key carries a Linux package (.tar.gz)");
            continue;
        }
        EXPECT_EQ(keyWriter.empty(), c.good) << c.what << ": " << keyWriter;
        // The same words in both.
        EXPECT_EQ(keyWriter, installer) << c.what;
        if (c.said != nullptr) {
            EXPECT_EQ(installer, "The package " + package + c.said) << c.what;
        }
        if (c.good)
            continue;
        EXPECT_EQ(statusSequence(runCreation()), (std::vector<int>{1, 3, 22})) << c.what;
        EXPECT_TRUE(driveUntouched()) << c.what;
        // The installer refuses it before its first write, and neither
        // tool's extraction takes it: the same words, nothing left behind.
        std::ostringstream out;
        Qrv::Tavrolix::InstallerLib::InstallPackage installation(package.c_str());
        EXPECT_EQ(installation.Install(out), Qrv::Tavrolix::InstallerLib::InstallPackage::InvalidPackage) << c.what;
        EXPECT_NE(out.str().find(installer), std::string::npos) << c.what << ": " << out.str();
        if (c.said == nullptr)
            continue;
        const std::string work = root / "work";
        fs::create_directories(work);
        const std::string damage = installer.substr(std::string("The package ").size(),
                                                    installer.size() - std::string("The package .").size());
        std::vector<Report> reports;
        ProgressCallback collect = [&](const std::string& m, int p) { reports.push_back({m, p, 0}); };
        if (package == dosPackage) {
            ZipExtractor zip(package.c_str());
            zip.progressCallback = &collect;
            EXPECT_FALSE(zip.extractAll(work.c_str(), "m")) << c.what;
        } else {
            const fs::path before = fs::current_path();
            fs::current_path(work);
            EXPECT_FALSE(installation.ExtractFileFomTar("Install.sh")) << c.what;
            fs::current_path(before);
            EXPECT_EQ(installation.ExtractionProblem(), installer) << c.what;
            TarGzExtractor microcode(package.c_str());
            microcode.progressCallback = &collect;
            EXPECT_FALSE(microcode.extractEntries(Qrv::Tavrolix::InstallerLib::MicrocodePrefix, (work + "/zolt/").c_str(),
                                                  "m"))
                << c.what;
        }
        // A file that does not open as a package's archive fails without a
        // report (the check has said why); any other failure says it.
        if (c.said != notGzip) {
            ASSERT_FALSE(reports.empty()) << c.what;
            EXPECT_EQ(reports.back().message, damage) << c.what;
        }
        EXPECT_TRUE(fs::is_empty(work)) << c.what << ": " << fs::directory_iterator(work)->path();
        fs::remove_all(work);
    }
}

// Single-bit flips of one ordinary package, at places and bits drawn from a
// fixed seed: every copy is refused by both tools, and neither extraction
// leaves a file of it behind (the installer's script above all). The gzip
// header's first ten bytes are left out: its time, flags and system fields
// carry no checksum, so a flip there leaves the package's content whole.
TEST_F(KeyCreation, EverySingleBitFlipOfAPackageIsRefused)
{
    writeTarGz(package, {{"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})"},
                         {"./Install.sh", "#!/bin/sh\necho installing\n"},
                         {"./apps/code/readme.txt", numberedLines(1500)},
                         {"./apps/const/zolt/dsp.bin", numberedLines(300)}});
    const std::string good = readFile(package);
    ASSERT_GT(good.size(), 4096u);
    const std::string work = root / "work";
    const std::string zolt = root / "zolt/";
    fs::create_directories(work);
    fs::create_directories(zolt);
    std::mt19937 random(89);
    std::uniform_int_distribution<size_t> place(10, good.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    std::vector<std::string> passed;
    for (int i = 0; i < 200; ++i) {
        const size_t at = place(random);
        const int which = bit(random);
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << which));
        writeFile(package, bytes);
        const std::string flip = "byte " + std::to_string(at) + " bit " + std::to_string(which);

        Qrv::Tavrolix::InstallerLib::InstallPackage installer(package.c_str());
        const std::string verdict = installer.Problem();
        stickwriterProcess process;
        prepare(process);
        if (verdict.find("The package " + package + " is damaged") != 0 || process.creationProblem() != verdict)
            passed.push_back(flip + ": " + verdict);
        const fs::path before = fs::current_path();
        fs::current_path(work);
        const bool extracted = installer.ExtractFileFomTar("Install.sh");
        fs::current_path(before);
        TarGzExtractor microcode(package.c_str());
        if (extracted || fileExists(work + "/Install.sh"))
            passed.push_back(flip + ": the installer's script was extracted");
        if (microcode.extractEntries(Qrv::Tavrolix::InstallerLib::MicrocodePrefix, zolt.c_str(), "Extract ucode")
            || !fs::is_empty(zolt))
            passed.push_back(flip + ": the microcode was extracted");
        fs::remove_all(zolt);
        fs::create_directories(zolt);
    }
    EXPECT_TRUE(passed.empty()) << passed.size() << " flips passed, first: " << passed.front();
}

TEST(PackageCopy, ReportsPercentagesAndGuardsAnEmptyFile)
{
    TempDir dir;
    const struct
    {
        uint64_t size;
        std::vector<int> percentages;
    } cases[] = {
        {0, {100}},
        {3u << 20, {0, 33, 66, 100}},
    };
    for (const auto& c : cases) {
        writeFile(dir / "package", std::string(c.size, 'p'));
        fs::remove(dir / "copy"); // each copy goes onto a new key
        stickwriterProcess process;
        std::vector<int> percentages;
        QObject::connect(&process, &stickwriterProcess::progress, [&](const QString& m, int p, int s) {
            EXPECT_EQ(m, "Copy Tavrolix package");
            EXPECT_EQ(s, stickwriterProcess::CopyingPackage);
            percentages.push_back(p);
        });
        EXPECT_TRUE(process.copyFileWithProgress((dir / "package").c_str(), (dir / "copy").c_str()));
        EXPECT_EQ(percentages, c.percentages);
        EXPECT_EQ(readFile(dir / "copy"), std::string(c.size, 'p'));
    }
    stickwriterProcess process;
    EXPECT_FALSE(process.copyFileWithProgress((dir / "missing").c_str(), (dir / "copy2").c_str()));
    EXPECT_FALSE(process.copyFileWithProgress((dir / "package").c_str(), (dir / "no/such/folder/copy").c_str()));
    EXPECT_FALSE(fileExists(dir / "copy2"));
    // The copy is made exclusively: a file there is not written over, and
    // the copy says so.
    std::vector<std::string> said;
    QObject::connect(&process, &stickwriterProcess::progress, [&](const QString& m, int p, int) {
        if (p < 0)
            said.push_back(m.toStdString());
    });
    writeFile(dir / "copy", "there before");
    EXPECT_FALSE(process.copyFileWithProgress((dir / "package").c_str(), (dir / "copy").c_str()));
    EXPECT_EQ(readFile(dir / "copy"), "there before");
    EXPECT_EQ(said, std::vector<std::string>{dir / "copy" + " is on the key already: nothing is written over it."});
}
