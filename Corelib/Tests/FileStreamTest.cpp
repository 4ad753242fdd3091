/*
 * Checks streams from opening to closing: the null stream, begin/end transfers, open modes,
 * positions across reads and writes, and the error raised when closing cannot deliver the data.
 * Written files are read back with Get only after the stream has been closed, explicitly or by
 * leaving a block, since written bytes may still be buffered until then. The reopening cases
 * depend on a stream keeping its position through Close and Open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/ObjectClosedException.hpp"
#include "Core/System/ObjectDisposedException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/WaitHandle.hpp"
#include "IOTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileStreamTestCases {

using namespace Jvx::System;
using namespace Jvx::System::IO;

namespace {

class FileStreamTest : public TempFolder {};

// Number of callbacks seen. The test that uses it sets it to zero first.
int calls = 0;
void Count(IAsyncResult const&) { ++calls; }

} // namespace

TEST(StreamTest, NullStream)
{
    // Each call gives a stream of its own; closing one at the end must leave the other usable.
    Jvx::Sp<Stream> s = Stream::Null();
    Jvx::Sp<Stream> other = Stream::Null();
    EXPECT_FALSE(s == other);
    EXPECT_EQ(-1, s->ReadByte());
    EXPECT_EQ(0, s->Length());
    EXPECT_EQ(0, s->Position());
    byte data[3] = {1, 2, 3};
    // The write is accepted and dropped: the seek to 5 after it still reports position 0.
    s->Write(data, 3, 0, 3);
    EXPECT_EQ(0, s->Seek(5, SeekOrigin::Begin));
    // The timeout is stored and returned although CanTimeout is false.
    s->SetReadTimeout(500);
    EXPECT_EQ(500, s->GetReadTimeout());
    EXPECT_FALSE(s->CanTimeout());
    // No wrapper is made: the same object comes back.
    EXPECT_TRUE(&Stream::Synchronised(*s) == s.ToPointer());

    s->Close();
    // Written out instead of EXPECT_THROW because the message is checked too; FAIL covers the case
    // where nothing is thrown.
    try {
        s->ReadByte();
        FAIL();
    } catch (ObjectDisposedException const& e) {
        EXPECT_STREQ("Cannot access a disposed object.", e.Message().c_str());
    }
    EXPECT_THROW(s->WriteByte(1), ObjectDisposedException);
    EXPECT_EQ(-1, other->ReadByte()); // the other one is still open
}

TEST_F(FileStreamTest, AsynchronousTransfersComplete)
{
    Put(At("f"), "abcdef");
    FileStream fs(String(At("f")), FileMode::Open, FileAccess::ReadWrite);
    byte buffer[8] = {};
    calls = 0;
    AsyncCallback callback{Jvx::Fp<void, IAsyncResult const&>::Function(&Count)};
    String state("state");
    // Offset 1 and count 4 put 'a' to 'd' in buffer[1] to buffer[4]. The transfer is finished and
    // the callback has run before BeginRead returns, so the count can be checked at once.
    IAsyncResult const& r = fs.BeginRead(buffer, 1, 4, callback, state);
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(r.IsCompleted());
    EXPECT_TRUE(r.CompletedSynchronously());
    // The state is handed back as the same object, not as a copy.
    EXPECT_EQ(&state, &r.AsyncState());
    EXPECT_EQ(4, fs.EndRead(r));
    EXPECT_EQ('a', buffer[1]);
    EXPECT_EQ('d', buffer[4]);
    // The completion handle is manual-reset: every wait passes.
    EXPECT_TRUE(r.AsyncWaitHandle().WaitOne(0));
    EXPECT_TRUE(r.AsyncWaitHandle().WaitOne(0));
    Jvx::Sp<Stream> null = Stream::Null();
    // Results of different streams share one wait handle, which works because the operations are
    // already complete.
    EXPECT_EQ(&r.AsyncWaitHandle(), &null->BeginRead(buffer, 0, 1, callback, state).AsyncWaitHandle());
    // A result may be ended only by the stream that began it.
    EXPECT_THROW(fs.EndRead(null->BeginRead(buffer, 0, 1, callback, state)), ArgumentException);

    byte const more[2] = {'X', 'Y'};
    // The read left the position at 4, so the two bytes replace "ef".
    IAsyncResult const& w = fs.BeginWrite(more, 0, 2, callback, state);
    fs.EndWrite(w);
    fs.Close();
    EXPECT_EQ("abcdXY", Get(At("f")));
}

TEST_F(FileStreamTest, ModesOnExistingAndMissingFiles)
{
    // Create and Truncate empty an existing file whatever the access.
    struct Case {
        FileMode::Value mode;
        FileAccess access;
        // What the file must hold after being opened and closed with no write.
        char const* left;
    };
    Case const cases[] = {
        {FileMode::Create, FileAccess::ReadWrite, ""}, {FileMode::Create, FileAccess::Write, ""},
        {FileMode::Truncate, FileAccess::ReadWrite, ""}, {FileMode::Truncate, FileAccess::Write, ""},
        {FileMode::Open, FileAccess::Write, "0123456789"}, {FileMode::OpenOrCreate, FileAccess::ReadWrite, "0123456789"},
        {FileMode::Append, FileAccess::Write, "0123456789"},
    };
    for (Case const& c : cases) {
        // Refilled for each case, because Create and Truncate empty it.
        Put(At("ten"), "0123456789");
        {
            FileStream fs(String(At("ten")), c.mode, c.access);
        }
        EXPECT_EQ(c.left, Get(At("ten"))) << FileMode(c.mode).ToString().c_str();
    }
    // Writing fewer bytes after Create leaves no stale tail.
    {
        // The last case left ten digits here; without truncation the result would be "ab23456789".
        FileStream fs(String(At("ten")), FileMode::Create, FileAccess::ReadWrite);
        byte const ab[2] = {'a', 'b'};
        fs.Write(ab, 2, 0, 2);
    }
    EXPECT_EQ("ab", Get(At("ten")));

    Put(At("ten"), "0123456789");
    // CreateNew refuses an existing file and must leave its content alone.
    EXPECT_THROW(FileStream(String(At("ten")), FileMode::CreateNew, FileAccess::Write), IOException);
    EXPECT_EQ("0123456789", Get(At("ten")));
    EXPECT_THROW(FileStream(String(At("ten")), FileMode::Truncate, FileAccess::Read), ArgumentException);
    EXPECT_THROW(FileStream(String(At("missing")), FileMode::Open), FileNotFoundException);
    // Open reports a missing file even when its folder is missing; Create in a missing folder
    // reports the directory.
    EXPECT_THROW(FileStream(String(At("nodir/missing")), FileMode::Open), FileNotFoundException);
    EXPECT_THROW(FileStream(String(At("nodir/f")), FileMode::Create, FileAccess::Write), DirectoryNotFoundException);
    // Append goes only with write access, and Create does not go with read access alone. Then come
    // names that are refused for '|', for a control character and for being empty.
    EXPECT_THROW(FileStream(String(At("a")), FileMode::Append, FileAccess::Read), ArgumentException);
    EXPECT_THROW(FileStream(String(At("a")), FileMode::Append, FileAccess::ReadWrite), ArgumentException);
    EXPECT_THROW(FileStream(String(At("a")), FileMode::Create, FileAccess::Read), ArgumentException);
    EXPECT_THROW(FileStream(String(At("a|b")), FileMode::Create), ArgumentException);
    EXPECT_THROW(FileStream(String(At("a\x01")), FileMode::Create), ArgumentException);
    EXPECT_THROW(FileStream(String(""), FileMode::Create), ArgumentException);
    // The rejected calls above must fail before touching the disk, so no file "a" may have
    // appeared.
    EXPECT_FALSE(Present(At("a")));

    {
        // With no access given, Append opens for writing only.
        FileStream fs(String(At("ten")), FileMode::Append);
        EXPECT_FALSE(fs.CanRead());
        byte const x = 'x';
        fs.Write(&x, 1, 0, 1);
    }
    EXPECT_EQ("0123456789x", Get(At("ten")));
    {
        // Read access is enough for OpenOrCreate to make the file, which then reads as empty.
        FileStream fs(String(At("new")), FileMode::OpenOrCreate, FileAccess::Read);
        byte b[4];
        EXPECT_EQ(0, fs.Read(b, 4, 0, 4));
    }
    EXPECT_TRUE(Present(At("new")));
    {
        FileStream fs(String(At("ten")), FileMode::Open, 4096);
        EXPECT_FALSE(fs.CanRead());
        EXPECT_TRUE(fs.CanWrite());
    }
    // A symbolic link to a file opens the file it names.
    ASSERT_EQ(0, symlink(At("ten").c_str(), At("link").c_str()));
    {
        // The length is that of the target, ten digits and the appended 'x', while Name keeps the
        // link's own path.
        FileStream fs(String(At("link")), FileMode::Open, FileAccess::Read);
        EXPECT_EQ(11, fs.Length());
        EXPECT_STREQ(At("link").c_str(), fs.Name().c_str());
        EXPECT_FALSE(fs.Equals(fs));
    }
}

TEST_F(FileStreamTest, ReadWritePositionsAndReopening)
{
    Put(At("ten"), "0123456789");
    FileStream fs(String(At("ten")), FileMode::Open, FileAccess::ReadWrite);
    byte b[10] = {};
    // Offset 5 plus count 6 is 11, beyond the 10 bytes of the buffer. None of these refused calls
    // moves the position, as the read of three bytes below confirms.
    EXPECT_THROW(fs.Read(b, 10, 5, 6), ArgumentException);
    EXPECT_THROW(fs.Read(b, 10, -1, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(fs.Read(nullptr, 10, 0, 2), ArgumentNullException);
    EXPECT_EQ(0, fs.Read(b, 10, 0, 0));
    EXPECT_EQ(3, fs.Read(b, 10, 0, 3));
    EXPECT_EQ(3, fs.Position());
    fs.Close();
    EXPECT_TRUE(fs.IsClosed());
    EXPECT_THROW(fs.Read(b, 10, 0, 1), ObjectClosedException);
    EXPECT_THROW(fs.ReadByte(), ObjectClosedException);
    // Being closed is checked first: on the open stream the same call raises
    // NotSupportedException.
    EXPECT_THROW(fs.Length(100), ObjectClosedException);
    // Reopening goes on at position 3, where the stream was closed.
    fs.Open();
    EXPECT_EQ('3', fs.ReadByte());

    // Reading past the end leaves seeks, positions and writes working.
    EXPECT_EQ(6, fs.Read(b, 10, 0, 10));
    EXPECT_EQ(0, fs.Read(b, 10, 0, 10));
    EXPECT_EQ(-1, fs.ReadByte());
    EXPECT_EQ(10, fs.Position());
    EXPECT_EQ(10, fs.Length());
    EXPECT_EQ(2, fs.Seek(2, SeekOrigin::Begin));
    EXPECT_EQ('2', fs.ReadByte());
    EXPECT_EQ(10, fs.Seek(0, SeekOrigin::End));
    byte const tail[2] = {'A', 'B'};
    fs.Write(tail, 2, 0, 2);
    EXPECT_EQ(12, fs.Length());
    // The range is checked before the refusal to set a length at all.
    EXPECT_THROW(fs.Length(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(fs.Length(100), NotSupportedException);
    fs.Close();
    EXPECT_EQ("0123456789AB", Get(At("ten")));

    // Writing right after reading goes on at the read position.
    Put(At("mixed"), "0123456789");
    {
        FileStream rw(String(At("mixed")), FileMode::Open, FileAccess::ReadWrite);
        EXPECT_EQ(3, rw.Read(b, 10, 0, 3));
        // However far the stream has read ahead, the write must land at 3, giving "012", "AB",
        // "56789"; the next read then starts at 5.
        rw.Write(tail, 2, 0, 2);
        EXPECT_EQ(5, rw.Position());
        EXPECT_EQ('5', rw.ReadByte());
    }
    EXPECT_EQ("012AB56789", Get(At("mixed")));

    {
        FileStream w(String(At("w")), FileMode::Create, FileAccess::Write);
        byte const five[5] = {'1', '2', '3', '4', '5'};
        w.Write(five, 5, 0, 5);
        EXPECT_THROW(w.Read(b, 10, 0, 1), NotSupportedException);
        w.Close();
        // Opening again must not repeat the truncation of Create. The position stays 5, so three
        // more bytes make "12345123".
        w.Open();
        w.Write(five, 5, 0, 3);
    }
    EXPECT_EQ("12345123", Get(At("w")));
    {
        FileStream r(String(At("w")), FileMode::Open, FileAccess::Read);
        EXPECT_THROW(r.Write(tail, 2, 0, 2), NotSupportedException);
    }
}

TEST(FileStreamFlushTest, AFailedFinalFlushIsReported)
{
    // On Linux, writes to this device fail with a "no space" error, which gives a write failure on
    // demand.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    FileStream fs(String("/dev/full"), FileMode::Open, FileAccess::Write);
    byte const x[4] = {1, 2, 3, 4};
    // Four bytes stay in the buffer, so Write succeeds and the failure can show only in Close.
    fs.Write(x, 4, 0, 4); // buffered
    EXPECT_THROW(fs.Close(), IOException);
}

}  // namespace FileStreamTestCases
}  // namespace
