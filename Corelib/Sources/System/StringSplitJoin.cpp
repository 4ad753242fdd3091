/*
 * Splits text into arrays of strings, joins arrays back into text, and concatenates strings,
 * objects, numbers and characters. The Split overloads all end in the one that takes a separator
 * set, a count and options; it walks the text twice, once to count the parts and once to store
 * them. Join and Concat build a new string by appending to its text_, while the += operators
 * append to the string itself. The free operator+ functions copy the left operand and then use a
 * matching +=. A null operand raises ArgumentNullException where it is tested, but a null
 * separator set makes Split return the whole text.
 */
#include "Core/System/String.hpp"
#include "TextScan.hpp"


#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Single.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// ---- splitting and joining

using Detail::End;

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, int count,
                                   StringSplitOptions const& options) const
{
    using Parts = Array<String, 1>;
    // The count is checked before the separators, so a negative count is refused even when the
    // separator set is null.
    if (count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (count == 0) {
        return Up<Parts>(new Parts());
    }
    // With one part allowed there is nothing to cut, and without a separator set there is nowhere
    // to cut, so the whole text becomes the single part. The options are not consulted on this
    // path: an empty text with count 1 gives one empty string even under SkipEmptyEntries.
    if (count == 1 || IsNullRef(separator)) {
        Up<Parts> whole(new Parts(1));
        (*whole)[0] = *this;
        return whole;
    }
    bool const skipEmpty = options.value == StringSplitOptions::SkipEmptyEntries;
    // Index of the last part that may be stored. With count 2 the limit is 1: part 0 is an
    // ordinary segment and part 1 takes whatever is left.
    long long const limit = static_cast<long long>(count) - 1;
    // One walk finds the segments; it runs twice, first to count them, then to
    // store them straight into the result, so that no list of segments is built
    // and copied on the way.
    auto walk = [&](auto&& store) {
        long long found = 0;
        std::ustring segment;
        auto const e = text_.end();
        for (auto it = text_.begin(); it != e;) {
            unsigned const cp = *it;
            // Kept before the iterator moves on, because the last part may have to take the text
            // from this very separator onwards.
            auto const here = it;
            ++it;
            bool const isSeparator = separator.Contains(char32(cp));
            if (!isSeparator) {
                segment.append(cp);
                // A code point that is no separator gets past this test only at the end of the
                // text. Otherwise the final segment, which has no separator behind it, would never
                // be stored.
                if (it != e) {
                    continue;
                }
            }
            // The segment ends here: at a separator, or at the last code point.
            if (segment.empty() && skipEmpty) {
                // The segment is already empty, so nothing needs a reset, and found stays put:
                // with empty entries skipped, "a,,b" gives "a" and "b" at the indexes 0 and 1,
                // without a gap.
                continue;
            }
            // Splitting "a,b,c" at commas with count 2 stores "a" as part 0 and raises found to 1.
            // The comma after b then meets the limit, so "b" grows to "b,c", is stored as part 1,
            // and the walk stops.
            if (found == limit) {
                if (isSeparator) {
                    // The last segment keeps the rest of the text, this separator included.
                    segment.append(std::ustring::from_bytes(text_.bytes().substr(static_cast<std::size_t>(here.byteIndex()))));
                }
                store(found++, segment);
                break;
            }
            store(found++, segment);
            // Assigned anew in both passes: the counting pass leaves the segment filled, and the
            // storing pass moves out of it, after which its content is unspecified.
            segment = std::ustring();
        }
        return found;
    };
    // The counting pass ignores the segments. Both passes take the same decisions, so the indexes
    // of the second fit the array sized by the first. The result never exceeds count, so the cast
    // to int loses nothing.
    long long const n = walk([](long long, std::ustring&) {});
    Up<Parts> result(new Parts(static_cast<int>(n)));
    Parts& parts = *result;
    walk([&](long long i, std::ustring& segment) { parts[static_cast<int>(i)].text_ = std::move(segment); });
    return result;
}

Up<Array<String, 1>> String::Split(char32 separator) const
{
    return Split(separator, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(char32 separator, StringSplitOptions const& options) const
{
    Array<char32, 1> set(1);
    set[0] = separator;
    // The largest int serves as "no limit"; the limit branch of the walk is then out of reach for
    // ordinary texts.
    return Split(set, 2147483647, options);
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator) const
{
    return Split(separator, 2147483647, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, int count) const
{
    return Split(separator, count, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, StringSplitOptions const& options) const
{
    return Split(separator, 2147483647, options);
}

String String::Join(String const& separator, Array<String, 1> const& value, int startIndex, int count)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (End(startIndex, count) > value.Count()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    String result;
    // The separator goes between elements and not after the last one: "a", "b", "c" with start 1,
    // count 2 and separator "-" give "b-c". A count of zero or less leaves the result empty.
    for (int i = 0; i < count; ++i) {
        result.text_.append(value[startIndex + i].text_);
        if (i + 1 < count) {
            result.text_.append(separator.text_);
        }
    }
    return result;
}

String String::Join(String const& separator, Array<String, 1> const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return Join(separator, value, 0, value.Count());
}

String String::Join(String const& separator, String const* value, int valueLength, int startIndex, int count)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (End(startIndex, count) > valueLength) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    String result;
    // Tested before startIndex, so an empty range gives an empty string even when its start is
    // negative.
    if (count <= 0) {
        return result;
    }
    if (startIndex < 0) {
        // Would read before the first element.
        JVX_THROW(ArgumentOutOfRangeException);
    }
    for (int i = 0; i < count; ++i) {
        result.text_.append(value[startIndex + i].text_);
        if (i + 1 < count) {
            result.text_.append(separator.text_);
        }
    }
    return result;
}

String String::Join(String const& separator, String const* value, int valueLength)
{
    return Join(separator, value, valueLength, 0, valueLength);
}

// ---- concatenation

String String::Concat(Object const& a)
{
    if (IsNullRef(a)) {
        JVX_THROW(ArgumentNullException);
    }
    return a.ToString();
}

String String::Concat(Object const& a, Object const& b)
{
    if (IsNullRef(a) || IsNullRef(b)) {
        JVX_THROW(ArgumentNullException);
    }
    // The operands are converted from last to first, which shows when a ToString throws or has
    // side effects. The text is still put together from first to last.
    String const tb = b.ToString();
    String const ta = a.ToString();
    // Both arguments are String by now, so this picks the String overload and does not call itself
    // again.
    return Concat(ta, tb);
}

String String::Concat(Object const& a, Object const& b, Object const& c)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c)) {
        JVX_THROW(ArgumentNullException);
    }
    String const tc = c.ToString();
    String const tb = b.ToString();
    String const ta = a.ToString();
    return Concat(ta, tb, tc);
}

String String::Concat(Object const& a, Object const& b, Object const& c, Object const& d)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c) || IsNullRef(d)) {
        JVX_THROW(ArgumentNullException);
    }
    String const td = d.ToString();
    String const tc = c.ToString();
    String const tb = b.ToString();
    String const ta = a.ToString();
    return Concat(ta, tb, tc, td);
}

String String::Concat(String const& a, String const& b)
{
    if (IsNullRef(a) || IsNullRef(b)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    return result;
}

String String::Concat(String const& a, String const& b, String const& c)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    result.text_.append(c.text_);
    return result;
}

String String::Concat(String const& a, String const& b, String const& c, String const& d)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c) || IsNullRef(d)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    result.text_.append(c.text_);
    result.text_.append(d.text_);
    return result;
}

String String::Concat(Collections::Generic::IEnumerable<String> const& values)
{
    if (IsNullRef(values)) {
        JVX_THROW(ArgumentNullException);
    }
    String result;
    // The values follow one another with nothing between them, and an empty sequence gives an
    // empty string.
    for (String const& value : values) {
        result.text_.append(value.text_);
    }
    return result;
}

String String::operator+(Object const& value) const
{
    if (IsNullRef(*this) || IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(*this);
    result.text_.append(value.ToString().text_);
    return result;
}

String& String::operator+=(String const& value)
{
    // Tested before the append, so a refused operand leaves this string as it was.
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(value.text_);
    return *this;
}

String& String::operator+=(char32 const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(static_cast<unsigned>(value));
    return *this;
}

String& String::operator+=(char value)
{
    text_.append(static_cast<unsigned>(static_cast<int>(value)));
    return *this;
}

String& String::operator+=(Object const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(value.ToString().text_);
    return *this;
}

String& String::operator+=(char const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(std::ustring(value));
    return *this;
}

namespace {

template <class Number>
String WithNumber(String const& s, Number value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    // The temporary std::string lives to the end of this statement, so the pointer stays valid
    // while the char const* overload of += reads the digits.
    result += std::to_string(value).c_str();
    return result;
}

} // namespace

String operator+(String const& s, unsigned char value)
{
    // Written as a number: an unsigned char of 65 appends "65", whereas the char overload further
    // down appends the character A.
    return WithNumber(s, static_cast<unsigned>(value));
}

String operator+(String const& s, signed char value)
{
    return WithNumber(s, static_cast<int>(value));
}

String operator+(String const& s, short value)
{
    return WithNumber(s, static_cast<int>(value));
}

String operator+(String const& s, unsigned short value)
{
    return WithNumber(s, static_cast<unsigned>(value));
}

String operator+(String const& s, int value)
{
    return WithNumber(s, value);
}

String operator+(String const& s, unsigned int value)
{
    return WithNumber(s, value);
}

// long and unsigned long are written in their full width (64 bits here).
String operator+(String const& s, long value)
{
    return WithNumber(s, static_cast<long long>(value));
}

String operator+(String const& s, unsigned long value)
{
    return WithNumber(s, static_cast<unsigned long long>(value));
}

String operator+(String const& s, long long value)
{
    return WithNumber(s, value);
}

String operator+(String const& s, unsigned long long value)
{
    return WithNumber(s, value);
}

// Floating values are written as Single and Double write themselves (format
// G, no provider): NaN, Infinity and -Infinity by name, 7 and 15 significant
// digits, an exponent with E for large and small magnitudes.
String operator+(String const& s, float value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    // WithNumber is not used here, because std::to_string writes floating values with six fixed
    // decimals, 0.5 as "0.500000".
    String result(s);
    result += Single(value).ToString();
    return result;
}

String operator+(String const& s, double value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += Double(value).ToString();
    return result;
}

String operator+(String const& s, char32 value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += value;
    return result;
}

String operator+(String const& s, char32_t value)
{
    // Converted to char32 so that the overload above does the work, its null test included.
    return s + char32(static_cast<unsigned>(value));
}

String operator+(String const& s, char value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += value;
    return result;
}

} // namespace Jvx::System
