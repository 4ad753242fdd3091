#pragma once

#include "Core/System/IO/Stream.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/Encoding.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System::IO {

// Reads text byte-wise: Read and Peek give the next byte (0 to 255) or -1 at
// the end; ReadLine and ReadToEnd decode those bytes as UTF-8.
class TextReader : public Object {
public:
    TextReader() = default;
    TextReader(TextReader const&) = delete;
    TextReader& operator=(TextReader const&) = delete;
    ~TextReader() override;

    virtual void Close() {}
    virtual int Peek() const { return -1; }
    virtual int Read() { return -1; }
    // The next line without its line feed; carriage returns are dropped. At
    // the end of the input the empty String.
    virtual String ReadLine();
    // The rest of the input, carriage returns dropped.
    virtual String ReadToEnd();

    // One process-wide reader of no input.
    static TextReader& Null();
    // A reader that forwards every call to `reader` under its monitor.
    static Up<TextReader> Synchronised(Sp<TextReader> reader);
};

// A reader over a stream.
class StreamReader : public TextReader {
public:
    StreamReader();
    // No stream: ArgumentNullException; a stream that cannot read: ArgumentException.
    explicit StreamReader(Sp<Stream> const& stream);
    // Opens the file for reading.
    explicit StreamReader(String const& path);
    // Lines and whole texts decoded with `encoding`; no stream, path or
    // encoding: ArgumentNullException.
    StreamReader(Sp<Stream> const& stream, Sp<Text::Encoding> const& encoding);
    StreamReader(String const& path, Sp<Text::Encoding> const& encoding);
    ~StreamReader() override;

    void Close() override;
    int Peek() const override;
    int Read() override;
    // ObjectClosedException on a closed stream.
    String ReadLine() override;
    String ReadToEnd() override;
    virtual bool EndOfText() const { return EndOfStream(); }

    bool EndOfStream() const { return Peek() == -1; }
    Sp<Stream> BaseStream() const { return stream_; }
    Sp<Text::Encoding> CurrentEncoding() const { return encoding_; }

private:
    mutable int peekedByte_ = -1;
    mutable bool hasPeekedByte_ = false;
    Sp<Stream> stream_;
    Sp<Text::Encoding> encoding_;
};

} // namespace Jvx::System::IO
