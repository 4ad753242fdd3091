/*
 * Turns bytes from a reader into text, by line or up to the end. Read() delivers one byte or -1,
 * and the Decode() functions pull bytes through it, assemble code points and append them to a
 * UTF-8 string. The base TextReader assumes UTF-8, whereas StreamReader passes its own encoding
 * and reads from a Stream with one byte of lookahead that Peek() and Read() share. Carriage
 * returns are dropped in both modes, so "a\r\nb" read to the end gives "a\nb". The synchronized
 * wrapper forwards to another reader under that reader's lock.
 */
#include "Core/System/IO/TextReader.hpp"

#include <string>
#include <typeinfo>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/ObjectClosedException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"
#include "Core/System/Threading/Monitor.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::IO {

namespace {

// Incremental UTF-8 decoder: bytes in, code points out as UTF-8 again. A
// byte that cannot continue or start a sequence gives U+FFFD; a sequence
// cut off by the end of the input is dropped.
class Utf8Decoder {
public:
    // False when `b` completed nothing. Sets `cp` to the completed code point.
    bool Add(unsigned b, char32_t& cp, bool& again)
    {
        again = false;
        if (need_ > 0) {
            // Continuation bytes have the form 10xxxxxx and add six bits each: E2 82 AC builds
            // 0x2, 0x82 and finally 0x20AC.
            if ((b & 0xC0) == 0x80) {
                value_ = (value_ << 6) | (b & 0x3F);
                if (--need_ > 0) {
                    return false;
                }
                cp = Valid(value_, length_) ? value_ : 0xFFFD;
                return true;
            }
            // The sequence broke off: report it, then take `b` afresh.
            need_ = 0;
            // After E2 41 the caller gets U+FFFD, then must pass 41 again to receive "A";
            // otherwise the letter would be lost.
            cp = 0xFFFD;
            again = true;
            return true;
        }
        if (b < 0x80) {
            cp = b;
            return true;
        }
        // C0 and C1 could only begin overlong forms, and F5 upwards would exceed 0x10FFFF, so they
        // fall through to U+FFFD, as does a stray continuation byte.
        if (b >= 0xC2 && b <= 0xDF) {
            Start(b & 0x1F, 1);
        } else if (b >= 0xE0 && b <= 0xEF) {
            Start(b & 0x0F, 2);
        } else if (b >= 0xF0 && b <= 0xF4) {
            Start(b & 0x07, 3);
        } else {
            cp = 0xFFFD;
            return true;
        }
        return false;
    }

private:
    // length_ keeps the full sequence length for Valid(), since need_ has counted down to zero by
    // then.
    void Start(unsigned bits, int need)
    {
        value_ = bits;
        need_ = need;
        length_ = need + 1;
    }
    static bool Valid(char32_t v, int length)
    {
        if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
            return false;
        }
        // Rejects overlong forms: E0 80 80 decodes to 0 in three bytes, below the minimum of
        // 0x800, and becomes U+FFFD.
        return length == 2 ? v >= 0x80 : length == 3 ? v >= 0x800 : v >= 0x10000;
    }

    char32_t value_ = 0;
    int need_ = 0;
    int length_ = 0;
};

// Expects a code point already checked for range and surrogates. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes reader.Read() until a line feed (when `line`) or the end.
String Decode(TextReader& reader, bool line)
{
    Utf8Decoder decoder;
    std::string text;
    text.reserve(64);
    for (;;) {
        int c = reader.Read();
        if (c == -1) {
            return String(text);
        }
        // The -1 for the end has been handled, so what is left must fit a byte; a reader whose
        // Read() yields wider characters ends up here.
        if (c < 0 || c > 255) {
            JVX_THROW(OverflowException);
        }
        char32_t cp = 0;
        bool again = false;
        unsigned b = static_cast<unsigned>(c);
        // Runs a second time only when a broken sequence leaves the byte still to be taken. In
        // line mode E2 0A thus appends U+FFFD and then ends the line.
        do {
            if (!decoder.Add(b, cp, again)) {
                break;
            }
            if (cp == 13) {
                continue;
            }
            // The line feed is consumed but not returned. At the end of input the result is empty
            // text, just like a blank line, so Peek() is what tells them apart.
            if (cp == 10 && line) {
                return String(text);
            }
            AppendUtf8(text, cp);
        } while (again);
    }
}

// The same with the decoder of any encoding: each completed code point is
// taken as the decoder gives it.
String Decode(TextReader& reader, bool line, Text::Encoding const& encoding)
{
    // typeid matches the exact class, so a class derived from UTF8Encoding goes through its own
    // decoder below.
    if (typeid(encoding) == typeid(Text::UTF8Encoding)) {
        return Decode(reader, line);
    }
    // A new decoder per call means no partial sequence carries over to the next one; bytes left
    // incomplete at the end are dropped.
    Up<Text::Encoding::Decoder> decoder = encoding.CreateDecoder();
    std::string text;
    text.reserve(64);
    for (;;) {
        int c = reader.Read();
        if (c == -1) {
            return String(text);
        }
        if (c < 0 || c > 255) {
            JVX_THROW(OverflowException);
        }
        decoder->Add(static_cast<unsigned char>(c));
        if (!decoder->complete) {
            continue;
        }
        char32_t const cp = decoder->codePoint;
        if (cp == 13) {
            continue;
        }
        if (cp == 10 && line) {
            return String(text);
        }
        // The decoder's value is unchecked, and AppendUtf8() would encode surrogates or oversized
        // values as malformed UTF-8.
        AppendUtf8(text, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
    }
}

class NullTextReader : public TextReader {
public:
    int Read() override { return -1; }
};

// Locks the wrapped reader rather than the wrapper, so two wrappers around one reader also exclude
// each other.
class SynchronizedTextReader : public TextReader {
public:
    explicit SynchronizedTextReader(Sp<TextReader> const& reader) : reader_(reader) {}
    void Close() override
    {
        __lo_ck__ hold(reader_.ToObject());
        reader_->Close();
    }
    int Peek() const override
    {
        // Peeking needs the lock as well: StreamReader::Peek() is const but may read from the
        // stream and fill the lookahead.
        __lo_ck__ hold(reader_.ToObject());
        return reader_->Peek();
    }
    int Read() override
    {
        __lo_ck__ hold(reader_.ToObject());
        return reader_->Read();
    }
    String ReadLine() override
    {
        // One lock covers the whole line. The inherited ReadLine() would lock for each byte and
        // let another thread take bytes from the middle.
        __lo_ck__ hold(reader_.ToObject());
        return reader_->ReadLine();
    }
    String ReadToEnd() override
    {
        __lo_ck__ hold(reader_.ToObject());
        return reader_->ReadToEnd();
    }

private:
    Sp<TextReader> reader_;
};

} // namespace

TextReader::~TextReader() = default;

String TextReader::ReadLine()
{
    return Decode(*this, true);
}

String TextReader::ReadToEnd()
{
    return Decode(*this, false);
}

TextReader& TextReader::Null()
{
    static NullTextReader reader;
    return reader;
}

Up<TextReader> TextReader::Synchronised(Sp<TextReader> reader)
{
    if (reader.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    return Up<TextReader>(new SynchronizedTextReader(reader));
}

StreamReader::StreamReader() : stream_(Stream::Null()), encoding_(Text::Encoding::CreateUTF8()) {}

StreamReader::StreamReader(Sp<Stream> const& stream) : encoding_(Text::Encoding::CreateUTF8())
{
    // The null checks must precede CanRead(), which needs a stream to call.
    if (IsNullRef(stream) || stream.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    if (!stream->CanRead()) {
        JVX_THROW(ArgumentException);
    }
    stream_ = stream;
}

StreamReader::StreamReader(Sp<Stream> const& stream, Sp<Text::Encoding> const& encoding)
{
    if (IsNullRef(stream) || stream.IsEmpty() || IsNullRef(encoding) || encoding.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    if (!stream->CanRead()) {
        JVX_THROW(ArgumentException);
    }
    stream_ = stream;
    encoding_ = encoding;
}

StreamReader::StreamReader(String const& path, Sp<Text::Encoding> const& encoding)
{
    if (IsNullRef(path) || IsNullRef(encoding) || encoding.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    encoding_ = encoding;
    // Opens an existing file for reading and lets others keep it open for reading and writing.
    stream_.Reset(new FileStream(path, FileMode::Open, FileAccess::Read, FileShare(FileShare::ReadWrite)));
}

StreamReader::StreamReader(String const& path) : encoding_(Text::Encoding::CreateUTF8())
{
    if (IsNullRef(path)) {
        JVX_THROW(ArgumentNullException);
    }
    stream_.Reset(new FileStream(path, FileMode::Open, FileAccess::Read, FileShare(FileShare::ReadWrite)));
}

StreamReader::~StreamReader()
{
    try {
        // The qualified name picks this class's Close() explicitly, and the catch keeps an
        // exception from leaving the destructor, which would terminate the program.
        StreamReader::Close();
    } catch (...) {
        // A destructor reports nothing; Close() is there for callers who care.
    }
}

// Closes the stream even if the caller supplied it. The holder is not emptied, so the destructor
// closes the stream again after an explicit Close().
void StreamReader::Close()
{
    if (!stream_.IsEmpty()) {
        stream_->Close();
    }
}

// Stays one byte ahead of the caller. For bytes 41 42, the first call reads both, returns 41 and
// keeps 42; the second reads -1 and returns 42; the third returns -1. If Peek() came first, its
// byte is returned and the next one takes its place.
int StreamReader::Read()
{
    int b = stream_->ReadByte();
    if (hasPeekedByte_) {
        int result = peekedByte_;
        peekedByte_ = b;
        return result;
    }
    peekedByte_ = stream_->ReadByte();
    hasPeekedByte_ = true;
    return b;
}

int StreamReader::Peek() const
{
    // Fills the lookahead once; repeated calls return the same byte until Read() moves on.
    if (!hasPeekedByte_) {
        peekedByte_ = stream_->ReadByte();
        hasPeekedByte_ = true;
    }
    return peekedByte_;
}

String StreamReader::ReadLine()
{
    // Checked up front, so a closed stream is reported even when a lookahead byte is still held.
    if (stream_->IsClosed()) {
        JVX_THROW(ObjectClosedException);
    }
    return Decode(*this, true, encoding_.ToObject());
}

String StreamReader::ReadToEnd()
{
    return Decode(*this, false, encoding_.ToObject());
}

} // namespace Jvx::System::IO
