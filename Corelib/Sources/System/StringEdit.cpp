/*
 * Produces changed copies of a String and leaves the source as it was. Positions and widths are
 * given in code points, while the text Replace and the trimming helpers turn iterator positions
 * into byte offsets so that they can copy whole stretches of bytes. Some results are rebuilt from
 * NUL-terminated bytes and therefore end at the first code point 0. The shorter overloads of
 * Substring, Remove and the padding methods work out the omitted argument and call the full form.
 */
#include "Core/System/String.hpp"
#include "TextScan.hpp"

#include <cstring>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// ---- edited copies

namespace {

// The text of a String built from the NUL-terminated bytes: ends at the first
// code point 0.
String Terminated(char const* bytes)
{
    return String(bytes);
}

} // namespace

using Detail::MatchesAt;

// The result can be shorter than length, because it passes through Terminated: taking 4 code
// points from a, b, 0, c gives "ab".
String String::Substring(int startIndex, int length) const
{
    std::ustring const part = text_.substr(static_cast<unsigned>(startIndex), static_cast<unsigned>(length));
    return Terminated(part.c_str());
}

String String::Substring(int startIndex) const
{
    return Substring(startIndex, Length() - startIndex);
}

// Copies the text in one walk and drops every code point 0 from both sources. The upper bound of
// startIndex is checked only after the walk, when passed equals the length. For "abc", index 3
// appends the value and index 4 throws.
String String::Insert(int startIndex, String const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    auto appendText = [](std::ustring& to, std::ustring const& from) {
        for (unsigned cp : from) {
            if (cp != 0) {
                to.append(cp);
            }
        }
    };
    String result;
    int passed = 0;
    bool inserted = false;
    for (unsigned cp : text_) {
        if (passed == startIndex) {
            appendText(result.text_, value.text_);
            inserted = true;
        }
        if (cp != 0) {
            result.text_.append(cp);
        }
        // Dropped zeros are counted too, so startIndex refers to positions in the source and not
        // in the result.
        ++passed;
    }
    if (!inserted) {
        if (passed != startIndex) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        appendText(result.text_, value.text_);
    }
    return result;
}

String String::Remove(int startIndex, int count) const
{
    auto const length = static_cast<unsigned>(Length());
    // As unsigned, a negative startIndex exceeds any length and is reported as out of range here.
    // A negative count can wrap back into range, as 3 + (-1) gives 2, and is then caught by the
    // ArgumentException below.
    if (static_cast<unsigned>(startIndex) > length ||
        static_cast<unsigned>(startIndex) + static_cast<unsigned>(count) > length) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentException);
    }
    String result(*this);
    result.text_.erase(static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
    return result;
}

String String::Remove(int startIndex) const
{
    return Remove(startIndex, Length() - startIndex);
}

String String::Replace(char32 oldValue, char32 newValue) const
{
    String result;
    for (unsigned cp : text_) {
        result.text_.append(cp == static_cast<unsigned>(oldValue) ? static_cast<unsigned>(newValue) : cp);
    }
    return result;
}

String String::Replace(String const& oldValue, String const& newValue) const
{
    if (IsNullRef(oldValue) || IsNullRef(newValue)) {
        JVX_THROW(ArgumentNullException);
    }
    // Tested before oldValue, so an empty text is returned as it is even when oldValue is empty.
    if (IsEmpty()) {
        return *this;
    }
    if (oldValue.IsEmpty()) {
        // An empty text would be found again right where the search resumes.
        JVX_THROW(ArgumentException);
    }
    // One walk: each occurrence, left to right and without overlaps, is
    // replaced; the bytes between occurrences are kept as they are.
    std::string const& bytes = text_.bytes();
    std::string out;
    out.reserve(bytes.size());
    // Byte offset up to which the source is already represented in out. Replacing "bc" by "x" in
    // "abcabc" moves it from 0 to 3 and then to 6, while out grows to "ax" and "axax".
    std::size_t copiedUpTo = 0;
    int const skip = oldValue.Length();
    auto const e = text_.end();
    for (auto it = text_.begin(); it != e;) {
        if (!MatchesAt(it, e, oldValue.text_)) {
            ++it;
            continue;
        }
        out.append(bytes, copiedUpTo, static_cast<std::size_t>(it.byteIndex()) - copiedUpTo);
        out += newValue.text_.bytes();
        // The iterator moves by code points, so the match is skipped by its length in code points
        // and not in bytes.
        for (int i = 0; i < skip; ++i) {
            ++it;
        }
        copiedUpTo = (it == e) ? bytes.size() : static_cast<std::size_t>(it.byteIndex());
    }
    // Still 0 only if nothing matched, since each match moves the offset past at least one byte.
    if (copiedUpTo == 0) {
        return *this;
    }
    out.append(bytes, copiedUpTo, std::string::npos);
    String result;
    result.text_ = std::ustring::from_bytes(std::move(out));
    return result;
}

String String::ToLower() const
{
    return Terminated(text_.to_lower().c_str());
}

String String::ToUpper() const
{
    return Terminated(text_.to_upper().c_str());
}

namespace {

// The rest of the text from the first code point that is not trimmed.
template <class Trimmed>
String TrimStartOf(std::ustring const& text, Trimmed trimmed)
{
    for (auto it = text.begin(), e = text.end(); it != e; ++it) {
        if (!trimmed(*it)) {
            return String(text.c_str() + it.byteIndex());
        }
    }
    return String();
}

// The text up to and including the last code point that is not trimmed.
template <class Trimmed>
String TrimEndOf(std::ustring const& text, Trimmed trimmed)
{
    // Byte offset just past the last code point to keep. It only moves on a code point that is not
    // trimmed, so for "ab  " it goes 1, 2 and stays at 2. If everything is trimmed it stays 0 and
    // the result is empty.
    std::size_t end = 0;
    for (auto it = text.begin(), e = text.end(); it != e; ++it) {
        if (!trimmed(*it)) {
            end = static_cast<std::size_t>(it.byteIndex()) + it.format();
        }
    }
    return String(std::string(text.c_str(), end));
}

} // namespace

String String::TrimStart(char32 trimChar) const
{
    return TrimStartOf(text_, [&](unsigned cp) { return cp == static_cast<unsigned>(trimChar); });
}

String String::TrimStart(Array<char32, 1> const& trimChars) const
{
    if (IsNullRef(trimChars)) {
        JVX_THROW(ArgumentNullException);
    }
    return TrimStartOf(text_, [&](unsigned cp) { return trimChars.Contains(char32(cp)); });
}

String String::TrimEnd(char32 trimChar) const
{
    return TrimEndOf(text_, [&](unsigned cp) { return cp == static_cast<unsigned>(trimChar); });
}

String String::TrimEnd(Array<char32, 1> const& trimChars) const
{
    if (IsNullRef(trimChars)) {
        JVX_THROW(ArgumentNullException);
    }
    return TrimEndOf(text_, [&](unsigned cp) { return trimChars.Contains(char32(cp)); });
}

// Returns an unchanged copy when the text is already wide enough. The comparison is unsigned, so a
// negative totalWidth does not take this exit but reaches the String constructor as a negative
// count. Padding "abc" to 5 puts two padding characters in front.
String String::PadLeft(int totalWidth, char32 paddingChar) const
{
    if (static_cast<unsigned>(totalWidth) <= static_cast<unsigned>(Length())) {
        return *this;
    }
    String result(paddingChar, totalWidth - Length());
    result.text_.append(text_);
    return result;
}

String String::PadLeft(int totalWidth) const
{
    return PadLeft(totalWidth, char32(0x20));
}

String String::PadRight(int totalWidth, char32 paddingChar) const
{
    if (static_cast<unsigned>(totalWidth) <= static_cast<unsigned>(Length())) {
        return *this;
    }
    String result(*this);
    result.text_.append(String(paddingChar, totalWidth - Length()).text_);
    return result;
}

String String::PadRight(int totalWidth) const
{
    return PadRight(totalWidth, char32(0x20));
}

} // namespace Jvx::System
