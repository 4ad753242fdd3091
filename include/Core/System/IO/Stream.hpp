#pragma once

#include "Core/System/Delegate.hpp"
#include "Core/System/IAsyncResult.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"

namespace Jvx::System::IO {

using byte = unsigned char;

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

using AsyncCallback = Delegate<void, IAsyncResult const&>;

// Abstract byte stream. Read and Write take the buffer, the number of bytes
// it holds, the index of the first byte to use and the number to transfer.
class Stream : public Object {
public:
    // The result of the stream's asynchronous operations, which complete
    // before BeginRead or BeginWrite returns.
    class AsyncResult : public Object, public IAsyncResult {
    public:
        ~AsyncResult() override;
        // The state object given to the Begin call (a process-wide plain
        // object when none was given).
        Object const& AsyncState() const override;
        // One process-wide manual-reset event, always set.
        Threading::WaitHandle const& AsyncWaitHandle() const override;
        bool CompletedSynchronously() const override { return true; }
        bool IsCompleted() const override { return true; }

    private:
        friend class Stream;
        Object const* state_ = nullptr;
        int count_ = 0;
    };

    Stream() = default;
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;
    ~Stream() override;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanTimeout() const { return false; }
    virtual bool CanWrite() const = 0;
    virtual long long Length() const = 0;
    virtual void Length(long long value);
    virtual long long Position() const = 0;
    virtual void Position(long long value);
    virtual int ReadTimeout() const { return readTimeout_; }
    virtual void ReadTimeout(int value) { readTimeout_ = value; }
    virtual int WriteTimeout() const { return writeTimeout_; }
    virtual void WriteTimeout(int value) { writeTimeout_ = value; }
    virtual long long GetPosition() const { return Position(); }
    virtual int GetReadTimeout() const { return ReadTimeout(); }
    virtual int GetWriteTimeout() const { return WriteTimeout(); }
    virtual void SetLength(long long value) { Length(value); }
    virtual void SetPosition(long long value) { Position(value); }
    virtual void SetReadTimeout(int value) { ReadTimeout(value); }
    virtual void SetWriteTimeout(int value) { WriteTimeout(value); }
    // Reads at once with Read, then calls the callback; EndRead gives the count.
    virtual IAsyncResult const& BeginRead(byte* buffer, int offset, int count, AsyncCallback const& callback,
                                          Object const& state);
    // Writes at once with Write, then calls the callback.
    virtual IAsyncResult const& BeginWrite(byte const* buffer, int offset, int count,
                                           AsyncCallback const& callback, Object const& state);
    virtual void Close();
    // The bytes of the last BeginRead; a result of another stream: ArgumentException.
    virtual int EndRead(IAsyncResult const& result);
    virtual void EndWrite(IAsyncResult const& result);
    virtual void Flush() {}
    virtual bool IsClosed() const { return closed_; }
    virtual int Read(byte* buffer, int bufferLength, int offset, int count) = 0;
    // The next byte (0 to 255), or -1 at the end; ObjectDisposedException once closed.
    virtual int ReadByte();
    virtual long long Seek(long long offset, SeekOrigin origin) = 0;
    virtual void Write(byte const* buffer, int bufferLength, int offset, int count) = 0;
    virtual void WriteByte(byte value);

    // A new stream that holds nothing and swallows what is written.
    static Sp<Stream> Null();
    // The stream itself: no lock is added.
    static Stream& Synchronised(Stream& stream) { return stream; }

private:
    void CheckResult(IAsyncResult const& result) const;

    AsyncResult asyncResult_;
    int readTimeout_ = 0;
    int writeTimeout_ = 0;
    bool closed_ = false;
};

} // namespace Jvx::System::IO
