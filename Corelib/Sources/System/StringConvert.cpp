/*
 * Copies the text of a String out into plain storage: single-byte C text, arrays of char32, or a
 * slice of an existing Array. Lengths, indexes and counts are in code points, and each code-point
 * copy walks text_ from its beginning. The allocating forms return an owning Up, while the others
 * write into storage supplied by the caller and check its capacity before writing.
 */
#include "Core/System/String.hpp"


#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System {

// ---- C text and code-point arrays

namespace {

// The single-byte encoding of a code page; NotSupportedException for an
// unknown one, InvalidOperationException for a multi-byte one.
Up<Text::Encoding> SingleByteEncoding(int codePage)
{
    Up<Text::Encoding> encoding = Text::Encoding::CreateEncoding(codePage);
    if (!encoding->IsSingleByte()) {
        JVX_THROW(InvalidOperationException);
    }
    return encoding;
}

} // namespace

Up<char[]> String::ToCCharArray() const
{
    return ToCCharArray(437);
}

Up<char[]> String::ToCCharArray(int codePage) const
{
    // The single-byte check is what makes the allocation below sufficient: each code point gives
    // at most one byte, so a text of 5 needs 6 bytes with the terminator.
    Up<Text::Encoding> encoding = SingleByteEncoding(codePage);
    int const length = Length();
    Up<char[]> result(new char[static_cast<std::size_t>(length) + 1]);
    auto* bytes = reinterpret_cast<unsigned char*>(result.ToPointer());
    int const written = encoding->GetBytes(*this, 0, length, bytes, length + 1, 0);
    bytes[written] = 0;
    return result;
}

// Fills the caller's buffer, cutting the text when it is too long, and returns the number of bytes
// without the terminator. With 10 code points and a bufferSize of 4, n becomes 3, three bytes are
// stored and the terminator goes to index 3.
int String::ToCCharArray(char* buffer, int bufferSize, int codePage) const
{
    Up<Text::Encoding> encoding = SingleByteEncoding(codePage);
    if (buffer == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (bufferSize < 1) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // A byte count that is later passed to GetBytes as a count of code points, which holds only
    // because the encoding is single-byte.
    int n = encoding->GetByteCount(*this);
    if (n > bufferSize - 1) {
        n = bufferSize - 1;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    int const written = encoding->GetBytes(*this, 0, n, bytes, bufferSize - 1, 0);
    bytes[written] = 0;
    return written;
}

Up<char32[]> String::ToCharArray(int& length) const
{
    int const n = Length();
    Up<char32[]> result(new char32[static_cast<std::size_t>(n)]);
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < n; ++it) {
        result[i++] = char32(*it);
    }
    // Assigned last, so a failed allocation leaves the caller's variable unchanged. The array has
    // no terminator, which makes this the only record of its size.
    length = i;
    return result;
}

Up<char32[]> String::ToCharArray(int& length, int startIndex, int count) const
{
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // The first test guarantees that the subtraction is not negative, and comparing this way
    // avoids overflow in startIndex + count.
    if (startIndex > Length() || count > Length() - startIndex) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    Up<char32[]> result(new char32[static_cast<std::size_t>(count)]);
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < count; ++it) {
        if (it.codeIndex() >= startIndex) {
            result[i++] = char32(*it);
        }
    }
    length = i;
    return result;
}

// A null buffer is accepted only for an empty text. The whole text must fit, and no terminator is
// added.
void String::ToCharArray(char32* buffer, int capacity) const
{
    if (buffer == nullptr && Length() > 0) {
        JVX_THROW(ArgumentNullException);
    }
    if (capacity < Length()) {
        JVX_THROW(ArgumentException);
    }
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < capacity; ++it) {
        buffer[i++] = char32(*it);
    }
}

void String::CopyTo(int sourceIndex, Array<char32, 1>& destination, int destinationIndex, int count) const
{
    if (IsNullRef(destination)) {
        JVX_THROW(ArgumentNullException);
    }
    if (sourceIndex < 0 || destinationIndex < 0 || count < 0 || sourceIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // The copy ends at the end of the text; the destination must hold every
    // code point that will be copied, so nothing is written on a failure.
    int const copied = count < Length() - sourceIndex ? count : Length() - sourceIndex;
    // This also rejects a destinationIndex past the end, even when nothing would be copied: index
    // 5 in an array of 4 gives 0 > -1.
    if (copied > destination.Count() - destinationIndex) {
        JVX_THROW(ArgumentException);
    }
    int position = 0;
    int stored = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && stored < copied; ++it, ++position) {
        if (position >= sourceIndex) {
            destination[destinationIndex + stored] = char32(*it);
            ++stored;
        }
    }
}

} // namespace Jvx::System
