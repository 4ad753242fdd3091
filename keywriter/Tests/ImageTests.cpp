/*
 * Saves drives into image files and restores images onto drives, with plain files acting as the
 * keys and a made-up proc and sys tree under a temporary root. The fixture writes both key files,
 * installs a drive layer that allows them, and takes the volume names the tests pass on. A test
 * then checks the returned result, the progress reports gathered in the fixture, and the bytes
 * left in the files. Most tests call the drive functions directly; the last one runs the same work
 * on worker threads. The installed layer and the list of reports are shared state, so a test that
 * makes several calls clears the reports between them or counts on from the earlier ones.
 */
#include "DriveImage.h"
#include "DriveOperations.h"
#include "LinuxDriveLayer.h"
#include "TestSupport.h"
#include <QrvTest/LeftBeside.h>
#include "USBCreateImageProcess.h"
#include "USBRestoreImageProcess.h"
#include "stickwriterProcess.h"

#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One call of the progress callback: a percentage while work goes on, or -1 with the text of a
// failure.
struct Report
{
    std::string message;
    int progress;
};

// The same seed gives the same bytes on every run, as the sequence of mt19937 is fixed by the
// standard. Each character keeps the low 8 bits of one 32-bit value.
std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(generator());
    return data;
}

// Reads fail after a number of chunks, as a failing key would.
class FailingReadLayer : public LinuxDriveLayer
{
public:
    using LinuxDriveLayer::LinuxDriveLayer;
    // Wraps just the handle opened for reading; everything else comes from the ordinary layer.
    std::unique_ptr<RawDrive> openDriveForRead(const std::string& physicalPath) override
    {
        class Failing : public RawDrive
        {
        public:
            explicit Failing(std::unique_ptr<RawDrive> inner_) : inner(std::move(inner_)) {}
            int64_t read(void* buffer, uint64_t size) override
            {
                // Reads one and two reach the drive, the third and later ones fail. The count
                // belongs to the handle, so a drive opened again starts from zero.
                if (++reads > 2) {
                    // Set before returning -1, as this text is expected at the end of the report.
                    setLastErrorText("Input/output error");
                    return -1;
                }
                return inner->read(buffer, size);
            }
            int64_t write(const void* buffer, uint64_t size) override { return inner->write(buffer, size); }
            bool seek(uint64_t offset) override { return inner->seek(offset); }
            bool flush() override { return inner->flush(); }

        private:
            std::unique_ptr<RawDrive> inner;
            int reads = 0;
        };
        std::unique_ptr<RawDrive> inner = LinuxDriveLayer::openDriveForRead(physicalPath);
        // A failed open stays a null result; wrapped, it would crash on the first read instead.
        if (!inner)
            return nullptr;
        return std::make_unique<Failing>(std::move(inner));
    }
};

// Two keys as image files: a small one with content and a larger blank one.
class KeyImages : public ::testing::Test
{
protected:
    // The order matters: the paths must be set and the files written before the layer that lists
    // them is installed, and the volumes are taken last.
    void SetUp() override
    {
        writeFile(root / "proc/mounts", "");
        writeFakeLocalDisk(root.path());
        runner->mountTable = root / "proc/mounts";
        small = root / "keys/small.img";
        // Three full chunks and a partial one of 1000 bytes, so that a save which drops or rounds
        // up the last chunk is noticed. Random bytes also show chunks written in the wrong place.
        content = randomBytes(3 * ImageChunkSize + 1000, 7);
        writeFile(small, content);
        large = root / "keys/large.img";
        // A fourth full chunk makes this key larger than the small one, and the fixed byte makes
        // any write past the end of a restored image visible.
        writeFile(large, std::string(4 * ImageChunkSize, '\xEE'));
        install<LinuxDriveLayer>();
        smallVolume = volumeOf(small);
        largeVolume = volumeOf(large);
    }
    // Runs before the fixture's members are destroyed, so the layer is replaced while the
    // temporary root still exists.
    void TearDown() override { setDriveLayer(nullptr); }

    template <class Layer>
    void install()
    {
        // Uses the values of small and large at the time of the call, so both must be set first. A
        // test may call this again to swap the layer; the volumes taken in SetUp are kept.
        LinuxDriveSettings settings;
        settings.allowList = {small, large};
        settings.runner = runner;
        setDriveLayer(std::make_shared<Layer>(settings));
    }

    // Appends without a lock. A test that runs a job on another thread may look at the reports
    // only after that job has ended.
    ProgressCallback collect()
    {
        return [this](const std::string& m, int p) { reports.push_back({m, p}); };
    }

    // Also checks that every report carries the same message, so a stray report fails the test
    // even if its percentage fits. Clear the reports before starting another kind of work.
    std::vector<int> percentages(const std::string& message) const
    {
        std::vector<int> result;
        for (const Report& r : reports) {
            EXPECT_EQ(r.message, message);
            result.push_back(r.progress);
        }
        return result;
    }

    TempDir root;
    // Declared after root because it is built from its path; being destroyed in reverse order, it
    // goes before the folder does.
    RootGuard guard{root.path()};
    std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
    std::string small;
    std::string large;
    std::string content;
    std::string smallVolume;
    std::string largeVolume;
    std::vector<Report> reports;
};

} // namespace

TEST_F(KeyImages, SaveAndRestoreRoundTripTheWholeDrive)
{
    const std::string image = root / "saved/key.img";
    // The folder has to exist beforehand: a save into a missing folder fails, as another test here
    // shows.
    fs::create_directories(root / "saved");
    ASSERT_TRUE(createDriveImage(smallVolume, image, collect()));
    // The whole length of the drive, its last partial chunk included.
    EXPECT_EQ(readFile(image), content);
    EXPECT_TRUE(QrvTest::LeftBeside(image, ".part").empty());
    const std::vector<int> saved = percentages("Create image for " + small);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), 100);
    // Strictly rising: a percentage reported twice fails too, and the first report is already
    // above 0.
    for (size_t i = 1; i < saved.size(); ++i)
        EXPECT_GT(saved[i], saved[i - 1]);
    EXPECT_GT(saved.front(), 0);

    reports.clear();
    ASSERT_TRUE(restoreAsked(image, largeVolume, collect()));
    const std::string restored = readFile(large);
    // The restore writes into the drive in place; a shortened file would show that it was
    // truncated or replaced.
    ASSERT_EQ(restored.size(), 4 * ImageChunkSize);
    EXPECT_EQ(restored.substr(0, content.size()), content);
    // Bytes past the image stay as they were.
    EXPECT_EQ(restored.substr(content.size()), std::string(restored.size() - content.size(), '\xEE'));
    // Progress is measured against the image: it ends at 100 although the image fills three chunks
    // and 1000 bytes of a four-chunk drive.
    const std::vector<int> written = percentages("Restore image on " + large);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 100);
}

TEST_F(KeyImages, RestoreRefusesADriveSmallerThanTheImage)
{
    const std::string image = root / "big.img";
    // One byte more than the drive holds, the smallest image that has to be refused.
    writeFile(image, std::string(content.size() + 1, 'x'));
    EXPECT_FALSE(restoreAsked(image, smallVolume, collect()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Drive " + small + " too small to restore image");
    EXPECT_EQ(reports[0].progress, -1);
    EXPECT_EQ(readFile(small), content);
    // The size is checked before any command runs, so a refused restore does not even unmount the
    // key.
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(KeyImages, RestoreFailsQuietlyWhenTheKeyCannotBeTakenOutOfUse)
{
    // Lists the key as mounted, so that the restore has to unmount it first; the scripted umount
    // then fails.
    writeFile(root / "proc/mounts", small + " " + smallVolume + " vfat rw 0 0\n");
    runner->script("umount", {{32, "umount: target is busy\n"}});
    const std::string image = root / "image.img";
    writeFile(image, "abc");
    EXPECT_FALSE(restoreAsked(image, smallVolume, collect()));
    // This failure is told by the result alone: no report is sent.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(readFile(small), content);
    EXPECT_EQ(runner->callsOf("umount").size(), 1u);
}

// A restore writes only the drive the user was asked about: it is compared
// on the descriptor written through, once the volume was taken out of use
// (seconds on a busy key), and a target without identity refuses. An image
// stored on that very drive is refused too. Nothing is written in any case.
TEST_F(KeyImages, RestoreWritesOnlyTheDriveAskedAboutAndNeverFromItself)
{
    const std::string image = root / "image.img";
    writeFile(image, std::string(ImageChunkSize, 'i'));
    // As long as the real content, so the size cannot give the exchange away.
    const std::string other(content.size(), 'o');
    const struct
    {
        const char* what;
        bool identified;
        // Runs after the identity was taken and before the restore, like a change made while the
        // user is being asked.
        std::function<void()> prepare;
        std::string said;
        std::string left; // what the drive's path holds afterwards
    } cases[] = {
        {"another file at the drive's path while it is taken out of use", true,
         [&] {
             writeFile(root / "proc/mounts", small + " " + smallVolume + " vfat rw 0 0\n");
             // The exchange happens during the umount, between the question and the first write,
             // which a check made before unmounting would miss.
             runner->onRun = [&](const std::vector<std::string>& argv) {
                 if (argv[0] == "umount") {
                     // Removed and made anew instead of overwritten, so that the path leads to a
                     // different file.
                     fs::remove(small);
                     writeFile(small, other);
                 }
             };
         },
         small + ": the drive changed while the question was open: nothing was written.", other},
        {"no identity taken with the question", false, [] {},
         small + ": the drive could not be identified when the question was asked: nothing was written.", content},
        {"the image stored on the drive", true,
         [&] { writeFakeLoopDevice(root.path(), "loop7", fileSystemNumberOf(image), small); },
         "The image file " + image + " lies on the USB drive " + small
             + ": an image is never restored onto the drive it is read from.",
         content},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(small, content);
        reports.clear();
        // Taken before prepare changes anything; the case without identity passes an empty string.
        WriteTarget target{c.identified ? getDriveIdentity(smallVolume) : std::string()};
        c.prepare();
        EXPECT_FALSE(restoreDriveImage(image, smallVolume, target, collect()));
        // The hook would otherwise exchange the file again at an umount in a later case.
        runner->onRun = nullptr;
        // Built afresh, so that the loop device of one case is not seen by the next.
        fs::remove_all(root / "sys");
        writeFakeLocalDisk(root.path());
        EXPECT_FALSE(target.written);
        ASSERT_FALSE(reports.empty());
        // The last report has to give the reason; earlier ones are allowed.
        EXPECT_EQ(reports.back().message, c.said);
        EXPECT_EQ(readFile(small), c.left);
    }
}

// A save never makes its file on the drive it reads (here the folder's file
// system is a loop device over the small key's image), nor where that
// cannot be told (the folder's device is not listed): nothing is made.
TEST_F(KeyImages, SaveNeverMakesItsFileOnTheDriveItReads)
{
    const std::string image = root / "saved/key.img";
    fs::create_directories(root / "saved");
    const struct
    {
        const char* what;
        // Changes the device tree for one case: either a loop device backed by the small key holds
        // the folder, or the entry vdz is removed and the folder's device is listed nowhere.
        std::function<void()> tree;
        std::string said;
    } cases[] = {
        {"on the drive", [&] { writeFakeLoopDevice(root.path(), "loop7", fileSystemNumberOf(root / "saved"), small); },
         "The image file " + image + " lies on the USB drive " + small
             + ": an image is never saved onto the drive it is read from."},
        {"where it lies cannot be told", [&] { fs::remove(root / "sys/block/vdz"); },
         "Where the image file " + image + " would lie cannot be told: its device " + fileSystemNumberOf(root.path())
             + " is not among the kernel's block devices in " + root / "sys/block" + ". It could lie on the USB drive "
             + small + ", which the save reads: choose a file on a local disk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        c.tree();
        EXPECT_FALSE(createDriveImage(smallVolume, image, collect()));
        // Puts the ordinary disk back before the next case, whose own change starts from it.
        fs::remove_all(root / "sys");
        writeFakeLocalDisk(root.path());
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().message, c.said);
        EXPECT_EQ(reports.back().progress, -1);
        EXPECT_FALSE(fileExists(image));
        EXPECT_TRUE(QrvTest::LeftBeside(image, ".part").empty());
        EXPECT_EQ(readFile(small), content);
    }
}

TEST_F(KeyImages, EmptyImageAndMissingFiles)
{
    const std::string empty = root / "empty.img";
    writeFile(empty, "");
    // Zero bytes to write count as success, without any percentage being reported.
    EXPECT_TRUE(restoreAsked(empty, smallVolume, collect()));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(readFile(small), content);

    // A file that cannot be opened is named in the report.
    EXPECT_FALSE(restoreAsked(root / "missing.img", smallVolume, collect()));
    ASSERT_EQ(reports.size(), 1u);
    // Searching at position 0 alone makes this a test of the beginning; the reason that follows
    // the path is left open.
    EXPECT_EQ(reports[0].message.rfind("Cannot read the image file " + root / "missing.img", 0), 0u) << reports[0].message;
    EXPECT_FALSE(createDriveImage(smallVolume, root / "no/such/folder/key.img", collect()));
    // Not cleared since the restore above, so the report of the save is the second, at index 1.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].message.rfind("Cannot write the image file " + root / "no/such/folder/key.img", 0), 0u);
    reports.clear();
    // The image exists here, so the failure comes from the drive. The save below must find this
    // out before it makes a file.
    EXPECT_FALSE(restoreAsked(empty, root / "mnt/stickwriter/unknown/", collect()));
    EXPECT_FALSE(createDriveImage(root / "mnt/stickwriter/unknown/", root / "unknown.img", collect()));
    EXPECT_FALSE(fileExists(root / "unknown.img"));
    EXPECT_TRUE(QrvTest::LeftBeside(root / "unknown.img", ".part").empty());
    // A drive that is gone is said as such.
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& r : reports)
        EXPECT_EQ(r.message, "The chosen USB drive is no longer listed: it was removed or changed");
}

// An image is a file, or a drive: a FIFO, a device that is no block device
// or a folder is refused at once, by the restore as by the save, and a FIFO
// is never waited on. The drive and the file are left as they were.
TEST_F(KeyImages, AnImageIsAFileOrADrive)
{
    const std::string fifo = root / "image.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(root / "folder.img");
    // A socket to save into (a device of the machine's own is never risked).
    const std::string socketPath = root / "image.socket";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly smaller leaves a byte for the terminator: copy adds none, and the zeroed address
    // supplies it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket's file, which stays in place after the descriptor is closed.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listening);
    const struct
    {
        const char* what;
        std::string path;
        bool save;
        std::string said;
    } cases[] = {
        {"a FIFO to restore from", fifo, false, " is a FIFO: an image is read from a file or a drive."},
        {"a character device to restore from", "/dev/null", false,
         " is a character device: an image is read from a file or a drive."},
        {"a folder to restore from", root / "folder.img", false, " is a folder: an image is read from a file or a drive."},
        {"a FIFO to save into", fifo, true, " is a FIFO: an image is saved into a file."},
        {"a socket to save into", socketPath, true, " is a socket: an image is saved into a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        // Run aside, so that a wait on the FIFO ends the case instead of the test.
        auto job = std::async(std::launch::async, [&] {
            return c.save ? createDriveImage(smallVolume, c.path, collect()) : restoreAsked(c.path, smallVolume, collect());
        });
        if (job.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "it waits on the FIFO";
            // On Linux, opening a FIFO for both reading and writing does not wait, and it gives a
            // stuck open its other end. The job has to finish, as the future's destructor would
            // wait for it as well.
            const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
            job.wait();
            ::close(writer);
            continue;
        }
        // The job has ended once this returns, so its reports can be read from this thread.
        EXPECT_FALSE(job.get());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "The image file " + c.path + c.said);
        EXPECT_EQ(reports[0].progress, -1);
        EXPECT_EQ(readFile(small), content);
    }
    // A save that puts a finished file in place by renaming would have turned these into regular
    // files.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_TRUE(QrvTest::LeftBeside(fifo, ".part").empty());
    EXPECT_TRUE(QrvTest::LeftBeside(socketPath, ".part").empty());
}

TEST_F(KeyImages, SaveFailsOnAReadErrorAndLeavesNoImage)
{
    // Replaces the layer from SetUp; the small key's content is longer than two chunks, so a save
    // reading by chunks meets the failing third read.
    install<FailingReadLayer>();
    const std::string image = root / "key.img";
    // An image already there must outlive a failed save, so the new one may not be written over it
    // as it is read.
    writeFile(image, "an earlier image");
    EXPECT_FALSE(createDriveImage(smallVolume, image, collect()));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().message, "Error reading drive : Input/output error");
    EXPECT_EQ(reports.back().progress, -1);
    EXPECT_EQ(readFile(image), "an earlier image");
    EXPECT_TRUE(QrvTest::LeftBeside(image, ".part").empty());
}

// A worker run to its end: its reports and its result, taken on the worker's
// thread under a mutex (Qt's wait for a thread orders nothing the thread
// checker can see: Qt's own locks are not instrumented).
template <typename Worker> struct WorkerRun {
    std::vector<std::tuple<std::string, int, int>> received;
    bool result = false;
    bool ended = false;

    // The constructor does the whole run and returns when the worker has finished or 30 seconds
    // have passed.
    explicit WorkerRun(Worker& worker)
    {
        // Connected directly, the function runs on the thread that sends the signal. A queued call
        // would need an event loop, and the waiting thread runs none.
        QObject::connect(
            &worker, &Worker::progress, &worker,
            [this](const QString& m, int p, int s) {
                std::lock_guard<std::mutex> lock(mutex);
                received.emplace_back(m.toStdString(), p, s);
            },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &QThread::finished, &worker,
            [this, &worker] {
                std::lock_guard<std::mutex> lock(mutex);
                result = worker.result;
            },
            Qt::DirectConnection);
        // Started after both connections are made, so that no early report is lost.
        worker.start();
        // False when the time runs out; the tests check it before they look at the result.
        ended = worker.wait(30000);
        std::lock_guard<std::mutex> lock(mutex); // after the worker's last write
    }
    std::mutex mutex;
};

TEST_F(KeyImages, WorkersSendTheirFinalReport)
{
    USBCreateImageProcess save;
    save.drive = smallVolume;
    save.imagePath = root / "worker.img";
    WorkerRun<USBCreateImageProcess> saved(save);
    ASSERT_TRUE(saved.ended);
    EXPECT_TRUE(saved.result);
    ASSERT_FALSE(saved.received.empty());
    EXPECT_EQ(saved.received.back(), std::make_tuple(std::string("Image created"), 100, int(stickwriterProcess::Formatted)));
    // Every report but the last must still say that work is going on. Adding 1 to i avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < saved.received.size(); ++i)
        EXPECT_EQ(std::get<2>(saved.received[i]), stickwriterProcess::Formatting);

    USBRestoreImageProcess restore("");
    restore.drive = smallVolume;
    // With a valid identity given, the missing image is what makes this restore fail.
    restore.driveIdentity = getDriveIdentity(smallVolume);
    restore.imagePath = root / "missing.img";
    WorkerRun<USBRestoreImageProcess> restored(restore);
    ASSERT_TRUE(restored.ended);
    EXPECT_FALSE(restored.result);
    // The cause, then the final report.
    ASSERT_EQ(restored.received.size(), 2u);
    // The cause carries -1, while the closing report carries 0 and the failed state.
    EXPECT_EQ(std::get<1>(restored.received.front()), -1);
    EXPECT_EQ(restored.received.back(),
              std::make_tuple(std::string("Image restoration failed!"), 0, int(stickwriterProcess::FormatFailed)));
}
