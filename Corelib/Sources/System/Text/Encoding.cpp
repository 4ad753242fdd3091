/*
 * Provides the common part of the text encodings: argument checks, counting, encoding, decoding,
 * conversion and the factory functions. Encoding works code point by code point through the
 * GetByteCount and GetBytes overloads for a single char32. Decoding feeds bytes to a decoder from
 * CreateDecoder and collects a code point whenever complete is set. The overloads that return a
 * new array or string first ask for a size, then fill a buffer of that size. Convert chains the
 * two directions, with code points in between.
 */
#include "Core/System/Text/Encoding.hpp"

#include <climits>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/CArrayAlgorithms.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Text/ANSIEncoding.hpp"
#include "Core/System/Text/ASCIIEncoding.hpp"
#include "Core/System/Text/UTF32Encoding.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"
#include "Core/System/Text/UnicodeEncoding.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Text {

namespace {

// Ties a name to a code page number. The table is read in both directions: GetEncodingName
// searches by number, CreateEncoding by name.
struct NamedCodePage {
    char const* name;
    int codePage;
};

// In the order in which CreateEncoding(String) compares the names.
constexpr NamedCodePage kNames[] = {
    {"us-ascii", 20127}, {"iso-8859-1", 28591}, {"iso-8859-2", 28592}, {"utf-8", 65001},    {"utf-16", 1200},
    {"unicodeFFFE", 1201}, {"IBM437", 437},     {"utf-32", 12000},     {"utf-32BE", 12001},
};

using Bytes = Array<unsigned char, 1>;
using Chars = Array<char32, 1>;

Up<Bytes> NewBytes(int n)
{
    return Up<Bytes>(new Bytes(n));
}

// Sum of byte counts, refused when it does not fit an int.
void AddCount(long long& total, int n)
{
    // The sum is held in a long long, so adding an int cannot overflow before the test. Callers
    // may therefore cast an accepted total to int.
    total += n;
    if (total > INT_MAX) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

} // namespace

// ---- Encoder, Decoder

Encoding::Encoder::~Encoder() = default;

Encoding::Decoder::~Decoder() = default;

// Takes the next byte of a code point. Derived decoders call this first and then decide whether
// complete is to be set, so the caller has to read codePoint before it adds another byte.
void Encoding::Decoder::Add(unsigned char b)
{
    // A finished code point is cleared away only when the next byte arrives, which keeps the
    // result readable until then.
    if (complete) {
        Reset();
    }
    if (count >= 4) {
        // Never reached by the library's decoders; a derived decoder that does
        // not decide by the fourth byte loses its oldest bytes, not memory.
        Reset();
    }
    // After the two tests count is at most 3, so the write lands on one of the indexes 0 to 3.
    bytes[count++] = b;
}

void Encoding::Decoder::Reset()
{
    // The stored bytes stay in place; with count at 0 they no longer belong to a sequence and are
    // overwritten one by one.
    complete = false;
    count = 0;
}

// ---- construction and identity

Encoding::Encoding(int codePage) : codePage_(codePage)
{
    if (codePage < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

Encoding::Encoding(Encoding const& other) : Object(other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    codePage_ = other.codePage_;
}

Encoding& Encoding::operator=(Encoding const& other)
{
    // ANSIEncoding's assignment passes null references on to here and relies on this refusal.
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    codePage_ = other.codePage_;
    return *this;
}

Encoding::~Encoding() = default;

bool Encoding::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    // At this level encodings are equal when their code page numbers are, whatever their classes;
    // a derived class may be stricter.
    auto const* other = dynamic_cast<Encoding const*>(&obj);
    return other != nullptr && other->codePage_ == codePage_;
}

String Encoding::ToString() const
{
    return GetEncodingName();
}

int Encoding::GetCodePage() const
{
    return codePage_;
}

String Encoding::GetEncodingName() const
{
    for (NamedCodePage const& entry : kNames) {
        if (entry.codePage == codePage_) {
            return String(entry.name);
        }
    }
    // A code page that is not in the table is no error here, it just has an empty name.
    return String();
}

Up<Array<unsigned char, 1>> Encoding::GetPreamble() const
{
    // No preamble unless a derived class says otherwise; the caller gets an empty array, not a
    // null pointer.
    return NewBytes(0);
}

// ---- checks

void Encoding::_ValidateGCC(int length, int index, int count)
{
    // An index equal to length passes, which allows an empty range at the end. Ruling out larger
    // indexes first keeps length - index below from going negative.
    if (index < 0 || count < 0 || index > length) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // Subtracting avoids the sum index + count, which could overflow. With length 10 and index 4,
    // six elements remain, so a count of 7 is refused.
    if (count > length - index) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

void Encoding::_ValidateGBC(int length, int index, int count)
{
    // Applies the same rules as _ValidateGCC in one condition; the subtraction is reached only
    // after index has been found to lie within length.
    if (index < 0 || count < 0 || index > length || count > length - index) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

void Encoding::_ValidateGC(int length, int index, int count, int charLength, int charIndex)
{
    _ValidateGBC(length, index, count);
    // charIndex must name an existing position, so charIndex equal to charLength is refused even
    // when count is 0.
    if (charIndex < 0 || charIndex >= charLength) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

void Encoding::CheckOutput(unsigned char const* bytes, int length, int index, int n)
{
    // A null buffer of length 0 gets past this test, but the room check below still refuses it
    // with ArgumentOutOfRangeException once n is at least 1.
    if (bytes == nullptr && length > 0) {
        JVX_THROW(ArgumentNullException);
    }
    // Needed before the subtraction below, where a negative index would pretend to more room than
    // there is. With length 10 and index 9, one byte fits and n = 2 is refused.
    if (index < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // index + n > length, without forming the sum.
    if (n > length - index) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

void Encoding::CheckInput(unsigned char const* bytes, int length, int index, int count)
{
    if (bytes == nullptr && length != 0) {
        JVX_THROW(ArgumentNullException);
    }
    _ValidateGCC(length, index, count);
}

int Encoding::MaxCount(int count, int multiplier, int divisor)
{
    // Dividing the limit tests the product before it is formed. With multiplier 4 the largest
    // accepted count is 536870911, whose product 2147483644 still fits an int. The multiplier has
    // to be at least 1.
    if (count < 0 || count > INT_MAX / multiplier) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // Multiplies before dividing, so that the truncation happens once, at the end: 3 * 1 / 2 gives
    // 1.
    return count * multiplier / divisor;
}

Up<Array<unsigned char, 1>> Encoding::MakePreamble(bool withMark, unsigned char const* mark, int size)
{
    // Without the mark the array is empty, and neither size nor mark is used.
    Up<Array<unsigned char, 1>> result(new Array<unsigned char, 1>(withMark ? size : 0));
    if (withMark) {
        for (int i = 0; i < size; ++i) {
            (*result)[i] = mark[i];
        }
    }
    return result;
}

// ---- counting

int Encoding::GetByteCount(char32 const* chars, int length) const
{
    CArrayAlgorithms::ValidateArray(chars, length);
    if (length == 0) {
        return 0;
    }
    return GetByteCount(chars, length, 0, length);
}

int Encoding::GetByteCount(char32 const* chars, int length, int index, int count) const
{
    CArrayAlgorithms::ValidateArray(chars, length);
    CArrayAlgorithms::ValidateRange(length, index, count);
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        // The single code point overload decides the size, so an encoding with varying lengths
        // needs no counting loop of its own.
        AddCount(total, GetByteCount(chars[index + i]));
    }
    return static_cast<int>(total);
}

int Encoding::GetByteCount(String const& s) const
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    long long total = 0;
    // Iterating the text yields whole code points, not the bytes it is stored in.
    for (unsigned cp : s.Text()) {
        AddCount(total, GetByteCount(char32(cp)));
    }
    return static_cast<int>(total);
}

int Encoding::GetCharCount(unsigned char const* bytes, int length) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    if (length == 0) {
        return 0;
    }
    return GetCharCount(bytes, length, 0, length);
}

// ---- encoding into a caller's buffer

int Encoding::EncodeRun(char32 const* chars, int index, int count, unsigned char* bytes, int byteLength,
                        int byteIndex) const
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // n is both the number of bytes written and the offset of the next write: starting at
        // byteIndex 5, two single-byte code points go to 5 and 6 and the result is 2. The source
        // range is not checked here, so callers must have done it. If the buffer runs out midway,
        // the exception leaves the earlier code points written.
        n += GetBytes(chars[index + i], bytes, byteLength, byteIndex + n);
    }
    return n;
}

int Encoding::GetBytes(char32 const* chars, int length, int index, int count, unsigned char* bytes, int byteLength,
                       int byteIndex) const
{
    CArrayAlgorithms::ValidateArray(chars, length);
    CArrayAlgorithms::ValidateArray(bytes, byteLength);
    CArrayAlgorithms::ValidateRange(length, index, count);
    // byteIndex may equal byteLength, so that an empty range can be encoded at the very end of the
    // buffer.
    if (byteIndex < 0 || byteIndex > byteLength) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return EncodeRun(chars, index, count, bytes, byteLength, byteIndex);
}

int Encoding::GetBytes(char32 const* chars, int length, unsigned char* bytes, int byteLength) const
{
    return GetBytes(chars, length, 0, length, bytes, byteLength, 0);
}

int Encoding::GetBytes(char32 const* chars, int length, int index, int count, unsigned char* bytes,
                       int byteLength) const
{
    return GetBytes(chars, length, index, count, bytes, byteLength, 0);
}

int Encoding::GetBytes(String const& s, unsigned char* bytes, int byteLength) const
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    CArrayAlgorithms::ValidateArray(bytes, byteLength);
    int n = 0;
    for (unsigned cp : s.Text()) {
        // The running total n is the write position as well, since the output starts at index 0.
        n += GetBytes(char32(cp), bytes, byteLength, n);
    }
    return n;
}

int Encoding::GetBytes(String const& s, int charIndex, int charCount, unsigned char* bytes, int byteLength,
                       int byteIndex) const
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    CArrayAlgorithms::ValidateArray(bytes, byteLength);
    CArrayAlgorithms::ValidateRange(s.Length(), charIndex, charCount);
    CArrayAlgorithms::ValidateIndex(byteIndex, byteLength);
    if (charCount == 0) {
        // An empty range inside the text writes nothing; only the one start
        // beyond the text that the range check lets pass is refused.
        if (charIndex > s.Length()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return 0;
    }
    int n = 0;
    int position = 0;
    // The text is walked from its start because position has to count code points. With charIndex
    // 2 and charCount 3, "abcdef" skips a and b and encodes c, d and e; charCount then reaches 0
    // and ends the loop.
    for (auto it = s.Text().begin(), e = s.Text().end(); it != e && charCount > 0; ++it, ++position) {
        if (position < charIndex) {
            continue;
        }
        n += GetBytes(char32(*it), bytes, byteLength, byteIndex + n);
        --charCount;
    }
    return n;
}

// ---- encoding into a new array

Up<Array<unsigned char, 1>> Encoding::GetBytes(char32 const* chars, int length, int index, int count) const
{
    CArrayAlgorithms::ValidateArray(chars, length);
    CArrayAlgorithms::ValidateRange(length, index, count);
    if (count == 0) {
        return NewBytes(0);
    }
    // Counting first gives an array of the exact size. GetByteCount and GetBytes must agree for a
    // code point: too small a count makes the encoding run out of room, too large a count leaves
    // unwritten bytes at the end.
    int const n = GetByteCount(chars, length, index, count);
    Up<Bytes> result = NewBytes(n);
    GetBytes(chars, length, index, count, result->Data(), n, 0);
    return result;
}

Up<Array<unsigned char, 1>> Encoding::GetBytes(char32 const* chars, int length) const
{
    return GetBytes(chars, length, 0, length);
}

Up<Array<unsigned char, 1>> Encoding::GetBytes(String const& s) const
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    if (s.IsEmpty()) {
        return NewBytes(0);
    }
    int const n = GetByteCount(s);
    Up<Bytes> result = NewBytes(n);
    // The returned number is not needed, as n was computed from the same text.
    GetBytes(s, result->Data(), n);
    return result;
}

Up<Array<unsigned char, 1>> Encoding::GetBytes(String const& s, int index, int count) const
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    CArrayAlgorithms::ValidateRange(s.Length(), index, count);
    if (count == 0) {
        return NewBytes(0);
    }
    // The substring is encoded by the overload for whole strings, which counts and allocates for
    // just that part.
    return GetBytes(s.Substring(index, count));
}

// ---- decoding

int Encoding::GetChars(unsigned char const* bytes, int length, int index, int count, char32* chars, int charLength,
                       int charIndex) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    CArrayAlgorithms::ValidateArray(chars, charLength);
    CArrayAlgorithms::ValidateRange(length, index, count);
    CArrayAlgorithms::ValidateIndex(charIndex, charLength);
    if (length == 0 || count == 0) {
        return 0;
    }
    // A new decoder per call means that no state carries over: a code point whose bytes are spread
    // over two calls is not put together.
    Up<Decoder> decoder = CreateDecoder();
    Decoder& d = *decoder;
    int position = charIndex;
    for (int i = 0; i < count; ++i) {
        // Several bytes may go in before complete is set. Bytes at the end of the range that do
        // not finish a code point therefore write nothing.
        d.Add(bytes[index + i]);
        if (d.complete) {
            // Room is tested only when there is a code point to store, so further bytes are
            // accepted while chars is full as long as they finish none. Code points stored before
            // the exception stay in chars.
            if (position >= charLength) {
                JVX_THROW(ArgumentException);
            }
            chars[position++] = d.codePoint;
        }
    }
    return position - charIndex;
}

int Encoding::GetChars(unsigned char const* bytes, int length, char32* chars, int charLength) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    CArrayAlgorithms::ValidateArray(chars, charLength);
    if (length == 0) {
        return 0;
    }
    return GetChars(bytes, length, 0, length, chars, charLength, 0);
}

int Encoding::GetChars(unsigned char const* bytes, int length, int index, int count, char32* chars,
                       int charLength) const
{
    return GetChars(bytes, length, index, count, chars, charLength, 0);
}

Up<Array<char32, 1>> Encoding::GetChars(unsigned char const* bytes, int length) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    if (length == 0) {
        return Up<Chars>(new Chars());
    }
    return GetChars(bytes, length, 0, length);
}

Up<Array<char32, 1>> Encoding::GetChars(unsigned char const* bytes, int length, int index, int count) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    CArrayAlgorithms::ValidateRange(length, index, count);
    // Used as the capacity for the decoding below, which throws ArgumentException if the decoder
    // delivers more than this.
    int const n = GetCharCount(bytes, length, index, count);
    Up<Chars> result(new Chars(n));
    if (n == 0) {
        return result;
    }
    int const decoded = GetChars(bytes, length, index, count, result->Data(), n, 0);
    // Only what was decoded: a count above the decoder's output never leaves
    // positions behind that no code point was written to.
    result->Resize(decoded);
    return result;
}

String Encoding::GetString(unsigned char const* bytes, int length) const
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    if (length == 0) {
        return String();
    }
    int const n = GetCharCount(bytes, length);
    if (n == 0) {
        return String();
    }
    std::vector<char32> buffer(static_cast<std::size_t>(n));
    int const decoded = GetChars(bytes, length, 0, length, buffer.data(), n, 0);
    // The string takes only the decoded code points, which may be fewer than n; the rest of the
    // buffer still holds its initial values.
    return decoded == 0 ? String() : String(buffer.data(), decoded);
}

String Encoding::GetString(unsigned char const* bytes, int length, int index, int count) const
{
    if (bytes == nullptr && length != 0) {
        JVX_THROW(ArgumentNullException);
    }
    // An empty input returns before index and count are looked at, so their values do not matter
    // in that case.
    if (length == 0) {
        return String();
    }
    int const n = GetCharCount(bytes, length, index, count);
    if (n == 0) {
        return String();
    }
    std::vector<char32> buffer(static_cast<std::size_t>(n));
    int const decoded = GetChars(bytes, length, index, count, buffer.data(), n, 0);
    // The buffer has n elements, of which the range from 0 with decoded elements was filled.
    return String(buffer.data(), n, 0, decoded);
}

// ---- conversion

Up<Array<unsigned char, 1>> Encoding::Convert(Encoding const& source, Encoding const& target,
                                              unsigned char const* bytes, int length, int index, int count)
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    if (IsNullRef(source) || IsNullRef(target)) {
        JVX_THROW(ArgumentNullException);
    }
    CArrayAlgorithms::ValidateRange(length, index, count);
    if (count == 0) {
        return NewBytes(0);
    }
    // Sizes the intermediate buffer of code points; a range that yields none ends in an empty
    // array without asking the target.
    int const n = source.GetCharCount(bytes, length, index, count);
    if (n == 0) {
        return NewBytes(0);
    }
    std::vector<char32> chars(static_cast<std::size_t>(n));
    int const decoded = source.GetChars(bytes, length, index, count, chars.data(), n, 0);
    // The target sees code points only, so the two encodings need not know each other. The byte
    // 0xE1 from code page 437 becomes 0x00DF, which code page 28591 writes as 0xDF.
    return target.GetBytes(chars.data(), decoded);
}

Up<Array<unsigned char, 1>> Encoding::Convert(Encoding const& source, Encoding const& target,
                                              unsigned char const* bytes, int length)
{
    CArrayAlgorithms::ValidateArray(bytes, length);
    if (IsNullRef(source) || IsNullRef(target)) {
        JVX_THROW(ArgumentNullException);
    }
    if (length == 0) {
        return NewBytes(0);
    }
    return Convert(source, target, bytes, length, 0, length);
}

// ---- factory

Up<Encoding> Encoding::CreateASCII()
{
    return Up<Encoding>(new ASCIIEncoding());
}

Up<Encoding> Encoding::CreateUTF8()
{
    // This passes true, while CreateEncoding for 65001 uses the default constructor, so a change
    // to one of them does not reach the other.
    return Up<Encoding>(new UTF8Encoding(true));
}

Up<Encoding> Encoding::CreateUnicode()
{
    return Up<Encoding>(new UnicodeEncoding(false, true));
}

Up<Encoding> Encoding::CreateBigEndianUnicode()
{
    // Differs from CreateUnicode in the first argument, which selects big-endian order.
    return Up<Encoding>(new UnicodeEncoding(true, true));
}

Up<Encoding> Encoding::CreateUTF16LE()
{
    return Up<Encoding>(new UnicodeEncoding(false, true));
}

Up<Encoding> Encoding::CreateUTF16BE()
{
    return Up<Encoding>(new UnicodeEncoding(true, true));
}

Up<Encoding> Encoding::CreateUTF32()
{
    return Up<Encoding>(new UTF32Encoding(false, true));
}

Up<Encoding> Encoding::CreateEncoding(int codePage)
{
    // Handles the same nine numbers that kNames lists. A new code page needs an entry in both
    // places, or it can be created by number but not by name, or has a name that ends in
    // NotSupportedException.
    switch (codePage) {
    case 437:
        return Up<Encoding>(new CodePage437Encoding());
    case 1200:
        return Up<Encoding>(new UnicodeEncoding(false, true));
    case 1201:
        return Up<Encoding>(new UnicodeEncoding(true, true));
    case 12000:
        return Up<Encoding>(new UTF32Encoding(false, true));
    case 12001:
        return Up<Encoding>(new UTF32Encoding(true, true));
    case 20127:
        return Up<Encoding>(new ASCIIEncoding());
    case 28591:
        return Up<Encoding>(new CodePage28591Encoding());
    case 28592:
        return Up<Encoding>(new CodePage28592Encoding());
    case 65001:
        return Up<Encoding>(new UTF8Encoding());
    default:
        JVX_THROW(NotSupportedException);
    }
}

Up<Encoding> Encoding::CreateEncoding(String const& name)
{
    if (IsNullRef(name)) {
        JVX_THROW(ArgumentNullException);
    }
    // The name is only translated into a number; the overload above creates the object, so both
    // ways give the same kind of encoding.
    for (NamedCodePage const& entry : kNames) {
        if (name == String(entry.name)) {
            return CreateEncoding(entry.codePage);
        }
    }
    // Reached when no entry matched, an empty name included.
    JVX_THROW(NotSupportedException);
}

} // namespace Jvx::System::Text
