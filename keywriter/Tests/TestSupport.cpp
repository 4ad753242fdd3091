/*
 * Gives the tests a display-free Qt application, throwaway folders, a command runner that answers
 * from a script, and builders for archives, plain files and fake kernel entries. The pieces meet
 * in files under one test root: the runner edits the mount table there, and the fake disk and loop
 * device functions write its sys tree. RootGuard and the Qt environment change variables of the
 * whole process and put them back on destruction or tear-down. The root folder must exist before a
 * fake local disk is written, since its device number is read from it; a fake loop device then
 * takes that disk's place.
 */
#include "TestSupport.h"

#include "DriveImage.h"
#include "DriveLayer.h"
#include "DriveOperations.h"

#include <QApplication>
#include <QrvTest/TempFolder.h>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The offscreen platform plug-in keeps its screen objects past the end of the
// application object.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

namespace {

// The widgets under test need an application object; no display is used.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Without a runtime folder Qt makes one in the temporary folder
        // ("runtime-<user>") and leaves it there.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime == nullptr || *runtime == '\0') {
            runtimeFolder = std::make_unique<QrvTest::TempFolder>("keywriter-runtime-");
            ::setenv("XDG_RUNTIME_DIR", runtimeFolder->Path().c_str(), 1);
        }
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so they
        // are static rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "KeyWriterTests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        // The application goes first, while its runtime folder still exists. The variable is unset
        // only if SetUp set it, so a runtime folder given from outside stays in force.
        app.reset();
        if (runtimeFolder) {
            ::unsetenv("XDG_RUNTIME_DIR");
            runtimeFolder.reset();
        }
    }

private:
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QrvTest::TempFolder> runtimeFolder;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Writes the members through an opened libarchive writer and closes it.
void writeMembers(archive* writer, const std::vector<ArchiveMember>& members)
{
    for (const ArchiveMember& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.path.c_str());
        // A fixed time, so that entry headers do not vary with the moment of the run.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (m.kind) {
        case ArchiveMember::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(m.content.size()));
            break;
        case ArchiveMember::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_size(entry, 0);
            break;
        case ArchiveMember::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, m.link.c_str());
            archive_entry_set_size(entry, 0);
            break;
        case ArchiveMember::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // A hard link has no file type of its own: it is a regular entry with a link target
            // set.
            archive_entry_set_hardlink(entry, m.link.c_str());
            archive_entry_set_size(entry, static_cast<la_int64_t>(m.content.size()));
            break;
        }
        archive_write_header(writer, entry);
        if (!m.content.empty())
            archive_write_data(writer, m.content.data(), m.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, so the output is complete only once this function
    // returns. The writer is freed too: callers must not touch it afterwards.
    archive_write_close(writer);
    archive_write_free(writer);
}

void writeArchive(const std::string& path, const std::vector<ArchiveMember>& members, bool zip)
{
    fs::create_directories(fs::path(path).parent_path());
    archive* writer = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_add_filter_gzip(writer);
        // Restricted pax writes plain ustar headers and adds extended ones only for members that
        // need them.
        archive_write_set_format_pax_restricted(writer);
    }
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    writeMembers(writer, members);
}

// Write callback for libarchive; `data` is the string handed to archive_write_open. Returning the
// full size reports that every byte was taken.
la_ssize_t appendTo(archive*, void* data, const void* bytes, size_t size)
{
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

} // namespace

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "keywriter-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer. The length stays the
    // same, so the string is then the folder's path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

RootGuard::RootGuard(const std::string& root)
{
    if (const char* value = std::getenv("QRV_ROOT")) {
        // Kept apart from the value, so that a variable set to an empty string is restored as
        // empty and not unset.
        hadOld = true;
        old = value;
    }
    ::setenv("QRV_ROOT", root.c_str(), 1);
}

RootGuard::~RootGuard()
{
    if (hadOld)
        ::setenv("QRV_ROOT", old.c_str(), 1);
    else
        ::unsetenv("QRV_ROOT");
}

int RecordingCommandRunner::run(const std::vector<std::string>& argv, const OutputHandler& onOutput)
{
    // Runs before the lock is taken, so a hook may block while other threads still read calls().
    // The command it holds up is not recorded yet.
    if (onRun)
        onRun(argv);
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(argv);
        const std::string program = argv.empty() ? std::string() : argv[0];
        for (const std::string& real : passThrough)
            if (real == program) {
                // A command run for real is recorded as well, but uses up no scripted answer and
                // leaves the fake mount table alone.
                ProcessCommandRunner runner(10000);
                return runner.run(argv, onOutput);
            }
        auto it = answers.find(program);
        if (it != answers.end() && !it->second.empty()) {
            size_t& n = used[program];
            // The index stops at the last answer: with two scripted, runs one to four get answers
            // 0, 1, 1 and 1. A program with no script keeps the default answer, exit code 0 and no
            // output.
            answer = it->second[std::min(n, it->second.size() - 1)];
            ++n;
        }
        // A command scripted to fail leaves the table as it was, as a failed mount would.
        if (answer.exitCode == 0 && !mountTable.empty() && argv.size() >= 2) {
            if (program == "mount") {
                // Source and mount point are the last two arguments, whatever options come before:
                // mount -t vfat /dev/sdb /mnt/k adds "/dev/sdb /mnt/k vfat rw 0 0". The type
                // written is vfat in every case.
                std::ofstream(mountTable, std::ios::app) << argv[argv.size() - 2] << ' ' << argv.back() << " vfat rw 0 0\n";
            } else if (program == "umount") {
                std::ifstream in(mountTable);
                std::string line, kept;
                std::string target = argv[1];
                // The trailing slash is dropped here and from each listed mount point, so
                // "/mnt/k/" and "/mnt/k" match.
                if (!target.empty() && target.back() == '/')
                    target.pop_back();
                while (std::getline(in, line)) {
                    std::istringstream fields(line);
                    std::string source, point;
                    fields >> source >> point;
                    if (!point.empty() && point.back() == '/')
                        point.pop_back();
                    if (point != target)
                        kept += line + "\n";
                }
                // Every line to keep is already in memory here; opening with trunc empties the
                // file.
                in.close();
                std::ofstream(mountTable, std::ios::trunc) << kept;
            }
        }
    }
    // Called after the lock is released, so the handler may itself ask for calls().
    if (!answer.output.empty() && onOutput)
        onOutput(answer.output);
    return answer.exitCode;
}

std::vector<std::vector<std::string>> RecordingCommandRunner::calls() const
{
    // The copy is made under the lock, so a test can go through it while a job thread records
    // more.
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

std::vector<std::vector<std::string>> RecordingCommandRunner::callsOf(const std::string& program) const
{
    std::vector<std::vector<std::string>> result;
    // calls() takes the lock. Taking it here too would deadlock, as the mutex is not recursive.
    for (const auto& call : calls())
        if (!call.empty() && call[0] == program)
            result.push_back(call);
    return result;
}

void RecordingCommandRunner::script(const std::string& program, std::vector<Answer> scripted)
{
    std::lock_guard<std::mutex> lock(mutex);
    answers[program] = std::move(scripted);
    // A new script starts from its first answer, however many runs the old one served.
    used[program] = 0;
}

void writeTarGz(const std::string& path, const std::vector<ArchiveMember>& members)
{
    writeArchive(path, members, false);
}

void writeZip(const std::string& path, const std::vector<ArchiveMember>& members)
{
    writeArchive(path, members, true);
}

std::string tarBytes(const std::vector<ArchiveMember>& members, bool endBlocks)
{
    std::string bytes;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    // Unblocked: the archive ends where its last entry (or its end blocks) does.
    archive_write_set_bytes_per_block(writer, 0);
    if (archive_write_open(writer, &bytes, nullptr, appendTo, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("cannot make a tar archive");
    // The end blocks are in `bytes` only after this call closes the writer. They are two blocks of
    // 512 bytes, hence 1024: a short-named member of 5 bytes gives 512 of header, 512 of padded
    // data and these 1024.
    writeMembers(writer, members);
    // The two blocks of zeros after the last entry, or none.
    return endBlocks ? bytes : bytes.substr(0, bytes.size() - 1024);
}

std::string gzipBytes(const std::string& data)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound needs the initialised stream. A buffer of that size lets the single Z_FINISH
    // call below take all the input.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Freed before the result is checked, so the throw leaks nothing.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

// A file that cannot be opened reads as an empty string; fileExists tells the two apart.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void makeSparseFile(const std::string& path, uint64_t length)
{
    fs::create_directories(fs::path(path).parent_path());
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    // The file was just emptied, so growing it leaves one hole that reads as zeros. Where the file
    // system supports holes, a later write shows up in allocatedBytes.
    fs::resize_file(path, length);
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    // The link itself is looked at, so a dangling symlink counts as existing. A path that cannot
    // be examined counts as missing.
    return fs::exists(fs::symlink_status(path, ec));
}

std::string bytesAt(const std::string& path, uint64_t offset, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string data(count, '\0');
    in.read(data.data(), static_cast<std::streamsize>(count));
    // Cut to what was read: 4 bytes asked at offset 8 of a 10-byte file give 2, and an offset past
    // the end gives none.
    data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return data;
}

uint64_t allocatedBytes(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // st_blocks counts units of 512 bytes on Linux, whatever the file system's own block size.
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

void PrintTo(const ArchiveMember& member, std::ostream* out)
{
    *out << member.path;
}

std::string volumeOf(const std::string& device)
{
    for (const DriveDescription& drive : driveLayer()->describeDrives())
        if (drive.device == device)
            return drive.volume;
    return {};
}

bool formatAsked(const std::string& volume, const std::string& fileSystem, const std::string& label,
                 ProgressCallback callback)
{
    WriteTarget target{getDriveIdentity(volume)};
    return formatVolume(volume, fileSystem, label, std::move(callback), target);
}

bool restoreAsked(const std::string& imagePath, const std::string& volume, ProgressCallback callback)
{
    WriteTarget target{getDriveIdentity(volume)};
    return restoreDriveImage(imagePath, volume, target, std::move(callback));
}

std::string fileSystemNumberOf(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}

void writeFakeLocalDisk(const std::string& root)
{
    struct stat st{};
    if (::stat(root.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + root);
    if (major(st.st_dev) == 0)
        return;
    const std::string folder = root + "/sys/devices/pci0000:00/0000:00:04.0/block/vdz";
    writeFile(folder + "/dev", fileSystemNumberOf(root) + "\n");
    std::filesystem::create_directories(root + "/sys/block");
    std::error_code ec;
    // create_symlink throws on an existing name, so an earlier link is removed first; that none
    // exists is no error.
    std::filesystem::remove(root + "/sys/block/vdz", ec);
    std::filesystem::create_symlink(folder, root + "/sys/block/vdz");
}

void writeFakeLoopDevice(const std::string& root, const std::string& name, const std::string& numbers,
                         const std::string& backingFile)
{
    std::error_code ec;
    // With the local disk left in place, two devices could claim the same numbers when the loop
    // device is given those of the test folder.
    std::filesystem::remove(root + "/sys/block/vdz", ec);
    const std::string folder = root + "/sys/devices/virtual/block/" + name;
    writeFile(folder + "/dev", numbers + "\n");
    writeFile(folder + "/loop/backing_file", backingFile + "\n");
    std::filesystem::create_directories(root + "/sys/block");
    // Throws if the name is already linked: the sys tree must be cleared before the same loop
    // device is written again.
    std::filesystem::create_symlink(folder, root + "/sys/block/" + name);
}

std::string xvfbServerNumberOption()
{
    // The result lies between 100 and 20099: process 45123 gets 100 + 5123 = 5223.
    return "--server-num=" + std::to_string(100 + ::getpid() % 20000);
}
