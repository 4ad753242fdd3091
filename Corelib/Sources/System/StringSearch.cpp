/*
 * Searches a String for a code point, for one of a set, or for another text, forwards and
 * backwards, and tests its beginning and end. Positions are counted in code points from the start
 * of the text, also when the search covers only a range. Forward searches check their arguments
 * and leave the walk to text_; backward ones compute the last position allowed and discard a hit
 * that lies before startIndex. Shorter overloads mostly supply defaults and call a fuller one,
 * which then does the checking.
 */
#include "Core/System/String.hpp"
#include "TextScan.hpp"

#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// ---- searching

namespace {

// Passed to the text_ searches in place of a start or a count when the caller has set no such
// limit.
constexpr unsigned kWhole = static_cast<unsigned>(std::ustring::npos);


// Brings both kinds of input, pointer with count and Array, to the one form that find_any and
// InSet take. A count of zero or less gives an empty set.
std::vector<unsigned> SetOf(char32 const* anyOf, int anyOfCount)
{
    std::vector<unsigned> set;
    for (int i = 0; i < anyOfCount; ++i) {
        set.push_back(anyOf[i]);
    }
    return set;
}

std::vector<unsigned> SetOf(Array<char32, 1> const& anyOf)
{
    std::vector<unsigned> set;
    int const n = anyOf.Count();
    for (int i = 0; i < n; ++i) {
        set.push_back(anyOf[i]);
    }
    return set;
}



// Folds only 'A' to 'Z', so 'Q' matches 'q' while letters outside ASCII must be equal. The String
// overloads of StartsWith and EndsWith use to_lower of the text instead.
unsigned CLower(unsigned cp)
{
    return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
}

} // namespace

using Detail::End;
using Detail::InSet;

int String::IndexOf(char32 value) const
{
    return text_.find(static_cast<unsigned>(value), kWhole, kWhole);
}

int String::IndexOf(char32 value, int startIndex) const
{
    // An index equal to the length is valid and leaves nothing to search.
    if (startIndex < 0 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(static_cast<unsigned>(value), static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOf(char32 value, int startIndex, int count) const
{
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // End adds in long long, so two large ints cannot wrap to a small sum. As count is not
    // negative here, this also rejects a startIndex past the end.
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(static_cast<unsigned>(value), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOf(char32 value) const
{
    return LastIndexOf(value, 0, Length());
}

int String::LastIndexOf(char32 value, int startIndex) const
{
    return LastIndexOf(value, startIndex, Length() - startIndex);
}

// Searches the range from startIndex up to, but not including, startIndex + count, from its end
// towards its beginning. In "banana" with range 2, 3, last is 4: 'a' is found at 3, while 'b' is
// found at 0 and gives -1.
int String::LastIndexOf(char32 value, int startIndex, int count) const
{
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long const last = End(startIndex, count) - 1;
    // An empty range at 0 gives -1, which the cast to unsigned below would turn into a huge start
    // position.
    if (last < 0) {
        return -1;
    }
    int const found = text_.rfind(static_cast<unsigned>(value), static_cast<unsigned>(last));
    // rfind knows only the upper limit and may run on below startIndex, so such a hit counts as
    // not found.
    return found < startIndex ? -1 : found;
}

int String::IndexOfAny(char32 const* anyOf, int anyOfCount) const
{
    if (anyOf == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find_any(SetOf(anyOf, anyOfCount), kWhole, kWhole);
}

// A startIndex past the end makes the computed count negative, which the full form rejects.
int String::IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex) const
{
    return IndexOfAny(anyOf, anyOfCount, startIndex, Length() - startIndex);
}

int String::IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex, int count) const
{
    if (anyOf == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf, anyOfCount), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::IndexOfAny(Array<char32, 1> const& anyOf) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find_any(SetOf(anyOf), kWhole, kWhole);
}

int String::IndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf), static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf) const
{
    return LastIndexOfAny(anyOf, 0, Length());
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const
{
    return LastIndexOfAny(anyOf, startIndex, Length() - startIndex);
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    // Comes before the range check, so with an empty set even an invalid range returns -1.
    if (anyOf.Count() == 0) {
        return -1;
    }
    // The largest of the per-element backward searches, found in one walk.
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long const last = End(startIndex, count) - 1;
    std::vector<unsigned> const set = SetOf(anyOf);
    int found = -1;
    // Walks forwards and lets later hits overwrite earlier ones, so the last one in the range
    // remains. For an empty range at 0, last is -1 and the loop ends at once.
    for (auto it = text_.begin(), e = text_.end(); it != e && it.codeIndex() <= last; ++it) {
        if (it.codeIndex() >= startIndex && InSet(set, *it)) {
            found = it.codeIndex();
        }
    }
    return found;
}

int String::IndexOf(String const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find(value.text_, kWhole, kWhole);
}

int String::IndexOf(String const& value, int startIndex) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    // Unlike the overload with a count, this one accepts -1, which the cast below turns into the
    // largest unsigned value.
    if (startIndex < -1 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(value.text_, static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOf(String const& value, int startIndex, int count) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (startIndex > Length() || End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(value.text_, static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOf(String const& value) const
{
    return LastIndexOf(value, 0, Length());
}

int String::LastIndexOf(String const& value, int startIndex) const
{
    return LastIndexOf(value, startIndex, Length() - startIndex);
}

int String::LastIndexOf(String const& value, int startIndex, int count) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // The last start at which value still ends inside the range. For "an" in "banana" with range
    // 0, 4 this is 2, so the occurrence at 3, which would end at 5, is passed over and 1 is
    // returned.
    long long const last = End(startIndex, count) - value.Length();
    // Here value is longer than everything before the end of the range, so it cannot occur.
    if (last < 0) {
        return -1;
    }
    int const found = text_.rfind(value.text_, static_cast<unsigned>(last));
    return found < startIndex ? -1 : found;
}

bool String::StartsWith(String const& value) const
{
    return StartsWith(value, false);
}

// Both sides are lowered when case is ignored, so neither argument has to be in lower case
// already. The count of 1 keeps find at the first position instead of scanning the whole text for
// a later occurrence.
bool String::StartsWith(String const& value, bool ignoreCase) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (ignoreCase) {
        return text_.to_lower().find(value.text_.to_lower(), 0, 1) == 0;
    }
    return text_.find(value.text_, 0, 1) == 0;
}

bool String::EndsWith(String const& value) const
{
    return EndsWith(value, false);
}

bool String::EndsWith(String const& value, bool ignoreCase) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (ignoreCase) {
        return text_.to_lower().ends_with(value.text_.to_lower());
    }
    return text_.ends_with(value.text_);
}

bool String::StartsWith(char32 value) const
{
    return StartsWith(value, false);
}

bool String::StartsWith(char32 value, bool ignoreCase) const
{
    // An empty text has no first code point to read, so the iterator must not be dereferenced.
    if (IsEmpty()) {
        return false;
    }
    unsigned const first = *text_.begin();
    return ignoreCase ? CLower(first) == CLower(value) : first == static_cast<unsigned>(value);
}

bool String::EndsWith(char32 value) const
{
    return EndsWith(value, false);
}

bool String::EndsWith(char32 value, bool ignoreCase) const
{
    // Needed before rbegin is read, for the same reason as in StartsWith: an empty text ends with
    // no code point at all.
    if (IsEmpty()) {
        return false;
    }
    unsigned const last = *text_.rbegin();
    return ignoreCase ? CLower(last) == CLower(value) : last == static_cast<unsigned>(value);
}

} // namespace Jvx::System
