/*
 * Supplies the shared behaviour of streams on top of the Read(), Write(), Seek() and Flush() of
 * the derived class. The Begin calls do the whole transfer before they return, then run the
 * callback, and the matching End call merely checks the result object and hands back what was
 * stored. That object is a member of the stream, so a stream holds the outcome of one operation at
 * a time and a new Begin call overwrites the last. Close() sets the flag that makes ReadByte() and
 * WriteByte() throw.
 */
#include "Core/System/IO/Stream.hpp"

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ObjectDisposedException.hpp"
#include "Core/System/Threading/WaitHandle.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::IO {

namespace {

// Reports every capability yet holds no data: reads return 0 bytes, which ReadByte() turns into
// -1, and writes vanish. The using lines bring back the setter overloads that the overriding
// getters hide.
class NullStream : public Stream {
public:
    ~NullStream() override = default;
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    long long Length() const override { return 0; }
    long long Position() const override { return 0; }
    int Read(byte*, int, int, int) override { return 0; }
    long long Seek(long long, SeekOrigin) override { return 0; }
    void Write(byte const*, int, int, int) override {}
    using Stream::Length;
    using Stream::Position;
};

} // namespace

Stream::AsyncResult::~AsyncResult() = default;

// Hands out a reference in either case, falling back to one shared empty object when no state was
// given.
Object const& Stream::AsyncResult::AsyncState() const
{
    static Object const none;
    return state_ != nullptr ? *state_ : none;
}

Threading::WaitHandle const& Stream::AsyncResult::AsyncWaitHandle() const
{
    // Manual reset: every wait on the completed operation returns at once.
    static Threading::ManualResetEvent const completed(true);
    return completed;
}

Stream::~Stream() = default;

void Stream::Length(long long) {}

void Stream::Position(long long value)
{
    Seek(value, SeekOrigin::Begin);
}

IAsyncResult const& Stream::BeginRead(byte* buffer, int offset, int count, AsyncCallback const& callback,
                                      Object const& state)
{
    asyncResult_.count_ = 0;
    // Only the address is kept, so the caller's state object must outlive the use of AsyncState().
    asyncResult_.state_ = IsNullRef(state) ? nullptr : &state;
    if (buffer == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    // The second argument is the extent of the buffer, not the count: offset 4 and count 8 give
    // 12. If Read() throws, the stored count stays 0.
    asyncResult_.count_ = Read(buffer, offset + count, offset, count);
    if (!IsNullRef(callback)) {
        callback(asyncResult_);
    }
    return asyncResult_;
}

IAsyncResult const& Stream::BeginWrite(byte const* buffer, int offset, int count, AsyncCallback const& callback,
                                       Object const& state)
{
    asyncResult_.count_ = 0;
    asyncResult_.state_ = IsNullRef(state) ? nullptr : &state;
    if (buffer == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    Write(buffer, offset + count, offset, count);
    asyncResult_.count_ = count;
    if (!IsNullRef(callback)) {
        callback(asyncResult_);
    }
    return asyncResult_;
}

void Stream::CheckResult(IAsyncResult const& result) const
{
    if (IsNullRef(result)) {
        JVX_THROW(ArgumentNullException);
    }
    // Compares identity, so a result obtained from another stream is refused. The cast makes both
    // sides pointers to the same base.
    if (&result != static_cast<IAsyncResult const*>(&asyncResult_)) {
        JVX_THROW(ArgumentException);
    }
}

int Stream::EndRead(IAsyncResult const& result)
{
    CheckResult(result);
    return asyncResult_.count_;
}

void Stream::EndWrite(IAsyncResult const& result)
{
    CheckResult(result);
}

void Stream::Close()
{
    // Flushing comes before the flag is set; if it throws, the stream does not count as closed.
    Flush();
    closed_ = true;
}

int Stream::ReadByte()
{
    if (closed_) {
        JVX_THROW(ObjectDisposedException);
    }
    byte b = 0;
    // Zero bytes and a negative count both become -1, which no byte value from 0 to 255 can be
    // mistaken for.
    if (Read(&b, 1, 0, 1) <= 0) {
        return -1;
    }
    return b;
}

void Stream::WriteByte(byte value)
{
    if (closed_) {
        JVX_THROW(ObjectDisposedException);
    }
    Write(&value, 1, 0, 1);
}

Sp<Stream> Stream::Null()
{
    return Sp<Stream>(new NullStream());
}

} // namespace Jvx::System::IO
