// The embedded boards' maintenance client against the stand-in board.
#include <ZUQ/Md5.h>
#include <ZUQ/UdpClient.h>

#include <Sim/PeerBoards/MaintenanceBoard.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UdpClientTestsCases {

namespace {

using Sim::PeerBoards::Bytes;
using Sim::PeerBoards::MaintenanceBoard;
using ZUQ::UdpClient;
using Fault = MaintenanceBoard::Fault;
using namespace std::chrono_literals;

// Repeatable bytes that differ by seed: seed 1 starts 3, 69, 134. The sequence repeats every 512
// bytes, and a shift of 1280 does not line up with it, so neighbouring packets of a push differ.
Bytes Pattern(std::size_t size, unsigned seed = 1)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7) >> 1);
    return b;
}

// Replaces any earlier content. The stream closes when the function returns, so the client can
// read the whole file at once. The folder has to exist already.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the names in the order readdir gives them, unsorted. A folder that does not exist gives
// an empty list, so an empty result does not prove that the folder is there.
std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// What coreutils' md5sum prints for the file (run without a shell).
std::string Md5sum(const std::string& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    // The child sends its standard output into the pipe and becomes md5sum. If that cannot be
    // started it leaves through _exit, which skips the exit handlers and buffers copied from the
    // test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The path is passed as one argument, so spaces or shell characters in it need no quoting.
        char* const argv[] = {const_cast<char*>("md5sum"), const_cast<char*>(path.c_str()), nullptr};
        ::execvp("md5sum", argv);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now; otherwise the read below would not see the
    // end of the output and would wait forever.
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    // The child is collected after its output is drained, so it cannot block on a full pipe while
    // the parent waits for it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The digest ends at the first space. Without one, find returns npos and the length is capped
    // to the whole output, which is empty if md5sum did not run.
    return out.substr(0, std::min<std::size_t>(out.find(' '), out.size()));
}

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the case here if no folder could be made, since an empty root would turn the paths
        // built from it into paths at the top of the file system.
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        ::setenv("QRV_ROOT", root.c_str(), 1);
        // Built here and not as a plain member, because it needs the board's port and should start
        // with QRV_ROOT already set.
        client = std::make_unique<UdpClient>("127.0.0.1", board.Port());
        client->SetTimeout(1000);
    }
    void TearDown() override
    {
        // The client goes first, while its board still answers. The variable belongs to the whole
        // process, so it is removed before the next case.
        client.reset();
        board.Stop();
        ::unsetenv("QRV_ROOT");
    }
    // The request that carried each packet of a push, as (flags, length, offset).
    std::vector<std::tuple<int, unsigned, unsigned>> Packets() const
    {
        // In a push of several packets the flags are 1 for the first, 2 for the last and 0 between
        // them.
        std::vector<std::tuple<int, unsigned, unsigned>> out;
        for (const auto& c : board.Chunks())
            out.emplace_back(c.flags, c.length, c.offset);
        return out;
    }

    // Declared first and so destroyed last, after the client and the board.
    QrvTest::TempFolder rootFolder{"qrv-maint-"};
    std::string root;
    MaintenanceBoard board;
    std::unique_ptr<UdpClient> client;
};

// The limit counts the whole endpoint text with scheme and port: 21 characters make 6 + 21 + 6 =
// 33. A row of ones is no usable address, yet 20 of them construct, so only the length is judged
// here.
TEST(MaintenanceEndpoint, ThirtyThreeCharactersThrow)
{
    EXPECT_NO_THROW(UdpClient(std::string(20, '1'), 12345)); // "udp://" + 20 + ":12345" = 32
    EXPECT_THROW(UdpClient(std::string(21, '1'), 12345), std::length_error);
}

// A first byte of 0 means success; otherwise the second byte is the board's code, and a non-zero
// byte alone gives -1. A text loses its status byte and its last two bytes, so {0, 'v', '1', '\n',
// 0} gives "v1" and {0, 'a', 'b'} gives nothing, yet counts as a full reply.
TEST(MaintenanceReplies, Interpretation)
{
    struct Case {
        const char* what;
        Bytes reply;
        int status;
        bool statusKeeps;
        std::string text;
        bool textKeeps;
    };
    const Case cases[] = {
        {"empty", {}, -1, false, "", false},
        {"status 0 alone", {0}, 0, true, "", false},
        {"two bytes", {0, 'a'}, 0, true, "", false},
        {"three bytes", {0, 'a', 'b'}, 0, true, "", true},
        {"text", {0, 'v', '1', '\n', 0}, 0, true, "v1", true},
        {"board error 0", {5, 0}, 0, true, "", false},
        {"board error 9", {1, 9, 3}, 9, true, "", false},
        {"non-zero alone", {7}, -1, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shared by both calls on purpose: Status often leaves it true, so Text has to set it to
        // false itself for a reply such as {0}.
        bool keep = false;
        std::vector<std::uint8_t> data;
        EXPECT_EQ(ZUQ::Reply::Status(c.reply.data(), c.reply.size(), &data, keep), c.status);
        EXPECT_EQ(keep, c.statusKeeps);
        EXPECT_EQ(ZUQ::Reply::Text(c.reply.data(), c.reply.size(), keep), c.text);
        EXPECT_EQ(keep, c.textKeeps);
    }
    // The port is the last two of six bytes, high byte first. One byte less, or a non-zero status
    // in front of a complete port, gives -1.
    const Bytes archive{0, 0x13, 0, 0, 0x12, 0x34};
    EXPECT_EQ(ZUQ::Reply::ArchivePort(archive.data(), archive.size()), 0x1234);
    EXPECT_EQ(ZUQ::Reply::ArchivePort(archive.data(), 5), -1);
    const Bytes refused{1, 2, 0, 0, 0x12, 0x34};
    EXPECT_EQ(ZUQ::Reply::ArchivePort(refused.data(), refused.size()), -1);
}

// After each faulty reply a normal request follows. The board notes the source port of both: the
// same port means the client kept its socket, another one that it opened a new socket.
TEST_F(Maintenance, RepliesOverTheWireAndWhenTheSocketIsKept)
{
    struct Case {
        const char* what;
        Fault fault;
        bool text; // ask for a text (else a status)
        int status;
        bool kept;
    };
    const Case cases[] = {
        {"3-byte text", Fault::Reply({0, 'a', 'b'}), true, 0, true},
        {"1-byte text", Fault::Reply({0}), true, 0, false},
        {"2-byte text", Fault::Reply({0, 'a'}), true, 0, false},
        {"status {5, 0}", Fault::Reply({5, 0}), false, 0, true},
        {"single non-zero byte", Fault::Reply({5}), false, -1, false},
        {"board error", Fault::Error(9), false, 9, true},
        {"silence", Fault::Silent(), false, -1, false},
    };
    const std::uint8_t reset[] = {0x00, ZUQ::CmdSoftReset, 0x00, 0x00};
    // Keeps the silent case short, as the client waits out its whole timeout there.
    client->SetTimeout(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The board's record grows through all cases, so each case looks only at the entries from
        // this index on.
        const std::size_t before = board.RequestPorts().size();
        board.PushFault(c.fault);
        if (c.text)
            EXPECT_EQ(client->GetComponentsVersion(), "");
        else
            EXPECT_EQ(client->SendAndGetStatus(reset, sizeof reset, 200, nullptr, 0), c.status);
        EXPECT_EQ(client->GetComponentsVersion(), "board 1.0");
        const auto ports = board.RequestPorts();
        // Exactly two requests, so a faulty reply is not retried by these calls. It also guards
        // the two indexes below.
        ASSERT_EQ(ports.size(), before + 2);
        EXPECT_EQ(ports[before] == ports[before + 1], c.kept);
    }
    // Without an output buffer the result is the board's code.
    board.PushFault(Fault::Reply({1, 9}));
    EXPECT_EQ(client->SendAndGetStatus(reset, sizeof reset, 200, nullptr, 0), 9);
    board.PushFault(Fault::Reply({0, 1, 2, 3}));
    // With a buffer the result is the number of data bytes after the status, 4 - 1 = 3. A board
    // error then becomes -1, since a 9 could be mistaken for a length.
    unsigned char out[3] = {};
    EXPECT_EQ(client->SendAndGetStatus(reset, sizeof reset, 200, out, sizeof out), 3);
    EXPECT_EQ(out[2], 3);
    board.PushFault(Fault::Reply({0, 1, 2, 3}));
    EXPECT_EQ(client->SendAndGetStatus(reset, sizeof reset, 200, out, 2), -1); // does not fit
    board.PushFault(Fault::Reply({1, 9}));
    EXPECT_EQ(client->SendAndGetStatus(reset, sizeof reset, 200, out, sizeof out), -1);
}

TEST_F(Maintenance, VersionsResetDateAndExecute)
{
    // The module versions arrive as one text and come back as one entry per line.
    board.SetModuleVersion(0, "fpga 3\nboot 2");
    EXPECT_EQ(client->GetComponentsVersion(), "board 1.0");
    EXPECT_EQ(client->GetRootfsVersion(), "rootfs 1.0");
    EXPECT_EQ(client->GetPackageVersion(), "1.2.0.5 3/4/2020");
    EXPECT_EQ(client->GetModuleVersionSoftware(), (std::vector<std::string>{"fpga 3", "boot 2"}));
    EXPECT_EQ(client->GetRawModuleVersionHardware(), "hw A");
    EXPECT_TRUE(client->SoftReset());
    EXPECT_EQ(board.SoftResets(), 1u);

    // Only the first 19 characters go out; the rest of the text is dropped.
    EXPECT_EQ(client->SetDateAndTime("2026-12-17 10:11:12 and more"), 0);
    EXPECT_EQ(client->SetCurrentDateAndTime(), 0);
    // Waits up to a second for both entries, because the board may record a date after the call
    // has returned.
    for (int i = 0; i < 200 && board.DatesAndTimes().size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    const auto dates = board.DatesAndTimes();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], "2026-12-17 10:11:12");
    // The current time is not known in advance, so only its length is compared.
    EXPECT_EQ(dates[1].size(), 19u);
    // The last request carries the current time, so the fixed date is the one before it. Its 25
    // bytes are the 19 characters and 6 others, the last being the closing zero at offset 24.
    const Bytes request = board.Requests()[board.Requests().size() - 2];
    ASSERT_EQ(request.size(), 25u);
    EXPECT_EQ(request[2], 0x01);
    EXPECT_EQ(request[24], 0x00);

    EXPECT_EQ(client->ExecuteFile("/opt/run.sh"), 0);
    // The second argument shows only in byte 4 of the request: 3 by default, 2 when it is false.
    EXPECT_EQ(client->ExecuteFile("/opt/other.sh", false), 0);
    EXPECT_EQ(board.Executed(), (std::vector<std::string>{"/opt/run.sh", "/opt/other.sh"}));
    EXPECT_EQ(board.Requests()[board.Requests().size() - 2][4], 3);
    EXPECT_EQ(board.Requests().back()[4], 2);
}

// All seven numbers must be present, and the first and fourth must not be 0, while a third of 0 is
// accepted. Too large a number wraps to 32 bits: 12345678901 becomes 3755744309.
TEST_F(Maintenance, PackageVersionIds)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<unsigned> ids;
    };
    const Case cases[] = {
        {"1.2.0.5 3/4/2020", true, {1, 2, 0, 5, 3, 4, 2020}},
        {"0.2.0.5 3/4/2020", false, {0, 0, 0, 0, 0, 0, 0}},
        {"1.2.0.0 3/4/2020", false, {0, 0, 0, 0, 0, 0, 0}},
        {"1.2.0.5", false, {0, 0, 0, 0, 0, 0, 0}},
        {"7.99.1.12345678901 1/12/2031", true, {7, 99, 1, static_cast<unsigned>(12345678901ull), 1, 12, 2031}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        board.SetPackageVersion(c.text);
        // Filled with 99 so that a failed call is seen to set every number to 0 and not just leave
        // it alone.
        std::vector<unsigned> ids(7, 99);
        EXPECT_EQ(client->GetPackageVersionIds(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], 150), c.ok);
        EXPECT_EQ(ids, c.ids);
    }
}

// Builds a reply of one status byte and dataLength data bytes. The first 16 bytes are the status,
// three fixed bytes, the tag and two words with the high byte first; the rest is 0x11, so a field
// read from the filler is easy to recognise.
Bytes GlobalReply(const unsigned char (&tag)[4], std::uint32_t magic, std::uint32_t second, std::size_t dataLength)
{
    Bytes out{0x00, 0x0A, 0x00, 0x00};
    out.insert(out.end(), tag, tag + 4);
    for (std::uint32_t word : {magic, second})
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    out.resize(1 + dataLength, 0x11);
    return out;
}

TEST_F(Maintenance, GlobalInformation)
{
    ZUQ::GlobalInfo info;
    info.text = "board text";
    // The values are chosen to expose reading errors: 0x01020304 shows a wrong byte order, and
    // 0xFFFFFFFF shows a sign extension when compared as 64 bits.
    info.value1 = 1;
    info.value2 = 0x01020304;
    info.value3 = 0xFFFFFFFF;
    info.value4 = 4;
    info.value5 = 5;
    board.SetGlobalInfo(info);
    const ZUQ::GlobalInfo got = client->GetGlobalInfo();
    // The text comes back at the fixed width of its field, 63 characters, so only its first 10 are
    // compared with what was set.
    ASSERT_EQ(got.text.size(), 63u);
    EXPECT_EQ(got.text.substr(0, 10), "board text");
    EXPECT_EQ(got.value1, 1u);
    EXPECT_EQ(got.value2, 0x01020304u);
    EXPECT_EQ(got.value3, 0xFFFFFFFFull);
    EXPECT_EQ(got.value4, 4u);
    EXPECT_EQ(got.value5, 5u);

    const unsigned char badTag[4] = {'Q', 'G', 'I', 'X'};
    struct Case {
        const char* what;
        Bytes reply;
        bool ok;
        std::uint32_t value4;
    };
    // 95 data bytes are the least accepted, and value4 is then 0. Four more bytes, all filler,
    // make it 0x11111111. The tag and both magic words are each broken alone, in a reply that is
    // otherwise long enough.
    const Case cases[] = {
        {"95 data bytes", GlobalReply(ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic, ZUQ::GlobalInfoSecondMagic, 95), true, 0},
        {"99 data bytes", GlobalReply(ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic, ZUQ::GlobalInfoSecondMagic, 99), true, 0x11111111},
        {"94 data bytes", GlobalReply(ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic, ZUQ::GlobalInfoSecondMagic, 94), false, 0},
        {"tag", GlobalReply(badTag, ZUQ::GlobalInfoMagic, ZUQ::GlobalInfoSecondMagic, 103), false, 0},
        {"magic", GlobalReply(ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic ^ 1, ZUQ::GlobalInfoSecondMagic, 103), false, 0},
        {"second magic", GlobalReply(ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic, 0, 103), false, 0},
        {"board error", {1, 4}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.PushFault(Fault::Reply(c.reply));
        const ZUQ::GlobalInfo result = client->GetGlobalInfo();
        // An empty text is how the caller learns that the call failed, as GetGlobalInfo returns no
        // status.
        EXPECT_EQ(result.text.empty(), !c.ok);
        EXPECT_EQ(result.value4, c.value4);
        if (!c.ok) {
            EXPECT_EQ(result.value1 | result.value2 | result.value5, 0u);
        }
    }
}

// 3000 bytes leave as 1280 + 1280 + 440, with offsets counted from the start of the file.
TEST_F(Maintenance, PushOfAPlainFileInChunks)
{
    const Bytes content = Pattern(3000);
    const std::string local = root + "/file.bin";
    WriteFile(local, content);
    std::vector<std::pair<unsigned, unsigned>> progress;
    auto record = [&](unsigned a, unsigned b) { progress.emplace_back(a, b); };
    // The total is 3000 / 1280 = 2, rounded down, so the third packet reports 3 of 2. A callback
    // has to cope with a count above the total, and with the closing {0, 0}.
    const std::vector<std::pair<unsigned, unsigned>> expectedProgress = {{0, 100}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 0}};

    ASSERT_EQ(client->DownloadPackage(local, record), 0);
    EXPECT_EQ(Packets(), (std::vector<std::tuple<int, unsigned, unsigned>>{{1, 1280, 0}, {0, 1280, 1280}, {2, 440, 2560}}));
    EXPECT_EQ(progress, expectedProgress);
    // The push only transfers the bytes; the board lists the package after this call.
    EXPECT_EQ(client->InstallPackage(1000), 0);
    ASSERT_EQ(board.Packages().size(), 1u);
    EXPECT_EQ(board.Packages()[0], content);
}

// The 1024-byte header travels as a packet of its own, and the file's offsets start behind it:
// 1024, 2304, 3584. The progress is the same as without a header, so that packet is not counted.
TEST_F(Maintenance, PushBehindTheUpdaterHeader)
{
    const Bytes content = Pattern(3000, 2);
    const std::string local = root + "/file.bin";
    WriteFile(local, content);
    std::vector<std::pair<unsigned, unsigned>> progress;
    ASSERT_EQ(client->DownloadFile(local, "/opt/app/file.bin", [&](unsigned a, unsigned b) { progress.emplace_back(a, b); }), 0);
    EXPECT_EQ(Packets(), (std::vector<std::tuple<int, unsigned, unsigned>>{
                             {1, 1024, 0}, {0, 1280, 1024}, {0, 1280, 2304}, {2, 440, 3584}}));
    EXPECT_EQ(progress, (std::vector<std::pair<unsigned, unsigned>>{{0, 100}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 0}}));
    // The board stores the file without the header, after a single finalize, and runs nothing
    // because execution was not asked for.
    EXPECT_EQ(board.File("/opt/app/file.bin"), content);
    EXPECT_EQ(board.Finalizes(), 1u);
    EXPECT_TRUE(board.Executed().empty());
}

TEST_F(Maintenance, UpdaterHeaderFields)
{
    const std::string local = root + "/tagged.bin";
    Bytes content = Pattern(2000, 3);
    // The mark is 8 characters long, but the tag it opens takes up the first 128 bytes, so 1872 of
    // the 2000 bytes are sent.
    std::memcpy(content.data(), "QRV TAG ", 8);
    WriteFile(local, content);
    // What goes out: the file without its tag.
    const std::string sent = root + "/sent.bin";
    WriteFile(sent, Bytes(content.begin() + 128, content.end()));
    // 300 characters, longer than the 256-byte path fields, to show that the path is cut and
    // leaves no room for a closing zero.
    const std::string longPath = "/" + std::string(299, 'p');
    for (const bool execute : {false, true}) {
        SCOPED_TRACE(execute);
        // The header is the first packet of the push, so this index finds it whatever follows.
        const std::size_t first = board.Requests().size();
        client->DownloadFile(local, longPath, nullptr, execute);
        const Bytes request = board.Requests()[first];
        // Each packet has 12 bytes of its own in front of the payload; the offsets below count
        // from the header behind them.
        ASSERT_EQ(request.size(), 12u + 1024u);
        const std::uint8_t* header = request.data() + 12;
        EXPECT_EQ(header[0], 1);
        EXPECT_EQ(header[1], 0);
        // The header states its own size with the low byte first: 0x00, 0x04 is 1024.
        EXPECT_EQ(header[2] | header[3] << 8, 1024);
        // Asking for execution adds 8 to the flags, 1 + 8 = 9.
        EXPECT_EQ(header[4], execute ? 9 : 1);
        EXPECT_EQ(header[8], 2);
        // The digest of the bytes sent, as md5sum prints it.
        const std::string digest(reinterpret_cast<const char*>(header + 12), 32);
        EXPECT_EQ(digest, Md5sum(sent));
        // The same path fills two neighbouring fields, bytes 308 to 563 and 564 to 819. Together
        // with the zero ranges checked below, the layout is covered from byte 12 to the end.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 308), 256), longPath.substr(0, 256));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 564), 256), longPath.substr(0, 256));
        EXPECT_TRUE(std::all_of(header + 44, header + 308, [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(header + 820, header + 1024, [](std::uint8_t b) { return b == 0; }));
    }
}

// A board that checks the digest against what it received accepts a tagged
// file: the tag stays here, and the digest covers only what was sent. An
// untagged file is sent and hashed whole.
TEST_F(Maintenance, TaggedAndUntaggedFilesPassTheBoardsDigestCheck)
{
    Bytes tagged = Pattern(3000, 7);
    std::memcpy(tagged.data(), "QRV TAG ", 8);
    Bytes untagged = Pattern(3000, 7);
    // Makes sure the first eight bytes cannot be taken for the tag.
    untagged[0] = 'X';
    const struct {
        const char* name;
        Bytes content;
        Bytes received;
    } cases[] = {
        {"tagged", tagged, Bytes(tagged.begin() + 128, tagged.end())},
        {"untagged", untagged, untagged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = root + "/" + c.name + ".bin";
        WriteFile(local, c.content);
        const std::string remote = std::string("/opt/app/") + c.name + ".bin";
        // A digest taken over the whole tagged file would not match the 2872 bytes that arrive,
        // and the call would not return 0.
        EXPECT_EQ(client->DownloadFile(local, remote, nullptr), 0);
        EXPECT_EQ(board.File(remote), c.received);
    }
}

// With the tag removed nothing is left to send. A plain push then succeeds without a single
// request, while a file that does not exist gives -1.
TEST_F(Maintenance, TaggedFileOfOnlyItsTag)
{
    const std::string local = root + "/tag.bin";
    Bytes content(128, 0x20);
    std::memcpy(content.data(), "QRV TAG ", 8);
    WriteFile(local, content);
    EXPECT_EQ(client->DownloadPackage(local, nullptr), 0);
    EXPECT_TRUE(board.Requests().empty());

    // Behind a header only the header goes out, then the finalize; the
    // digest is that of no bytes, and the board stores an empty file.
    EXPECT_EQ(client->DownloadFile(local, "/opt/tag.bin", nullptr), 0);
    EXPECT_EQ(Packets(), (std::vector<std::tuple<int, unsigned, unsigned>>{{1, 1024, 0}}));
    EXPECT_EQ(board.Finalizes(), 1u);
    EXPECT_EQ(board.File("/opt/tag.bin"), Bytes());
    EXPECT_EQ(client->DownloadPackage(root + "/missing", nullptr), -1);
}

// A packet gets three tries and a push three attempts, nine requests at most. The file fits in one
// packet, so each request is one try.
TEST_F(Maintenance, RetriesPerPacketAndPerAttempt)
{
    const std::string local = root + "/small.bin";
    WriteFile(local, Pattern(100));
    struct Case {
        unsigned failures;
        int result;
        std::size_t requests;
    };
    const Case cases[] = {
        {2, 0, 3},  // the third try of the packet goes through
        {3, 0, 4},  // the first attempt fails, the second goes through
        {8, 0, 9},  // the last try of the last attempt
        {9, 7, 9},  // every try fails: the board's code
    };
    client->SetTimeout(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        const std::size_t before = board.Requests().size();
        // Every queued fault spoils one request. Each case uses up all of its own, so none is left
        // for the next.
        for (unsigned i = 0; i < c.failures; ++i)
            board.PushFault(Fault::Error(7));
        EXPECT_EQ(client->DownloadPackage(local, nullptr), c.result);
        EXPECT_EQ(board.Requests().size() - before, c.requests);
    }
    // A silent board: -1 after three attempts of three tries.
    for (int i = 0; i < 9; ++i)
        board.PushFault(Fault::Silent());
    // Nine timeouts follow one another here, so each is made short.
    client->SetTimeout(30);
    EXPECT_EQ(client->DownloadPackage(local, nullptr), -1);
}

// The second attempt starts again with the header and does not go on with the file.
TEST_F(Maintenance, HeaderFailingThreeTimesEndsTheAttempt)
{
    const std::string local = root + "/small.bin";
    WriteFile(local, Pattern(2000));
    for (int i = 0; i < 3; ++i)
        board.PushFault(Fault::Error(4));
    EXPECT_EQ(client->DownloadFile(local, "/opt/x", nullptr), 0); // the second attempt
    const auto requests = board.Requests();
    // Three refused headers, then the header with packets of 1280 and 720 bytes, then the
    // finalize.
    ASSERT_EQ(requests.size(), 3u + 3u + 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(requests[i].size(), 12u + 1024u) << i;
}

// A script is written to a local file below the root, pushed to the board and executed there. The
// command goes between the shell line and a newline unchanged.
TEST_F(Maintenance, ScriptsAndDmesg)
{
    ASSERT_EQ(client->ExecuteScript("mkdir -p /data/a b"), 0);
    ASSERT_EQ(board.Scripts().size(), 1u);
    EXPECT_EQ(board.Scripts()[0], "#!/bin/sh\nmkdir -p /data/a b\n");
    EXPECT_EQ(board.Executed().back(), "/tmp/Script.sh");
    EXPECT_TRUE(ListFolder(root + "/tmp").empty()); // the local script is gone

    board.SetDmesg("[1.0] hello\n");
    const std::string local = root + "/logs/board/dmesg.txt";
    // Runs a script that saves the messages to a file on the board and then fetches that file. The
    // local folders logs/board do not exist yet, so the call has to make them.
    ASSERT_EQ(client->GetDmesg(local, nullptr), 0);
    EXPECT_EQ(ReadFile(local), Bytes({'[', '1', '.', '0', ']', ' ', 'h', 'e', 'l', 'l', 'o', '\n'}));
    EXPECT_EQ(board.Scripts().back(), "#!/bin/sh\ndmesg > /tmp/dmesg\n");
    EXPECT_TRUE(ListFolder(root + "/tmp").empty());

    // More faults than the nine tries of a push can use up, so no try gets through. The result is
    // -1 and not the board's code 3.
    board.PushFault(Fault::Silent());
    for (int i = 0; i < 20; ++i)
        board.PushFault(Fault::Error(3));
    client->SetTimeout(50);
    EXPECT_EQ(client->ExecuteScript("true"), -1);
    EXPECT_TRUE(ListFolder(root + "/tmp").empty()); // removed on failure too
}

// The file is asked for by a request, but its content comes over a separate connection, whose
// failures each have their own result code.
TEST_F(Maintenance, SideChannel)
{
    // 3 MiB, far more than one read returns, so the transfer has to collect many pieces.
    const Bytes content = Pattern(3u << 20, 5);
    board.SetFile("/var/log/big.log", content);
    const std::string local = root + "/logs/a/big.log";
    std::vector<std::pair<unsigned, unsigned>> progress;
    ASSERT_EQ(client->GetFile(local, "/var/log/big.log", [&](unsigned a, unsigned b) { progress.emplace_back(a, b); }), 0);
    EXPECT_EQ(ReadFile(local), content);
    ASSERT_FALSE(progress.empty());
    // Progress is counted in bytes here, not in packets, and ends with the full size.
    EXPECT_EQ(progress.back(), std::make_pair(3u << 20, 3u << 20));
    EXPECT_EQ(client->GetTarGz(local, "/var/log/none", nullptr), -1); // the board has no such file
    EXPECT_EQ(board.Requests().back()[4], 2);

    struct Case {
        const char* what;
        MaintenanceBoard::SideFault fault;
        int result;
    };
    // One refused connection is made good by a second try; two refusals end the call with -3.
    const Case cases[] = {
        {"length 0", MaintenanceBoard::SideFault::ZeroLength, -10},
        {"closed after half", MaintenanceBoard::SideFault::HalfThenClose, -5},
        {"refused twice", MaintenanceBoard::SideFault::RefuseAll, -3},
        {"refused once", MaintenanceBoard::SideFault::RefuseFirst, 0},
        {"more than the disk holds", MaintenanceBoard::SideFault::HugeLength, -7},
    };
    client->SetTimeout(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An older file is in place before each transfer. A failed one must leave it as it was, so
        // the new content may replace it only once it is complete.
        WriteFile(local, {'o', 'l', 'd'});
        board.SetSideFault(c.fault);
        EXPECT_EQ(client->GetTar(local, "/var/log/big.log", nullptr), c.result);
        EXPECT_EQ(ReadFile(local), c.result == 0 ? content : Bytes({'o', 'l', 'd'}));
        EXPECT_EQ(ListFolder(root + "/logs/a"), std::vector<std::string>{"big.log"}); // no temporary left
    }

    // Clears the last side fault, so the -9 comes from the folder alone: "plain" is a file, and no
    // folder can be made below it.
    board.SetSideFault(MaintenanceBoard::SideFault::None);
    WriteFile(root + "/plain", {'x'});
    EXPECT_EQ(client->GetFile(root + "/plain/sub/file", "/var/log/big.log", nullptr), -9);
}

TEST_F(Maintenance, PingThroughStrayDatagramsAndLateDuplicates)
{
    // A datagram from another host is not taken for the board's answer.
    board.PushFault(Fault::StrayFirst());
    EXPECT_EQ(client->GetComponentsVersion(), "board 1.0");
    board.PushFault(Fault::StrayFirst());
    EXPECT_TRUE(client->Ping(1000));
    // Late copies of the answer are drained by the resync at the end of Ping.
    board.PushFault(Fault::Late(3, 30ms));
    EXPECT_TRUE(client->Ping(1000));
    EXPECT_EQ(client->GetComponentsVersion(), "board 1.0");

    // Without the resync a late copy would be taken for the next answer.
    board.PushFault(Fault::Late(1, 0ms));
    // The two calls have different answers, so a late "rootfs 1.0" would show up as a wrong result
    // of the next call.
    EXPECT_EQ(client->GetRootfsVersion(), "rootfs 1.0");
    // Gives the copy time to arrive; a resync that ran before it would find nothing to drain.
    std::this_thread::sleep_for(50ms);
    client->ResyncConnection();
    EXPECT_EQ(client->GetComponentsVersion(), "board 1.0");

    // With nobody answering, Ping has to give up in bounded time; the 2 s leave room for a slow
    // machine.
    board.Stop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->Ping(150));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The same client is used after the restart, so the board has to come back on its earlier
    // port.
    ASSERT_TRUE(board.Start());
    EXPECT_TRUE(client->Ping(1000));
}

TEST_F(Maintenance, BoardAddressesGoThroughTheBoardNetwork)
{
    board.SetFile("/etc/version", {'v', '2'});
    ::setenv("QRV_BOARD_NET", "127.0.0", 1);
    // A client of its own, because the fixture's one already uses the loopback address.
    UdpClient linked("169.254.0.1", board.Port());
    linked.SetTimeout(1000);
    EXPECT_EQ(linked.GetComponentsVersion(), "board 1.0");
    EXPECT_EQ(linked.GetFile(root + "/version", "/etc/version", nullptr), 0); // the side channel too
    ::unsetenv("QRV_BOARD_NET");
    EXPECT_EQ(ReadFile(root + "/version"), Bytes({'v', '2'}));
}

TEST_F(Maintenance, DirectoriesAreMadeInProcess)
{
    EXPECT_EQ(UdpClient::GetDirectory("/a/b/c.log"), "/a/b");
    EXPECT_EQ(UdpClient::GetDirectory("c.log"), ".");
    // A shell would split this path at the semicolon and run the part in brackets. The check with
    // stat proves that a folder of exactly this name was made.
    const std::string deep = root + "/x/y;touch z/$(w)";
    EXPECT_EQ(UdpClient::CreateDirectory(deep), 0);
    struct stat info{};
    EXPECT_EQ(::stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(UdpClient::CreateDirectory(deep), 0); // already there
    WriteFile(root + "/file", {'x'});
    // A path that exists is not enough: it has to be a folder, and so does each parent.
    EXPECT_NE(UdpClient::CreateDirectory(root + "/file"), 0);
    EXPECT_NE(UdpClient::CreateDirectory(root + "/file/sub"), 0);
}

TEST(Md5, KnownDigestsAndMd5sum)
{
    // The texts are 0, 3, 14 and 80 bytes long; the last needs more than one 64-byte block.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        ZUQ::Md5 md5;
        md5.Update(text.data(), text.size());
        EXPECT_EQ(md5.HexDigest(), digest) << text;
    }
    std::string name = QrvTest::TempPattern("qrv-md5-");
    // mkstemp writes the chosen name back into the string, so name is the real path from here on.
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The padding takes at least 9 bytes: 55 + 9 = 64 just fits one block, 56 spills into a
    // second, and 64 fills a block before any padding. The large file needs many blocks.
    for (const std::size_t size : {55u, 56u, 64u, 100000u}) {
        WriteFile(name, Pattern(size, static_cast<unsigned>(size)));
        std::string digest;
        ASSERT_TRUE(ZUQ::Md5::OfFile(name, digest));
        EXPECT_EQ(digest, Md5sum(name)) << size;
    }
    ::unlink(name.c_str());
    std::string digest;
    EXPECT_FALSE(ZUQ::Md5::OfFile(std::string(name) + ".missing", digest));
}

} // namespace

}  // namespace UdpClientTestsCases
}  // namespace
