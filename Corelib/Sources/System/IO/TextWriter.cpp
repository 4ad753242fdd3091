/*
 * Writes text to a stream in a chosen encoding. WriteLine() is built on Write(), so a derived
 * writer such as NullTextWriter needs to supply just that one method. StreamWriter::Write() passes
 * UTF-8 text on as it is held, converts it for other encodings, and flushes after each call if
 * autoFlush_ is set. Its constructors open a file or take over a writable stream, which Close() or
 * the destructor closes. The synchronized wrapper forwards to another writer while holding that
 * writer's lock.
 */
#include "Core/System/IO/TextWriter.hpp"

#include <string>
#include <typeinfo>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/Path.hpp"
#include "Core/System/Os/Directory.h"
#include "Core/System/Array.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"
#include "Core/System/Threading/Monitor.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::IO {

namespace {

class NullTextWriter : public TextWriter {
public:
    void Write(String const&) override {}
};

class SynchronizedTextWriter : public TextWriter {
public:
    explicit SynchronizedTextWriter(Sp<TextWriter> const& writer) : writer_(writer) {}
    void Close() override
    {
        __lo_ck__ hold(writer_.ToObject());
        writer_->Close();
    }
    void Flush() override
    {
        __lo_ck__ hold(writer_.ToObject());
        writer_->Flush();
    }
    void WriteLine(String const& value) override
    {
        // Held across the text and its line feed, which the base class sends as two Write() calls;
        // locking those one by one would let another thread's output slip between them.
        __lo_ck__ hold(writer_.ToObject());
        writer_->WriteLine(value);
    }
    void Write(String const& value) override
    {
        __lo_ck__ hold(writer_.ToObject());
        writer_->Write(value);
    }

private:
    Sp<TextWriter> writer_;
};

// The counterpart of Path::Exists(): true for something that has attributes and is not a
// directory.
bool FileExists(String const& path)
{
    int attributes = 0;
    return Path::IsPathValid(path) && Os::Directory::FileAttributes(path.c_str(), &attributes) == 0 &&
           (attributes & Os::Directory::AttributeDirectory) == 0;
}

} // namespace

TextWriter::~TextWriter() = default;

void TextWriter::WriteLine(String const& value)
{
    Write(value);
    WriteLine();
}

// Ends a line with a single line feed on every platform.
void TextWriter::WriteLine()
{
    Write(String("\n"));
}

Up<TextWriter> TextWriter::Null()
{
    return Up<TextWriter>(new NullTextWriter());
}

Up<TextWriter> TextWriter::Synchronised(Sp<TextWriter> writer)
{
    if (writer.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    return Up<TextWriter>(new SynchronizedTextWriter(writer));
}

StreamWriter::StreamWriter() : stream_(Stream::Null()), encoding_(new Text::UTF8Encoding(false)) {}

StreamWriter::StreamWriter(String const& path) : encoding_(new Text::UTF8Encoding(false))
{
    // Create mode without a FileShare argument; use the constructors with append to keep existing
    // content.
    stream_.Reset(new FileStream(path, FileMode::Create, FileAccess::Write));
}

StreamWriter::StreamWriter(Sp<Stream> const& stream) : encoding_(new Text::UTF8Encoding(false))
{
    // An empty holder must be refused before CanWrite() is called through it.
    if (IsNullRef(stream) || stream.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    if (!stream->CanWrite()) {
        JVX_THROW(ArgumentException);
    }
    stream_ = stream;
}

StreamWriter::StreamWriter(Sp<Stream> const& stream, Sp<Text::Encoding> const& encoding)
{
    if (IsNullRef(stream) || stream.IsEmpty() || IsNullRef(encoding) || encoding.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    if (!stream->CanWrite()) {
        JVX_THROW(ArgumentException);
    }
    stream_ = stream;
    encoding_ = encoding;
}

StreamWriter::StreamWriter(String const& path, bool append, Sp<Text::Encoding> const& encoding)
{
    if (IsNullRef(path) || path.IsEmpty() || IsNullRef(encoding) || encoding.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    encoding_ = encoding;
    // Append is chosen only when it is asked for and the file is there. A missing file gets
    // Create, as does append set to false.
    FileMode mode = append && FileExists(path) ? FileMode::Append : FileMode::Create;
    stream_.Reset(new FileStream(path, mode, FileAccess::Write));
}

StreamWriter::StreamWriter(String const& path, bool append) : encoding_(new Text::UTF8Encoding(false))
{
    if (IsNullRef(path)) {
        JVX_THROW(ArgumentNullException);
    }
    FileMode mode = append && FileExists(path) ? FileMode::Append : FileMode::Create;
    stream_.Reset(new FileStream(path, mode, FileAccess::Write));
}

StreamWriter::~StreamWriter()
{
    try {
        // Closing can flush and so throw; the exception must not leave the destructor, so call
        // Close() first where a failed write matters.
        StreamWriter::Close();
    } catch (...) {
        // A destructor reports nothing; Close() is there for callers who care.
    }
}

void StreamWriter::Close()
{
    // The holder keeps the stream, so an explicit Close() is followed by a second one from the
    // destructor. A stream passed in by the caller is closed too.
    if (!stream_.IsEmpty()) {
        stream_->Close();
    }
}

void StreamWriter::Flush()
{
    stream_->Flush();
}

void StreamWriter::Write(String const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    // The encoding's own class, not the holder's: an empty holder throws here.
    Text::Encoding const& encoding = encoding_.ToObject();
    // Compares the exact class, so an encoding derived from UTF8Encoding still has its own
    // GetBytes() called.
    if (typeid(encoding) == typeid(Text::UTF8Encoding)) {
        // The text is held as UTF-8 already.
        std::string const& bytes = value.Text().bytes();
        int n = static_cast<int>(bytes.size());
        // Empty text sends nothing to the stream. Otherwise the extent and the count are both n:
        // "ab" is written with 2, 0, 2.
        if (n > 0) {
            stream_->Write(reinterpret_cast<byte const*>(bytes.data()), n, 0, n);
        }
    } else {
        // GetBytes() returns an owned array, which lives to the end of this block and so outlasts
        // the write.
        Up<Array<unsigned char, 1>> bytes = encoding_->GetBytes(value);
        int n = bytes->Length();
        if (n > 0) {
            stream_->Write(reinterpret_cast<byte const*>(bytes->Data()), n, 0, n);
        }
    }
    // Applies to empty text as well. The inherited WriteLine(value) calls Write() twice and
    // therefore flushes twice.
    if (autoFlush_) {
        Flush();
    }
}

} // namespace Jvx::System::IO
