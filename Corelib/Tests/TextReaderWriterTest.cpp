/*
 * Checks StreamReader, StreamWriter and the text functions of File against real files in a
 * temporary folder. Raw bytes are put into a file and read back as text, or text is written and
 * the file's bytes compared, so line ends, encodings and buffering are pinned byte by byte.
 * Writers often live in an inner block, because their text is only sure to be in the file after a
 * flush or at the end of the writer. One case also lets four threads share a synchronised writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/IO/File.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/TextReader.hpp"
#include "Core/System/IO/TextWriter.hpp"
#include "Core/System/ObjectClosedException.hpp"
#include "IOTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TextReaderWriterTestCases {

using namespace Jvx::System;
using namespace Jvx::System::IO;
using Jvx::Sp;

namespace {

// Fixture that turns given bytes into a reader by way of a file. Every call of Reader writes the
// same file again, so a reader from an earlier call must be done with its text before the next one
// is made.
class TextTest : public TempFolder {
protected:
    Sp<StreamReader> Reader(std::string const& bytes)
    {
        Put(At("in"), bytes);
        return Sp<StreamReader>(new StreamReader(String(At("in"))));
    }
};

// Asks EndOfStream before each read, because ReadLine returns an empty string both for a blank
// line and at the end of the text; the result alone could not end the loop.
std::vector<std::string> Lines(StreamReader& r)
{
    std::vector<std::string> lines;
    while (!r.EndOfStream()) {
        lines.emplace_back(r.ReadLine().c_str());
    }
    return lines;
}

} // namespace

TEST_F(TextTest, ReadsLines)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A carriage return is dropped wherever it stands, and only the line feed ends a line: x, CR,
    // y, LF is the single line xy. A line feed at the very end starts no further empty line, while
    // two at the beginning give two empty ones.
    Case const cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"x\ry\n", {"xy"}},
        {"\n\nz", {"", "", "z"}},
        {"\xC3\xA9\n", {"\xC3\xA9"}},
        {"\xEF\xBB\xBFhead\n", {"\xEF\xBB\xBFhead"}},      // the mark stays as U+FEFF
        {"bad\xFFx\n", {"bad\xEF\xBF\xBDx"}},              // a stray byte becomes U+FFFD
        {"cut\xC3", {"cut"}},                              // an unfinished sequence at the end goes
        {"cut\xC3\nnext", {"cut\xEF\xBF\xBD", "next"}},    // a broken one ends in U+FFFD
    };
    for (Case const& c : cases) {
        Sp<StreamReader> r = Reader(c.bytes);
        EXPECT_EQ(c.lines, Lines(r.ToObject()));
        EXPECT_STREQ("", r->ReadLine().c_str());
    }

    Sp<StreamReader> r = Reader("a\r\nb\n");
    // Reading to the end keeps the line feeds but loses the carriage return, as reading by lines
    // does.
    EXPECT_STREQ("a\nb\n", r->ReadToEnd().c_str());
    Sp<StreamReader> p = Reader("pq");
    // Peek does not consume, so p is still there for Read; at the end Read keeps returning -1.
    EXPECT_EQ('p', p->Peek());
    EXPECT_EQ('p', p->Peek());
    EXPECT_EQ('p', p->Read());
    EXPECT_EQ('q', p->Read());
    EXPECT_EQ(-1, p->Read());
    EXPECT_EQ(-1, p->Read());
    p->Close();
    EXPECT_THROW(p->ReadLine(), ObjectClosedException);

    EXPECT_THROW(StreamReader(String(At("missing"))), FileNotFoundException);
    Sp<Stream> writeOnly(new FileStream(String(At("w")), FileMode::Create, FileAccess::Write));
    // The braces matter: with parentheses the statement would declare a new variable called
    // writeOnly instead of building a reader from the stream.
    EXPECT_THROW(StreamReader{writeOnly}, ArgumentException);
    EXPECT_THROW(StreamReader{Sp<Stream>()}, ArgumentNullException);
    // The null reader is one shared object, not a new one for each call.
    EXPECT_EQ(&TextReader::Null(), &TextReader::Null());
    EXPECT_STREQ("", TextReader::Null().ReadLine().c_str());
}

TEST_F(TextTest, WritesLines)
{
    {
        StreamWriter w{String(At("out"))};
        w.WriteLine(String("x"));
        w.Write(String(""));
        w.Write(String("caf\xC3\xA9"));
    }
    EXPECT_EQ("x\ncaf\xC3\xA9", Get(At("out")));

    {
        // With true the writer appends. The file ended without a line feed, so the new text
        // continues the last line.
        StreamWriter w(String(At("out")), true);
        w.WriteLine(String("more"));
    }
    EXPECT_EQ("x\ncaf\xC3\xA9more\n", Get(At("out")));
    {
        StreamWriter w(String(At("new")), true);
        w.Write(String("n"));
    }
    EXPECT_EQ("n", Get(At("new")));
    {
        // Merely opening without append empties the file, even though nothing is written.
        StreamWriter w(String(At("out")), false);
    }
    EXPECT_EQ("", Get(At("out")));

    {
        StreamWriter w{String(At("auto"))};
        w.Write(String("held"));
        // Written text waits in the writer until Flush; once AutoFlush is on, each write reaches
        // the file by itself.
        EXPECT_EQ("", Get(At("auto")));
        w.Flush();
        EXPECT_EQ("held", Get(At("auto")));
        w.AutoFlush(true);
        EXPECT_TRUE(w.GetAutoFlush());
        w.Write(String("!"));
        EXPECT_EQ("held!", Get(At("auto")));
    }

    Sp<Stream> shared(new FileStream(String(At("shared")), FileMode::Create, FileAccess::Write));
    {
        StreamWriter w(shared);
        w.Write(String("s"));
    }
    byte b = 'x';
    // The end of the writer closed the stream it was given, although this holder still refers to
    // it.
    EXPECT_THROW(shared->Write(&b, 1, 0, 1), ObjectClosedException);
    Sp<Stream> readOnly(new FileStream(String(At("shared")), FileMode::Open, FileAccess::Read));
    EXPECT_THROW(StreamWriter{readOnly}, ArgumentException);
}

TEST_F(TextTest, SynchronisedFormsForwardEverything)
{
    Sp<StreamReader> inner = Reader("one\ntwo\n");
    Jvx::Up<TextReader> r = TextReader::Synchronised(Sp<TextReader>(inner.ChangeType<TextReader>()));
    EXPECT_EQ('o', r->Peek());
    EXPECT_STREQ("one", r->ReadLine().c_str());
    EXPECT_STREQ("two\n", r->ReadToEnd().c_str());
    r->Close();
    // Closing the synchronised form closes the wrapped reader and its stream as well.
    EXPECT_TRUE(inner->BaseStream()->IsClosed());

    // Lines of several threads never tear.
    Sp<TextWriter> file(new StreamWriter(String(At("lines"))));
    Jvx::Up<TextWriter> w = TextWriter::Synchronised(file);
    // The threads hold only a reference to this object, so w must stay alive until all of them are
    // joined.
    TextWriter& shared = w.ToObject();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, t] {
            // Each thread writes lines of a single letter of its own; t is captured by value
            // because the loop goes on changing it.
            std::string text(40, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i) {
                shared.WriteLine(String(text));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    w->Flush();
    w->Close();
    Sp<StreamReader> check(new StreamReader(String(At("lines"))));
    int count = 0;
    while (!check->EndOfStream()) {
        std::string line = check->ReadLine().c_str();
        ASSERT_EQ(40u, line.size());
        // A line mixed from two threads would have a wrong length or more than one letter.
        ASSERT_EQ(std::string(40, line[0]), line);
        ++count;
    }
    // Four threads with 200 lines each.
    EXPECT_EQ(800, count);
}

TEST_F(TextTest, GivenEncodingsShapeTheBytes)
{
    using Text::Encoding;
    // "hé€" + line: each encoding's bytes, written without byte-order mark.
    struct Case {
        char const* name;
        Sp<Encoding> encoding;
        std::string bytes;
    };
    // The wide rows give their size explicitly, since a plain literal would end at the first zero
    // byte. Four code points make 8 bytes in UTF-16 and 16 in UTF-32; the euro sign U+20AC is AC
    // 20 in little-endian order and 20 AC in big-endian.
    std::vector<Case> const cases = {
        {"utf-8", Sp<Encoding>(Encoding::CreateUTF8()), "h\xC3\xA9\xE2\x82\xAC\n"},
        {"utf-16le", Sp<Encoding>(Encoding::CreateUnicode()), std::string("h\0\xE9\0\xAC\x20\n\0", 8)},
        {"utf-16be", Sp<Encoding>(Encoding::CreateBigEndianUnicode()), std::string("\0h\0\xE9\x20\xAC\0\n", 8)},
        {"utf-32", Sp<Encoding>(Encoding::CreateUTF32()),
         std::string("h\0\0\0\xE9\0\0\0\xAC\x20\0\0\n\0\0\0", 16)},
    };
    String const text("h\xC3\xA9\xE2\x82\xAC");
    for (Case const& c : cases) {
        String const path(At(c.name));
        Array<String, 1> lines(1);
        lines[0] = text;
        File::WriteAllLines(path, lines, c.encoding);
        EXPECT_EQ(c.bytes, Get(At(c.name))) << c.name;
        // The file carries no mark that names its encoding, so the reader has to be given the same
        // one.
        Jvx::Up<Array<String, 1>> back = File::ReadAllLines(path, c.encoding);
        ASSERT_EQ(1, back->Length()) << c.name;
        EXPECT_STREQ(text.c_str(), (*back)[0].c_str()) << c.name;

        File::WriteAllText(path, String("a\r\n"), c.encoding);
        File::AppendAllText(path, text, c.encoding);
        // The carriage return does not come back, and the appended text follows directly, with no
        // byte-order mark in between.
        EXPECT_STREQ((std::string("a\n") + text.c_str()).c_str(), File::ReadAllText(path, c.encoding).c_str())
            << c.name;

        StreamReader reader(path, c.encoding);
        // Compares addresses: the reader must hand out the very encoding object it was given.
        EXPECT_EQ(&reader.CurrentEncoding().ToObject(), &c.encoding.ToObject());
        EXPECT_STREQ("a", reader.ReadLine().c_str()) << c.name;
        EXPECT_STREQ(text.c_str(), reader.ReadLine().c_str()) << c.name;
        EXPECT_TRUE(reader.EndOfStream());
    }

    // An encoding that cannot hold the text writes what it makes of it.
    Sp<Encoding> ascii(Encoding::CreateASCII());
    File::WriteAllText(String(At("ascii")), text, ascii);
    // Three code points become three bytes, one for each, and only the h is fixed by the test.
    EXPECT_EQ(3u, Get(At("ascii")).size());
    EXPECT_EQ('h', Get(At("ascii"))[0]);

    // Latin-1 bytes read as UTF-8 give replacement characters.
    Put(At("latin"), "\xE9t\xE9.");
    // E9 opens a three-byte sequence in UTF-8, but t and the full stop cannot continue it. Each E9
    // is replaced alone and the character after it survives.
    EXPECT_STREQ("\xEF\xBF\xBDt\xEF\xBF\xBD.", File::ReadAllText(String(At("latin"))).c_str());

    Sp<Encoding> none;
    Sp<Stream> readable(new FileStream(String(At("latin")), FileMode::Open, FileAccess::Read));
    Sp<Stream> writable(new FileStream(String(At("out")), FileMode::Create, FileAccess::Write));
    Sp<Encoding> utf8(Encoding::CreateUTF8());
    EXPECT_THROW(StreamReader(readable, none), ArgumentNullException);
    EXPECT_THROW(StreamReader(Sp<Stream>(), utf8), ArgumentNullException);
    EXPECT_THROW(StreamReader(writable, utf8), ArgumentException);
    EXPECT_THROW(StreamReader(String(At("latin")), none), ArgumentNullException);
    EXPECT_THROW(StreamWriter(writable, none), ArgumentNullException);
    EXPECT_THROW(StreamWriter(readable, utf8), ArgumentException);
    EXPECT_THROW(StreamWriter(String(""), false, utf8), ArgumentNullException);
    EXPECT_THROW(StreamWriter(String(At("out")), false, none), ArgumentNullException);
    EXPECT_THROW(File::ReadAllText(String(At("missing")), utf8), FileNotFoundException);
    EXPECT_THROW(File::WriteAllText(String(At("x")), String("x"), none), ArgumentNullException);
    // The missing encoding must be noticed before the file is created.
    EXPECT_FALSE(Present(At("x")));

    StreamWriter plain{String(At("plain"))};
    // The default is UTF-8, code page 65001, with an empty preamble, so such files start without a
    // mark.
    EXPECT_EQ(65001, plain.GetEncoding()->GetCodePage());
    EXPECT_EQ(0, plain.GetEncoding()->GetPreamble()->Length());
    StreamReader defaultReader{String(At("plain"))};
    EXPECT_EQ(65001, defaultReader.CurrentEncoding()->GetCodePage());
}

}  // namespace TextReaderWriterTestCases
}  // namespace
