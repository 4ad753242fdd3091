// Text from files: line reading of arbitrary bytes (invalid UTF-8, marks,
// carriage returns) and the thread-state names parsed from text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/System/IO/Stream.hpp"
#include "Core/System/IO/TextReader.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/ThreadState.hpp"

#include "QrvFuzz.h"

using namespace Jvx::System;
using namespace Jvx::System::IO;

namespace {

// The fuzzer's bytes as a read-only stream.
class BytesStream : public Stream {
public:
    // The bytes are borrowed, not copied, so they must outlive the stream.
    BytesStream(std::uint8_t const* data, std::size_t size) : data_(data), size_(size) {}
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return false; }
    long long Length() const override { return static_cast<long long>(size_); }
    long long Position() const override { return static_cast<long long>(at_); }
    // Copies at most what is left and returns 0 at the end. The second argument is ignored, so the
    // caller must make sure that offset + count fits the buffer.
    int Read(byte* buffer, int, int offset, int count) override
    {
        std::size_t n = std::min(static_cast<std::size_t>(count), size_ - at_);
        std::memcpy(buffer + offset, data_ + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    // Moves nothing and reports the current position, in keeping with CanSeek.
    long long Seek(long long, SeekOrigin) override { return static_cast<long long>(at_); }
    void Write(byte const*, int, int, int) override {}
    using Stream::Length;
    using Stream::Position;

private:
    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Aborts instead of throwing, so no catch block can swallow a broken rule.
void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    {
        StreamReader reader{Jvx::Sp<Stream>(new BytesStream(data, size))};
        std::size_t lines = 0;
        while (!reader.EndOfStream()) {
            String line = reader.ReadLine();
            std::string const& bytes = line.Text().bytes();
            // A line never holds its end or a carriage return.
            Check(bytes.find('\n') == std::string::npos && bytes.find('\r') == std::string::npos);
            // Each line must use up at least one byte, so a count above size means the reader has
            // stopped advancing. For empty input EndOfStream must be true at once.
            Check(++lines <= size);
        }
        // Reading past the end has to give an empty line.
        Check(reader.ReadLine().IsEmpty());
    }
    {
        // The first reader has used up its stream, so the second pass needs a new one over the
        // same bytes.
        StreamReader reader{Jvx::Sp<Stream>(new BytesStream(data, size))};
        String rest = reader.ReadToEnd();
        std::string const& all = rest.Text().bytes();
        // Line feeds may remain in the full text, but carriage returns may not.
        Check(all.find('\r') == std::string::npos);
    }
    std::string text(reinterpret_cast<char const*>(data), size);
    Threading::ThreadState state;
    // The parity of the input length picks the flag, so both values are tried without spending a
    // byte: "Running" has 7 bytes and passes true, "32" passes false.
    if (Threading::ThreadState::TryParse(String(text.c_str()), (size & 1) != 0, state)) {
        // What parses prints, and valid names print back to the same value.
        Threading::ThreadState again;
        String printed = state.ToString();
        // Any parsed state must survive ToString, but only a valid one has to parse back to the
        // same number.
        if (state.IsValid()) {
            Check(Threading::ThreadState::TryParse(printed, false, again) && static_cast<int>(again) == static_cast<int>(state));
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("lines", "first line\r\nsecond line\nthird\r\rlast");
    seeds.Add("bom", "\xEF\xBB\xBFmarked\nline\xC3\xA9\n");
    // Holds a lead byte followed by a parenthesis and a four-byte sequence broken off after two
    // bytes.
    seeds.Add("broken", "bad \xC3\x28 and \xF0\x9D\n\r\n");
    seeds.Add("state", "Running");
    seeds.Add("states", "Background, WaitSleepJoin");
    seeds.Add("state-number", "32");
}
