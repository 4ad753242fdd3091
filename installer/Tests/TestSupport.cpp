/*
 * Supplies the fixtures the installer tests share: command runners, temporary folders, environment
 * overrides, disk images and archives. At start-up a static initialiser puts a runner in force
 * that fails the test on any action, and a test then replaces it, often with RecordingRunner,
 * which logs each call under a mutex and answers from handlers keyed by program name. The archive
 * helpers build on each other: a plain tar is made in memory, a copy is altered and its CRC-32
 * forced back, and both are wrapped as gzip, giving two different packages with equal size and
 * checksum.
 */
#include "TestSupport.h"

#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <QrvTest/TempFolder.h>

namespace InstallerTest {

namespace {

// Until a test installs its own runner, every action is refused: no test
// can reach the real machine by accident.
class RefusingRunner : public Qrv::ZoltLinuxTools::SystemRunner {
public:
    bool Run(const CommandLine& argv, std::ostream&, bool) override
    {
        // ADD_FAILURE marks the test as failed but does not stop it, so each method also returns a
        // failure value that the calling code can handle. An empty argv has no first word to name.
        ADD_FAILURE() << "command refused in tests: " << (argv.empty() ? "" : argv[0]);
        return false;
    }
    int Start(const CommandLine& argv, bool) override
    {
        ADD_FAILURE() << "background command refused in tests: " << (argv.empty() ? "" : argv[0]);
        // No process was started, and -1 cannot be mistaken for a pid.
        return -1;
    }
    int Mount(const std::string&, const std::string& target, const std::string&, unsigned long) override
    {
        ADD_FAILURE() << "mount refused in tests: " << target;
        // Mount and Umount return an error number instead of a bool, so a refusal needs a value
        // other than 0.
        return EPERM;
    }
    int Umount(const std::string& target) override
    {
        ADD_FAILURE() << "umount refused in tests: " << target;
        return EPERM;
    }
    bool Reboot() override
    {
        ADD_FAILURE() << "reboot refused in tests";
        return false;
    }
};

// The constant exists so that its initialiser runs before the tests do. Clearing QRV_ROOT there
// keeps a value inherited from the calling shell from redirecting paths in tests that set none.
const bool kSafeDefaults = [] {
    Qrv::ZoltLinuxTools::InstallRunner(std::make_shared<RefusingRunner>());
    // Discovery never sees the machine's own disks.
    Qrv::ZoltLinuxTools::InstallerSettings::SetDeviceAllowList({"/nonexistent/installer-test-device"});
    // No test has to sit through a wait for partitions to appear.
    Qrv::ZoltLinuxTools::InstallerSettings::SetPartitionSettleMilliseconds(0);
    ::unsetenv("QRV_ROOT");
    return true;
}();

} // namespace

// The call is recorded first, whatever happens next. Then a handler decides if there is one, else
// a program listed as real is run, else the call succeeds silently.
bool RecordingRunner::Run(const CommandLine& argv, std::ostream& out, bool asRoot)
{
    Handler handler;
    bool real = false;
    {
        // The lock covers only the record and the lookup. The handler is copied out and runs
        // unlocked, so it may itself call this runner, and a long command does not block other
        // threads.
        std::lock_guard lock(mutex_);
        calls_.push_back({"run", argv, asRoot, 0});
        if (!argv.empty()) {
            auto it = handlers_.find(argv[0]);
            if (it != handlers_.end()) {
                handler = it->second;
            }
            real = realPrograms_.count(argv[0]) != 0;
        }
    }
    if (handler) {
        return handler(argv, out);
    }
    if (real) {
        for (const auto& a : argv) {
            // Each argument is checked for a leading /dev before anything starts, so a command
            // naming a device path that way fails the test and is not run.
            if (a.rfind("/dev", 0) == 0) {
                ADD_FAILURE() << "real command on a device refused: " << a;
                return false;
            }
        }
        Qrv::ZoltLinuxTools::RealSystemRunner runner;
        // The real program runs without asking for root, even if the caller did; the recorded call
        // keeps the caller's asRoot.
        return runner.Run(argv, out, false);
    }
    return true;
}

int RecordingRunner::Start(const CommandLine& argv, bool asRoot)
{
    std::lock_guard lock(mutex_);
    calls_.push_back({"start", argv, asRoot, 0});
    // Nothing is started, so callers get the value for "no process" and have no child to wait for.
    return -1;
}

int RecordingRunner::Mount(const std::string& source, const std::string& target, const std::string& type,
                           unsigned long flags)
{
    std::lock_guard lock(mutex_);
    // The three strings take the place of argv in this order, so a test reads the target at index
    // 1.
    calls_.push_back({"mount", {source, target, type}, false, flags});
    // A test sets this beforehand to choose the outcome.
    return mountError;
}

int RecordingRunner::Umount(const std::string& target)
{
    std::lock_guard lock(mutex_);
    calls_.push_back({"umount", {target}, false, 0});
    return umountError;
}

bool RecordingRunner::Reboot()
{
    std::lock_guard lock(mutex_);
    calls_.push_back({"reboot", {}, true, 0});
    return true;
}

// The key must equal argv[0] exactly: a handler for "sh" does not answer "/bin/sh". A second
// handler for the same program replaces the first.
void RecordingRunner::On(const std::string& program, Handler handler)
{
    std::lock_guard lock(mutex_);
    handlers_[program] = std::move(handler);
}

void RecordingRunner::Fail(const std::string& program, const std::string& output)
{
    // The text is captured by value because the handler outlives this call.
    On(program, [output](const CommandLine&, std::ostream& out) {
        out << output;
        return false;
    });
}

std::vector<RecordingRunner::Call> RecordingRunner::Calls() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on recording.
    return calls_;
}

// Words are joined by single spaces without quoting, so {"echo", "a b"} and {"echo", "a", "b"}
// both read "echo a b". Where word boundaries matter, compare argv from Calls() instead.
std::vector<std::string> RecordingRunner::RunLines() const
{
    std::vector<std::string> lines;
    for (const auto& c : Calls()) {
        if (c.kind != "run") {
            continue;
        }
        std::string line;
        for (const auto& a : c.argv) {
            if (!line.empty()) {
                line += ' ';
            }
            line += a;
        }
        lines.push_back(line);
    }
    return lines;
}

TempDir::TempDir()
{
    // A short name: the licences page cuts a line at its width, so the root
    // a test looks for there takes at most 25 characters, ./dev.sh's
    // temporary folder (/tmp/qrvt-XXXXXX) included.
    std::string tmpl = QrvTest::TempPattern("qi");
    // mkdtemp creates the folder and writes the chosen name into the buffer it is given, so the
    // buffer must be writable and is copied to path_ only afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form does not throw when a removal fails, which matters because an exception
    // leaving a destructor ends the program.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& content) const
{
    const std::filesystem::path p = path_ + "/" + rel;
    // Writing "proc/cmdline" creates proc first; an output stream does not make missing folders.
    std::filesystem::create_directories(p.parent_path());
    WriteFile(p.string(), content);
}

std::string TempDir::Read(const std::string& rel) const
{
    // A file that is missing reads as an empty string, so a test cannot tell it from an empty file
    // this way.
    return ReadFile(path_ + "/" + rel);
}

void TempDir::MakeDir(const std::string& rel) const
{
    std::filesystem::create_directories(path_ + "/" + rel);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    if (const char* old = std::getenv(name)) {
        // Kept apart from the text, because a variable that was set but empty must come back empty
        // and not be unset.
        had_ = true;
        // Copied before setenv runs, since the pointer from getenv may no longer hold after the
        // change.
        old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

// Overrides of the same name must end in reverse order of their creation, as nested scopes do;
// otherwise an inner value would be put back last.
ScopedEnv::~ScopedEnv()
{
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

void MakeImage(const std::string& path, long long bytes)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    // Growing an empty file with ftruncate writes no data: the image reads as zeros and, where the
    // file system supports holes, takes up almost no space.
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
        throw std::runtime_error("cannot create image " + path);
    }
    ::close(fd);
}

// The kind of an entry is settled by the first match: a symlink target, then a trailing slash for
// a folder, then a declared size above 0, else a regular file with its content. The function
// returns void because the ASSERT macros leave with a plain return.
void MakeArchive(const std::string& file, bool zip, const std::vector<Entry>& entries)
{
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_add_filter_gzip(a);
        archive_write_set_format_pax_restricted(a);
    }
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.path.c_str());
        if (!e.symlink.empty()) {
            archive_entry_set_filetype(en, AE_IFLNK);
            archive_entry_set_symlink(en, e.symlink.c_str());
            archive_entry_set_size(en, 0);
            archive_entry_set_perm(en, 0777);
        } else if (!e.path.empty() && e.path.back() == '/') {
            archive_entry_set_filetype(en, AE_IFDIR);
            archive_entry_set_perm(en, 0755);
            archive_entry_set_size(en, 0);
        } else if (e.declaredSize > 0) {
            // A sparse member: only its last byte is stored.
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_perm(en, 0644);
            archive_entry_set_size(en, static_cast<la_int64_t>(e.declaredSize));
            // For a declared size of 1000 the only data region starts at offset 999 and is 1 byte
            // long, so a tar header can announce a huge file while the archive stays small.
            archive_entry_sparse_add_entry(en, static_cast<la_int64_t>(e.declaredSize - 1), 1);
        } else {
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_perm(en, 0755);
            archive_entry_set_size(en, static_cast<la_int64_t>(e.content.size()));
        }
        ASSERT_EQ(archive_write_header(a, en), ARCHIVE_OK) << e.path;
        if (e.declaredSize > 0) {
            archive_write_data(a, "x", 1);
        } else if (!e.content.empty()) {
            archive_write_data(a, e.content.data(), e.content.size());
        }
        archive_entry_free(en);
    }
    // Closing writes the end of the archive and flushes it, so the file is complete only from here
    // on.
    archive_write_close(a);
    archive_write_free(a);
}

namespace {

uint32_t Crc32(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    return static_cast<uint32_t>(::crc32(0, data, static_cast<uInt>(bytes.size())));
}

// Sets the four bytes at `at` so that the CRC-32 of `bytes` is `wanted`. A
// CRC is linear in the bits of its input: each of the 32 bits flips a fixed
// set of bits of the CRC, and the bits to flip are found by elimination.
void ForceCrc(std::string& bytes, size_t at, uint32_t wanted)
{
    // The four bytes are cleared first, so base is the checksum that every single-bit effect below
    // is measured against.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, '\0');
    const uint32_t base = Crc32(bytes);
    // One combination of input bits and what it does to the checksum. basis[b] holds a row whose
    // highest effect bit is b; an effect of 0 marks the slot as empty.
    struct Row {
        uint32_t effect = 0;
        uint32_t bits = 0;
    } basis[32];
    for (uint32_t bit = 0; bit < 32; ++bit) {
        // Bit 10, for example, lies in byte at + 1 under mask 4. The same flip two lines on undoes
        // it, so each bit is measured alone.
        bytes[at + bit / 8] = static_cast<char>(bytes[at + bit / 8] ^ (1 << (bit % 8)));
        Row row {Crc32(bytes) ^ base, 1u << bit};
        bytes[at + bit / 8] = static_cast<char>(bytes[at + bit / 8] ^ (1 << (bit % 8)));
        // Works down from the top bit. If the slot for that bit is taken, XOR with its row clears
        // the bit in effect and tracks the same step in bits; the first free slot takes what
        // remains.
        for (int b = 31; b >= 0 && row.effect != 0; --b) {
            if ((row.effect >> b & 1) == 0) {
                continue;
            }
            if (basis[b].effect == 0) {
                basis[b] = row;
                break;
            }
            row.effect ^= basis[b].effect;
            row.bits ^= basis[b].bits;
        }
    }
    // The checksum bits that still have to change.
    uint32_t left = wanted ^ base;
    uint32_t flip = 0;
    // A row has no effect bits above its own b, so going downwards never disturbs a bit already
    // settled.
    for (int b = 31; b >= 0; --b) {
        if ((left >> b & 1) != 0) {
            ASSERT_NE(basis[b].effect, 0u) << "four bytes cannot set this CRC";
            left ^= basis[b].effect;
            flip ^= basis[b].bits;
        }
    }
    // flip now names the input bits whose joint effect is exactly the difference, and they are
    // applied in one pass.
    for (uint32_t bit = 0; bit < 32; ++bit) {
        if ((flip >> bit & 1) != 0) {
            bytes[at + bit / 8] = static_cast<char>(bytes[at + bit / 8] ^ (1 << (bit % 8)));
        }
    }
}

std::string PlainTar(const std::vector<Entry>& entries)
{
    // The whole tar must fit in this 1 MiB buffer, which libarchive fills in place while it counts
    // the bytes in used.
    std::string buffer(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.path.c_str());
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_perm(en, 0755);
        archive_entry_set_size(en, static_cast<la_int64_t>(e.content.size()));
        archive_write_header(a, en);
        archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(en);
    }
    // The close adds the end-of-archive blocks and so must come before the buffer is cut to used.
    archive_write_close(a);
    archive_write_free(a);
    buffer.resize(used);
    return buffer;
}

// One gzip member of stored blocks, its header without a time.
std::string StoredGzip(const std::string& data)
{
    z_stream z {};
    // Level 0 stores the data uncompressed, so equal input lengths give equal output lengths.
    // Adding 16 to the window bits selects the gzip wrapper.
    deflateInit2(&z, 0, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, which lets the single deflate call with Z_FINISH
    // below complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

// The twins differ only in the script and four padding bytes behind it. Forcing the tar checksum
// makes the gzip trailers equal too, and the changed run then cancels out in the checksum of the
// whole file if one stored block holds it; the assertions near the end confirm this for the given
// input.
void MakeTwinPackages(const std::string& first, const std::string& second, const std::string& script,
                      const std::string& other)
{
    // Equal lengths keep the size field in the tar header, and every later offset, the same in
    // both.
    ASSERT_EQ(script.size(), other.size());
    // The script's last block keeps four bytes of padding.
    ASSERT_GT(script.size() % 512, 0u);
    // Tar pads each file to a multiple of 512 bytes. A 700-byte script leaves 188 in its last
    // block and 324 bytes of padding; a remainder of 510 would leave only 2, and 0 none.
    ASSERT_LE(script.size() % 512, 508u);
    const std::string tar = PlainTar({{"./Version.json", "{}", "", -1}, {"./Install.sh", script, "", -1}});
    const size_t at = tar.find(script);
    ASSERT_NE(at, std::string::npos);
    std::string twin = tar;
    twin.replace(at, other.size(), other);
    // The patch goes straight after the script, into padding that tar readers skip, so the
    // unpacked script is exactly other. The wrapper is needed because an ASSERT inside ForceCrc
    // returns from that function only.
    ASSERT_NO_FATAL_FAILURE(ForceCrc(twin, at + other.size(), Crc32(tar)));
    const std::string a = StoredGzip(tar);
    const std::string b = StoredGzip(twin);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(Crc32(a), Crc32(b));
    // Fails if both scripts are the same text, since the twins would then be one package.
    ASSERT_NE(a, b);
    WriteFile(first, a);
    WriteFile(second, b);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    // Old content is dropped, and the stream closes on return, so a read that follows sees the
    // full text. The parent folder must already exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace InstallerTest
