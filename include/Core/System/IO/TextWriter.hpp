#pragma once

#include "Core/System/IO/Stream.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/Encoding.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System::IO {

// Writes text as UTF-8; lines end with a single line feed.
class TextWriter : public Object {
public:
    TextWriter() = default;
    TextWriter(TextWriter const&) = delete;
    TextWriter& operator=(TextWriter const&) = delete;
    ~TextWriter() override;

    virtual void Close() {}
    virtual void Flush() {}
    // Write(value), then the line feed.
    virtual void WriteLine(String const& value);
    virtual void Write(String const&) {}
    void WriteLine();

    // A new writer that drops what it is given.
    static Up<TextWriter> Null();
    // A writer that forwards every call to `writer` under its monitor, so that
    // a line is never torn between threads.
    static Up<TextWriter> Synchronised(Sp<TextWriter> writer);
};

// A writer onto a stream, writing each text in one call of the stream's Write.
class StreamWriter : public TextWriter {
public:
    StreamWriter();
    // Creates or empties the file.
    explicit StreamWriter(String const& path);
    // No stream: ArgumentNullException; a stream that cannot write: ArgumentException.
    explicit StreamWriter(Sp<Stream> const& stream);
    // Appends to an existing file when `append`, else creates or empties it.
    StreamWriter(String const& path, bool append);
    // Texts encoded with `encoding`, never with a byte-order mark; no stream,
    // an empty path or no encoding: ArgumentNullException.
    StreamWriter(Sp<Stream> const& stream, Sp<Text::Encoding> const& encoding);
    StreamWriter(String const& path, bool append, Sp<Text::Encoding> const& encoding);
    ~StreamWriter() override;

    void Close() override;
    void Flush() override;
    void Write(String const& value) override;
    using TextWriter::WriteLine;

    virtual bool AutoFlush() const { return autoFlush_; }
    virtual void AutoFlush(bool value) { autoFlush_ = value; }
    virtual bool GetAutoFlush() const { return AutoFlush(); }
    virtual void SetAutoFlush(bool value) { AutoFlush(value); }

    Sp<Stream> BaseStream() const { return stream_; }
    Sp<Text::Encoding> GetEncoding() const { return encoding_; }

private:
    Sp<Stream> stream_;
    Sp<Text::Encoding> encoding_;
    bool autoFlush_ = false;
};

} // namespace Jvx::System::IO
