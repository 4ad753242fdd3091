// Arbitrary bytes as UTF-8 text: construction, iteration in both directions,
// indexing, search and edits of std::ustring and String must neither read
// outside the bytes nor disagree with one another.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/System/Exception.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ustring.hpp"

#include "QrvFuzz.h"

namespace {

// Ends the process at once; an exception could be taken for a permitted library exception by the
// handlers below.
void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Jvx::System::Exception::stackTraceEnabled = false;
    std::string bytes(reinterpret_cast<char const*>(data), size);
    // Cut at the first NUL, because the strings below are built from c_str() and would stop there
    // too.
    std::string const text = bytes.substr(0, bytes.find('\0'));
    std::ustring u(text.c_str());

    std::vector<unsigned> forward;
    for (auto it = u.begin(); it != u.end(); ++it) {
        // The iterator must count code points, not bytes.
        Check(it.codeIndex() == static_cast<int>(forward.size()));
        forward.push_back(*it);
    }
    Check(forward.size() == u.length());
    std::vector<unsigned> backward;
    for (auto it = u.rbegin(); it != u.rend(); ++it) {
        backward.push_back(*it);
    }
    Check(backward.size() == forward.size());
    for (std::size_t i = 0; i < forward.size(); ++i) {
        // Walking backward must give the same code points in reverse, also around malformed bytes.
        Check(forward[i] == backward[forward.size() - 1 - i]);
        // Whatever the bytes were, iteration may only yield code points in range that are not
        // surrogates.
        Check(forward[i] < 0x110000 && (forward[i] < 0xD800 || forward[i] > 0xDFFF));
    }

    // A second text from the tail of the input to search for.
    std::size_t cut = size / 2;
    // The cut is clamped because half the input can lie behind the first NUL, and substr throws
    // when its start is past the end. The tail may begin in the middle of a character.
    std::ustring what(text.substr(std::min(cut, text.size())).c_str());
    unsigned const npos = static_cast<unsigned>(std::ustring::npos);
    // A start from 0 to 7 can lie beyond a short text; a library exception from the calls below is
    // accepted.
    unsigned const start = size > 0 ? data[0] % 8 : 0;
    try {
        int at = u.find(what, start, npos);
        Check(at == std::ustring::npos || static_cast<unsigned>(at) >= start);
        u.rfind(what, npos);
        if (!forward.empty()) {
            u.find_any({forward.back()}, 0, npos);
            Check(u[static_cast<int>(forward.size()) - 1] == forward.back());
        }
        std::ustring sub = u.substr(start, 3);
        std::ustring copy(u);
        copy.erase(start, 2);
        copy.insert(0, what);
        copy.replace(0, 1, what);
        copy.trim_end({' '});
        std::ustring joined(text.c_str());
        std::uint32_t const before = joined.length();
        joined.append(what);
        // Joining must not create or lose characters, for example when one text ends in C3 and the
        // other begins with A9.
        Check(joined.length() == before + what.length());
        (void)copy.to_lower().compare(u.to_upper());
    } catch (Jvx::System::Exception const&) {
    }

    // A separate try block, so that an exception from the edits above does not skip the String
    // checks.
    try {
        Jvx::System::String s(text.c_str());
        Check(static_cast<std::uint32_t>(s.Length()) == u.length());
        Jvx::System::String needle(what.c_str());
        (void)s.Contains(needle);
        (void)s.GetHashCode();
        int length = 0;
        Jvx::Up<char32[]> codes = s.ToCharArray(length);
        Check(length == s.Length());
        Jvx::Up<char[]> c = s.ToCCharArray();
        Check(c[s.Length()] == 0);
        char small[4];
        // Four bytes leave room for three and the terminator.
        Check(s.ToCCharArray(small, sizeof small, 437) <= 3);
        (void)Jvx::System::String::Compare(s, needle, true);
    } catch (Jvx::System::Exception const&) {
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("ascii", "Replay Camera Replay");
    // The first byte makes start 6. The literal is split because the C would otherwise be read as
    // part of the hex escape.
    seeds.Add("mixed", "\x06" "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5 caf\xC3\xA9 \xE2\x82\xAC");
    // After a lead byte without its continuation come an encoded surrogate, U+D800, and a sequence
    // for 0x110000, one past the last code point.
    seeds.Add("broken", "\x02" "ab\xC3\x28\xED\xA0\x80\xF4\x90\x80\x80 ab");
    seeds.Add("spaces", "\x01  Trim me   Trim me   ");
}
