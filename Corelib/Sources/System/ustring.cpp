/*
 * Implements a string indexed by code points over UTF-8 bytes. bytes_ holds the text and count_
 * caches its number of code points, so each edit has to update both: joining edits add the counts
 * of their pieces, while cutting edits count again. Iterators translate between byte positions and
 * code point indexes, and lookups by index walk from the start of the text. The forward searches
 * share one scanning loop, which also checks their start index.
 */
#include "Core/System/ustring.hpp"

#include <cstring>

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Throw.hpp"
#include "TextScan.hpp"

// The text is a sequence of valid UTF-8 sequences (shortest form, no
// surrogates, at most U+10FFFF) with possibly stray bytes between them. Stray
// bytes are kept as they are but are no code points: iteration, indexing and
// counting pass over them, and no scan reads outside the bytes.

namespace std {

using Jvx::Os::UnicodeEncodings;
using Jvx::System::ArgumentNullException;
using Jvx::System::ArgumentOutOfRangeException;
using Jvx::System::Detail::InSet;
using Jvx::System::Detail::MatchesAt;

namespace {

constexpr unsigned kReplacement = 0xFFFD;
// As a start, count or last index this means that no limit was given.
constexpr unsigned kNpos = static_cast<unsigned>(-1);

unsigned char const* Bytes(std::string const& s)
{
    return reinterpret_cast<unsigned char const*>(s.data());
}

// Length of the valid sequence at byte i, or 0.
int SequenceAt(std::string const& s, std::size_t i, unsigned& cp)
{
    return UnicodeEncodings::UTF8::Decode(Bytes(s) + i, s.size() - i, cp);
}

// Start of the last valid sequence before byte i, or -1.
int PreviousStart(std::string const& s, int i)
{
    // Tries each byte backwards until one decodes; a continuation byte cannot start a sequence.
    // For "é" (C3 A9) and i = 2, byte 1 fails and byte 0 is returned. i must be the start of a
    // sequence or the end of the text, so that the sequence found ends at or before i.
    for (int j = i - 1; j >= 0; --j) {
        unsigned cp;
        if (SequenceAt(s, static_cast<std::size_t>(j), cp) > 0) {
            return j;
        }
    }
    return -1;
}

} // namespace

// ---- construction

ustring::ustring(char const* s) : bytes_(s)
{
    Recount();
}

// The count is set to n without a scan, which requires c to be an ASCII character.
ustring::ustring(int n, char c) : count_(static_cast<std::uint32_t>(n)), bytes_(static_cast<std::size_t>(n), c) {}

// start and length count code points. The first loop turns start into a byte offset, the second
// extends position over the wanted code points, and the bytes between are copied as they are. For
// "aéb" with start 1 and length 1, offset is 1 and position 3, which gives "é". A start equal to
// the number of code points gives an empty text, a larger one throws.
ustring::ustring(char const* s, int start, int length)
{
    if (s == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (start < 0 || (length < 0 && length != npos)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    std::size_t const size = std::strlen(s);
    auto const* bytes = reinterpret_cast<unsigned char const*>(s);
    std::size_t offset = 0;
    for (int skipped = 0; skipped < start;) {
        // The offset is tested first, so no byte past the text is read. A format of 255 throws,
        // while other bytes that do not decode are stepped over uncounted.
        if (offset >= size || UnicodeEncodings::UTF8::GetFormat(bytes[offset]) == 255) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        unsigned cp;
        int n = UnicodeEncodings::UTF8::Decode(bytes + offset, size - offset, cp);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            ++skipped;
        } else {
            ++offset;
        }
    }
    std::size_t position = offset;
    std::uint32_t taken = 0;
    // npos turns into the largest unsigned value here, so the loop below runs to the end of the
    // text.
    unsigned const wanted = static_cast<unsigned>(length);
    while (taken < wanted && position < size) {
        if (UnicodeEncodings::UTF8::GetFormat(bytes[position]) == 255) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        unsigned cp;
        int n = UnicodeEncodings::UTF8::Decode(bytes + position, size - position, cp);
        if (n > 0) {
            position += static_cast<std::size_t>(n);
            ++taken;
        } else {
            ++position; // a stray byte stays in the result
        }
    }
    bytes_.assign(s + offset, position - offset);
    count_ = taken;
}

ustring ustring::from_bytes(std::string bytes)
{
    ustring result;
    result.bytes_ = std::move(bytes);
    result.Recount();
    return result;
}

// Scans the whole text, so its cost grows with the length. It is needed wherever bytes_ changes
// and the new count does not follow from known counts.
void ustring::Recount()
{
    count_ = static_cast<std::uint32_t>(UnicodeEncodings::UTF8::GetLength(bytes_));
}

// ---- iterators

ustring::const_iterator::const_iterator(std::string const* text, bool atEnd) noexcept
    : text_(text), byteIndex_(-1), format_(0), codeIndex_(-1)
{
    // A byteIndex_ of -1 is the end state. A text of nothing but stray bytes finds no first
    // sequence below and so starts at its end.
    if (atEnd || text->empty()) {
        return;
    }
    int first = UnicodeEncodings::UTF8::GetNextCodeIndex(*text, -1);
    if (first >= 0) {
        byteIndex_ = first;
        format_ = UnicodeEncodings::UTF8::GetFormat(static_cast<unsigned char>((*text)[static_cast<std::size_t>(first)]));
        codeIndex_ = 0;
    }
}

unsigned ustring::const_iterator::operator*() const noexcept
{
    if (byteIndex_ < 0) {
        return 0;
    }
    // A one-byte sequence is its own code point and needs no decoding.
    if (format_ == 1) {
        return static_cast<unsigned char>((*text_)[static_cast<std::size_t>(byteIndex_)]);
    }
    unsigned cp;
    return SequenceAt(*text_, static_cast<std::size_t>(byteIndex_), cp) > 0 ? cp : kReplacement;
}

ustring::const_iterator& ustring::const_iterator::operator++() noexcept
{
    if (byteIndex_ < 0) {
        return *this;
    }
    // The iterator only ever stands on valid sequences, whose length is the
    // format of their lead byte.
    int from = byteIndex_ + format_ - 1;
    // Most text is ASCII: a plain byte right after this sequence is the next
    // code point.
    std::size_t const after = static_cast<std::size_t>(from) + 1;
    // The size test comes first because the current sequence may be the last one. For "éa" at byte
    // 0 the format is 2, so from is 1 and after is 2, where the "a" is taken without a search.
    if (after < text_->size() && static_cast<unsigned char>((*text_)[after]) < 0x80) {
        byteIndex_ = static_cast<std::int32_t>(after);
        format_ = 1;
        ++codeIndex_;
        return *this;
    }
    int next = UnicodeEncodings::UTF8::GetNextCodeIndex(*text_, from);
    if (next < 0) {
        // Only byteIndex_ and not codeIndex_ marks the end: the latter keeps the index of the last
        // code point.
        byteIndex_ = -1;
        return *this;
    }
    byteIndex_ = next;
    format_ = UnicodeEncodings::UTF8::GetFormat(static_cast<unsigned char>((*text_)[static_cast<std::size_t>(next)]));
    ++codeIndex_;
    return *this;
}

ustring::const_reverse_iterator::const_reverse_iterator(std::string const* text, bool atEnd) noexcept
    : text_(text), byteIndex_(-1), format_(0), codeIndex_(-1)
{
    if (atEnd || text->empty()) {
        return;
    }
    int last = PreviousStart(*text, static_cast<int>(text->size()));
    if (last >= 0) {
        byteIndex_ = last;
        format_ = UnicodeEncodings::UTF8::GetFormat(static_cast<unsigned char>((*text)[static_cast<std::size_t>(last)]));
        // Indexes count from the front, so starting at the back requires counting the whole text
        // once.
        codeIndex_ = UnicodeEncodings::UTF8::GetLength(*text) - 1;
    }
}

unsigned ustring::const_reverse_iterator::operator*() const noexcept
{
    if (byteIndex_ < 0) {
        return 0;
    }
    unsigned cp;
    return SequenceAt(*text_, static_cast<std::size_t>(byteIndex_), cp) > 0 ? cp : kReplacement;
}

ustring::const_reverse_iterator& ustring::const_reverse_iterator::operator++() noexcept
{
    if (byteIndex_ < 0) {
        return *this;
    }
    // byteIndex_ is the start of a valid sequence, as PreviousStart requires.
    int previous = PreviousStart(*text_, byteIndex_);
    if (previous < 0) {
        byteIndex_ = -1;
        return *this;
    }
    byteIndex_ = previous;
    format_ = UnicodeEncodings::UTF8::GetFormat(static_cast<unsigned char>((*text_)[static_cast<std::size_t>(previous)]));
    --codeIndex_;
    return *this;
}

// ---- access

unsigned ustring::operator[](int index) const
{
    if (index < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // Each access walks from the first code point, so a loop over indexes takes quadratic time; an
    // iterator avoids that. Running off the end leads to the throw below.
    for (const_iterator it = begin(), e = end(); it != e; ++it) {
        if (it.codeIndex() == index) {
            return *it;
        }
    }
    JVX_THROW(ArgumentOutOfRangeException);
}

ustring ustring::substr(unsigned start, unsigned length) const
{
    // An open length of kNpos becomes -1 in the cast, which the constructor reads as "to the end".
    return ustring(c_str(), static_cast<int>(start), static_cast<int>(length));
}

int ustring::compare(ustring const& other) const
{
    const_iterator a = begin();
    const_iterator b = other.begin();
    const_iterator const ae = end();
    const_iterator const be = other.end();
    // Orders by code point value and lets a prefix sort first, so "ab" against "abc" gives -1.
    // Stray bytes take no part: texts that differ only in them compare as equal.
    for (; a != ae; ++a, ++b) {
        if (b == be) {
            return 1;
        }
        unsigned x = *a;
        unsigned y = *b;
        if (x < y) {
            return -1;
        }
        if (x > y) {
            return 1;
        }
    }
    return b != be ? -1 : 0;
}

int ustring::compare_ignore_case(ustring const& other) const
{
    return to_lower().compare(other.to_lower());
}

bool ustring::ends_with(ustring const& suffix) const noexcept
{
    // The size test keeps the subtraction from wrapping. Comparing bytes is enough, without
    // decoding, and an empty suffix always matches.
    return bytes_.size() >= suffix.bytes_.size() &&
           bytes_.compare(bytes_.size() - suffix.bytes_.size(), suffix.bytes_.size(), suffix.bytes_) == 0;
}

ustring ustring::to_lower() const
{
    // The result is encoded anew, so a letter may change its byte length. Stray bytes are not
    // visited and therefore do not reach the result.
    ustring result;
    for (unsigned cp : *this) {
        result.append(UnicodeEncodings::to_lower(cp));
    }
    return result;
}

ustring ustring::to_upper() const
{
    ustring result;
    for (unsigned cp : *this) {
        result.append(UnicodeEncodings::to_upper(cp));
    }
    return result;
}

// ---- search

template <class Hit>
int ustring::Scan(unsigned start, unsigned count, Hit hit) const
{
    // Calls hit at the code points from start on, for at most count of them, and returns the index
    // of the first one accepted. When start is kNpos the whole text is scanned and count is
    // ignored.
    unsigned visited = 0;
    for (const_iterator it = begin(), e = end(); it != e; ++it, ++visited) {
        unsigned index = static_cast<unsigned>(it.codeIndex());
        if (start != kNpos) {
            if (index < start) {
                continue;
            }
            // Subtracting is safe from wrapping, as index is at least start here, whereas start +
            // count could overflow.
            if (count != kNpos && index - start >= count) {
                return npos;
            }
        }
        if (hit(it)) {
            return static_cast<int>(index);
        }
    }
    // After a full walk visited is the number of code points. In "abc" a start of 3 just finds
    // nothing, while 4 throws.
    if (start != kNpos && start > visited) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return npos;
}

int ustring::find(ustring const& what, unsigned start, unsigned count) const
{
    const_iterator const e = end();
    // start and count limit where a match begins, not where it ends: e is the end of the whole
    // text.
    return Scan(start, count, [&](const_iterator const& it) { return MatchesAt(it, e, what); });
}

int ustring::find(unsigned codePoint, unsigned start, unsigned count) const
{
    return Scan(start, count, [&](const_iterator const& it) { return *it == codePoint; });
}

int ustring::find_any(std::vector<unsigned> const& set, unsigned start, unsigned count) const
{
    return Scan(start, count, [&](const_iterator const& it) { return InSet(set, *it); });
}

int ustring::rfind(ustring const& what, unsigned last) const
{
    // Walks forward and keeps the latest hit. last is the highest index at which a match may
    // begin: "ab" in "abab" with last 1 gives 0, as the match at 2 lies beyond it.
    int found = npos;
    for (const_iterator it = begin(), e = end(); it != e; ++it) {
        if (last != kNpos && static_cast<unsigned>(it.codeIndex()) > last) {
            break;
        }
        if (MatchesAt(it, e, what)) {
            found = it.codeIndex();
        }
    }
    return found;
}

int ustring::rfind(unsigned codePoint, unsigned last) const
{
    int found = npos;
    for (const_iterator it = begin(), e = end(); it != e; ++it) {
        if (last != kNpos && static_cast<unsigned>(it.codeIndex()) > last) {
            break;
        }
        if (*it == codePoint) {
            found = it.codeIndex();
        }
    }
    return found;
}

// ---- edits

ustring& ustring::append(ustring const& text)
{
    // The count of a concatenation is the sum of the counts of its pieces,
    // also when stray bytes at the seam happen to join into a sequence.
    bytes_ += text.bytes_;
    count_ += text.count_;
    return *this;
}

ustring& ustring::append(unsigned codePoint)
{
    // The count rises only if Encode reports bytes written, so a code point it does not encode
    // leaves the count alone.
    if (UnicodeEncodings::UTF8::Encode(codePoint, bytes_) > 0) {
        ++count_;
    }
    return *this;
}

namespace {

// Byte offset of code point index in s (s.size() for index == length), or -1
// when the text has fewer code points.
long long ByteOffset(ustring const& s, unsigned index)
{
    // Must precede the walk, which meets no code point with this index and would end in -1.
    if (index == s.length()) {
        // the end: after the last code point and any stray bytes
        return static_cast<long long>(s.size());
    }
    for (auto it = s.begin(), e = s.end(); it != e; ++it) {
        if (static_cast<unsigned>(it.codeIndex()) == index) {
            return it.byteIndex();
        }
    }
    return -1;
}

} // namespace

ustring& ustring::insert(int index, ustring const& text)
{
    if (index < 0 || static_cast<unsigned>(index) > count_) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long at = ByteOffset(*this, static_cast<unsigned>(index));
    // The -1 has to be caught before the cast to an unsigned position below.
    if (at < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    bytes_.insert(static_cast<std::size_t>(at), text.bytes_);
    // Sum of the pieces, as for append.
    count_ += text.count_;
    return *this;
}

ustring& ustring::erase(unsigned index, unsigned n)
{
    // Returns before the index is checked, so erasing nothing succeeds at any index, even in an
    // empty text. replace relies on this.
    if (n == 0) {
        return *this;
    }
    const_iterator it = begin();
    const_iterator const e = end();
    while (it != e && static_cast<unsigned>(it.codeIndex()) != index) {
        ++it;
    }
    if (it == e) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    std::size_t from = static_cast<std::size_t>(it.byteIndex());
    std::size_t to = bytes_.size();
    if (n != kNpos) {
        // Finds the start of the first code point to keep; if the text ends before that, to stays
        // at its end. For "aéb", erase(1, 1) gives from 1 and to 3 and leaves "ab". Stray bytes
        // after a removed code point go with it.
        for (unsigned removed = 0; removed < n && it != e; ++removed) {
            ++it;
        }
        if (it != e) {
            to = static_cast<std::size_t>(it.byteIndex());
        }
    }
    bytes_.erase(from, to - from);
    // Fewer than n code points may have gone, and bytes on both sides of the cut may now join, so
    // the count cannot be derived from n.
    Recount();
    return *this;
}

ustring& ustring::replace(unsigned index, unsigned n, ustring const& text)
{
    // The end is a valid index only when nothing is to be removed; the call then appends.
    if (index > count_ || (index == count_ && n > 0)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long at = ByteOffset(*this, index);
    if (at < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    ustring rest(bytes_.substr(static_cast<std::size_t>(at)), 0);
    rest.Recount();
    // At the end of the text rest can be empty, but n is 0 there, so erase returns before its
    // range check.
    rest.erase(0, n);
    std::string bytes = bytes_.substr(0, static_cast<std::size_t>(at));
    ustring head(std::move(bytes), 0);
    head.Recount();
    // Sum of the three pieces, as for append.
    std::uint32_t const count = head.count_ + text.count_ + rest.count_;
    // text may be this very string: the right side is complete before bytes_ changes, and the
    // count was taken beforehand.
    bytes_ = head.bytes_ + text.bytes_ + rest.bytes_;
    count_ = count;
    return *this;
}

ustring& ustring::replace(unsigned index, unsigned n, unsigned copies, char c)
{
    return replace(index, n, ustring(static_cast<int>(copies), c));
}

ustring& ustring::trim_end(std::vector<unsigned> const& set)
{
    int cut = -1;
    // Moves cut back to the start of each trailing code point in the set and stops at the first
    // other one. For "ab" followed by two spaces, cut goes to 3 and then 2. A cut of -1 means
    // there is nothing to trim, and 0 empties the text. Stray bytes behind the cut are removed as
    // well.
    for (const_reverse_iterator it = rbegin(), e = rend(); it != e; ++it) {
        if (!InSet(set, *it)) {
            break;
        }
        cut = it.byteIndex();
    }
    if (cut >= 0) {
        bytes_.erase(static_cast<std::size_t>(cut));
        Recount();
    }
    return *this;
}

} // namespace std
