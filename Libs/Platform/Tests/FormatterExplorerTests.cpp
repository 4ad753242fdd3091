/*
 * Checks the text written by the data formatter, the process and device lookups made through /proc
 * and /sys, and the file helpers. The formatter cases reuse one operation record and change a
 * field between calls, so each call inherits the earlier settings. Lookups run against a temporary
 * tree selected through QRV_ROOT, then once against the live /proc. The file case works in its own
 * temporary directory, where later steps depend on what earlier ones created or removed.
 */
#include "DataFormatter.h"
#include "ProcExplorer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FormatterExplorerTestsCases {

namespace fs = std::filesystem;

namespace {
// Keeps only text that ends in CRLF and drops an unterminated tail, so the number of lines
// returned equals the number of CRLF pairs.
std::vector<std::string> Lines(const char* text)
{
    std::vector<std::string> out;
    std::string s(text);
    std::size_t p = 0, q;
    while ((q = s.find("\r\n", p)) != std::string::npos) {
        out.push_back(s.substr(p, q - p));
        p = q + 2;
    }
    return out;
}
} // namespace

TEST(DataFormatter, Dump16)
{
    std::vector<std::uint8_t> bytes(20);
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    bytes[0] = 0x41;
    bytes[1] = 0x35;
    // A space is a printable character, yet the character column is expected to show it as a dot,
    // just like 0x7F.
    bytes[2] = ' ';
    bytes[3] = 0x7F;
    bytes[16] = 'z';
    char out[4096];
    ASSERT_EQ(CDataFormatter::S_DumpBuffer16(bytes.data(), 20, 0x1000, out), 1);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u);
    // The header leaves the address column (11) and the character column (17) blank. Sixteen bytes
    // take 16 * 3 - 1 = 47 characters, so the characters begin at 11 + 47 = 58 and a line is 75
    // long.
    EXPECT_EQ(lines[0], std::string(11, ' ') + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F" + std::string(17, ' '));
    EXPECT_EQ(lines[1].substr(0, 11), "0x00001000 ");
    EXPECT_EQ(lines[1].substr(11, 11), "41 35 20 7F");
    EXPECT_EQ(lines[1].substr(58), " A5..............");
    EXPECT_EQ(lines[2].substr(0, 11), "0x00001010 ");
    // Only 4 of the 20 bytes fall on this row. The other 12 are padded with 00, starting at 11 + 4
    // * 3 = 23 and running for 12 * 3 - 1 = 35 characters.
    EXPECT_EQ(lines[2].substr(23, 35), "00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[2].substr(11, 11), "7A 11 12 13");
    EXPECT_EQ(lines[2].substr(58), " z...............");
}

TEST(DataFormatter, NulLinesAndAddresses)
{
    std::vector<std::uint8_t> bytes(48, 0xAB);
    std::vector<char> out(1000);
    DATA_FORMATTER_OPERATION op{};
    op.pData = bytes.data();
    op.Count_U32 = 48;
    op.pOutput = out.data();
    op.OutputSize_U32 = 1000;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 16;
    op.Grid = {1, 1, 1, 0};
    op.BaseAddress_U32 = 0xFFFFFFF0u;
    ASSERT_EQ(CDataFormatter::S_Format(&op), 1);
    // One header plus 48 / 16 = 3 data rows.
    EXPECT_EQ(op.Lines_U32, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::strlen(out.data() + 76 * i), 75u) << "every line occupies 76 bytes";
    // The third data row starts at 0xFFFFFFF0 + 32, which leaves 0x10 in 32 bits.
    EXPECT_EQ(std::string(out.data() + 76 * 3, 10), "0x00000010") << "addresses wrap at 32 bits";

    // Four lines take 304 bytes, but the size check wants two more: 305 is refused and 306
    // accepted.
    op.OutputSize_U32 = 4 * 76 + 1;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    EXPECT_EQ(out[0], '\0') << "refused with the output emptied";
    op.OutputSize_U32 = 4 * 76 + 2;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 1);
    op.PerLine_U32 = 256;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    op.PerLine_U32 = 0;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    op.PerLine_U32 = 16;
    // Both sizes now exceed the real buffers, so the refusal has to come before any data is
    // touched. Without addresses and characters a line takes 48 bytes; 2^28 rows of that is 3 *
    // 2^32, which 32-bit arithmetic would reduce to 0.
    op.Count_U32 = 0xFFFFFFFFu;
    op.OutputSize_U32 = 0xFFFFFFFFu;
    op.Grid.Characters_U8 = 0;
    op.Grid.Address_U8 = 0;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0) << "the size check does not wrap";
    op.Kind_S32 = 7;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    EXPECT_EQ(CDataFormatter::S_Format(nullptr), 0);
}

TEST(DataFormatter, Time)
{
    // The longest text, with days, is 15 characters and fills this buffer exactly with its
    // terminator.
    char out[16];
    // 90061 seconds at 50 units per second, giving one of each part.
    const std::uint32_t units = (86400 + 3600 + 60 + 1) * 50;
    ASSERT_EQ(CDataFormatter::S_ToTime(units, 50.0f, out), 1);
    EXPECT_STREQ(out, "01D:01H:01M:01S");
    DATA_FORMATTER_OPERATION op{};
    op.pData = &units;
    op.Count_U32 = 4;
    op.pOutput = out;
    op.OutputSize_U32 = sizeof out;
    op.Kind_S32 = 1;
    op.Rate_F = 50.0f;
    // Format 1 leaves the day out without folding it into the hours: 25 hours still read 01H.
    op.TimeFormat_U32 = 1;
    ASSERT_EQ(CDataFormatter::S_Format(&op), 1);
    EXPECT_STREQ(out, "01H:01M:01S");
    // An unknown format succeeds with empty text, unlike a zero rate or a bad byte count, which
    // fail.
    op.TimeFormat_U32 = 9;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 1);
    EXPECT_STREQ(out, "");
    op.Rate_F = 0.0f;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    op.Rate_F = 50.0f;
    op.Count_U32 = 3;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 0);
    // The byte count selects the width of the value: 2 reads 16 bits and 4 reads 32, while 3 is
    // refused.
    const std::uint16_t small = 100;
    op.pData = &small;
    op.Count_U32 = 2;
    op.TimeFormat_U32 = 0;
    op.Rate_F = 1.0f;
    EXPECT_EQ(CDataFormatter::S_Format(&op), 1);
    EXPECT_STREQ(out, "00D:00H:01M:40S");
}

namespace {
// Gives each test an empty root directory, with the process id in its name so that parallel runs
// don't share one.
class FakeRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("qrv-root-" + std::to_string(getpid()));
        fs::create_directories(root);
        setenv("QRV_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so leaving it set would redirect later tests
        // that need the real /proc.
        unsetenv("QRV_ROOT");
        fs::remove_all(root);
    }
    // The path must be relative, since joining an absolute one would discard the root. The
    // temporary stream closes at the end of its statement, so the text is on disk before a lookup
    // reads it.
    void Write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    fs::path root;
};
} // namespace

TEST_F(FakeRoot, ProcessSearchHwmonAndPci)
{
    Write("proc/sys/kernel/pid_max", "64\n");
    Write("proc/3/stat", "3 (kworker/0:1) I 2 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 0 18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    Write("proc/11/stat", "11 (irq/11-genlock) S 2 0 0 0 -1 0 0 0 0 0 0 0 0 0 -51 0 1 0 9 0 0 18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 0 1 50 1 0\n");
    Write("proc/12/stat", "12 (my thread) S 2 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    Write("sys/class/hwmon/hwmon3/name", "coretemp\n");
    Write("sys/class/hwmon/hwmon16/name", "wm4\n");
    Write("sys/bus/pci/devices/0000:02:00.0/vendor", "0x10ee\n");
    Write("sys/bus/pci/devices/0000:02:00.0/device", "0x7021\n");

    QrvHwLGPL::CProcExplorer e;
    EXPECT_EQ(e.GetPidLimit(), 64);
    char name[32];
    std::snprintf(name, sizeof name, "(irq/%d-%s)", 11, "genlock");
    EXPECT_EQ(e.GetPidFromName(name), 11);
    EXPECT_EQ(e.GetPidFromName("irq/11-genlock"), -1) << "names carry their parentheses";
    EXPECT_EQ(e.GetPidFromPartialName("genlock"), 11);
    EXPECT_EQ(e.GetPidFromPartialName("absent"), -1);

    QrvHwLGPL::_STRUCT_STAT_INFO info{};
    ASSERT_EQ(e.GetStatInfoFromPid(11, &info), 0);
    EXPECT_STREQ(info.comm, "(irq/11-genlock)");
    // Linux reports a real-time priority negated and less one: 50 becomes -51.
    EXPECT_EQ(info.priority, -51);
    EXPECT_EQ(info.rt_priority, 50u);
    EXPECT_EQ(e.GetStatInfoFromPid(12, &info), -1) << "a name with a space no longer splits into 42 fields";
    EXPECT_EQ(e.GetStatInfoFromPid(40, &info), -1);

    // The path comes back without the temporary root in front.
    EXPECT_EQ(e.SearchHwMonDevice("coretemp"), "/sys/class/hwmon/hwmon3");
    EXPECT_EQ(e.SearchHwMonDevice("wm4"), "") << "hwmon16 is beyond the search";
    EXPECT_TRUE(e.IsPciDevicePresent(0x10ee, 0x7021));
    EXPECT_FALSE(e.IsPciDevicePresent(0x10ee, 0x7022));
}

TEST(ProcExplorer, RealProcess)
{
    QrvHwLGPL::CProcExplorer e;
    std::string stat;
    // The second read overwrites the process id with the name, parentheses included.
    std::ifstream("/proc/1/stat") >> stat >> stat;
    EXPECT_EQ(e.GetPidFromName(stat.c_str()), 1);
    QrvHwLGPL::_STRUCT_STAT_INFO info{};
    EXPECT_EQ(e.GetStatInfoFromPid(static_cast<unsigned>(getpid()), &info), 0);
    EXPECT_EQ(info.pid, getpid());
}

TEST(FileUtils, ValuesDirsFifoAndCopy)
{
    const fs::path dir = fs::temp_directory_path() / ("qrv-files-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    QrvHwLGPL::CFileUtils u;
    const std::string v = (dir / "val").string();
    EXPECT_EQ(u.SetFileVal(v.c_str(), -42, false), -1) << "no creation without the flag";
    EXPECT_EQ(u.SetFileVal(v.c_str(), -42, true), 3);
    int got = 0;
    EXPECT_EQ(u.GetFileVal_Int(v.c_str(), &got), 3);
    EXPECT_EQ(got, -42);
    // Zero filling ends the string after the two bytes read.
    char raw[8] = {};
    EXPECT_EQ(u.GetFileVal(v.c_str(), raw, 2), 2);
    EXPECT_EQ(std::string(raw), "-4");
    EXPECT_TRUE(u.FileExist(v.c_str()));
    EXPECT_FALSE(u.FileExist(nullptr));
    EXPECT_EQ(u.SetFileMode(v.c_str(), 0600), 0);
    EXPECT_EQ(u.Remove(v.c_str()), 0);
    EXPECT_FALSE(u.FileExist(v.c_str()));

    const std::string nested = (dir / "a/b/c/").string();
    EXPECT_EQ(u.MkDirRecursive(nested.c_str(), 0755), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_EQ(u.MkDirRecursive(nested.c_str(), 0755), 0);
    EXPECT_EQ(u.MkDirRecursive(std::string(5000, 'x').c_str(), 0755), -1);

    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(u.WriteToFifo(fifo.c_str(), "x", 1), -1) << "no reader: fails without blocking";
    // A blocking open would wait here for a writer that this same thread only provides afterwards.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(u.WriteToFifo(fifo.c_str(), "hello", 5), 0);
    char back[8] = {};
    EXPECT_EQ(::read(reader, back, sizeof back), 5);
    ::close(reader);

    for (std::size_t size : {0u, 4096u, 10000u}) {
        const std::string src = (dir / ("src" + std::to_string(size))).string();
        std::string data(size, '\0');
        // The multiplier is odd, so 256 consecutive bytes cover all values, including NUL and line
        // ends.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31);
        std::ofstream(src, std::ios::binary) << data;
        const std::string dst = (dir / ("dst" + std::to_string(size))).string();
        EXPECT_EQ(u.Copy(src.c_str(), dst.c_str()), 0);
        std::ifstream in(dst, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data) << size;
    }
    // A pipe delivers short reads: the copy goes on until the end.
    {
        const std::string src = (dir / "slowfifo").string();
        ASSERT_EQ(mkfifo(src.c_str(), 0600), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            // Blocks until the copy opens the reading end, which is why the parent waits for the
            // child only after copying.
            const int fd = ::open(src.c_str(), O_WRONLY);
            for (int i = 0; i < 5; ++i) {
                (void)!::write(fd, "0123456789", 10);
                usleep(20000);
            }
            // Leaves without running the exit handlers and stream flushes inherited from the test
            // process.
            _exit(0);
        }
        const std::string dst = (dir / "slowcopy").string();
        EXPECT_EQ(u.Copy(src.c_str(), dst.c_str()), 0);
        waitpid(writer, nullptr, 0);
        EXPECT_EQ(fs::file_size(dst), 50u);
    }
    EXPECT_EQ(u.Copy(nullptr, "x"), -1);
    // A null path returns -1, but a source that can't be opened throws, with the path in the
    // message.
    try {
        u.Copy((dir / "missing").c_str(), (dir / "out").c_str());
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("open file [" + (dir / "missing").string() + "] failed: "), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace FormatterExplorerTestsCases
}  // namespace
