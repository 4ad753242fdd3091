// Text services of the Wyx layer.
#include <Wyx/WyxString.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Limits a length to 0..MAX_LENGTH, so the methods that use it as an index stay inside the buffer,
// with room left for the terminator.
int Clamp(int n)
{
    return n < 0 ? 0 : (n > static_cast<int>(WyxString::MAX_LENGTH) ? static_cast<int>(WyxString::MAX_LENGTH) : n);
}
// The smallest int has no positive counterpart, so it maps to the largest int instead of
// overflowing.
int Abs(int n)
{
    return n == (-2147483647 - 1) ? 2147483647 : (n < 0 ? -n : n);
}
} // namespace

WyxString::WyxString()
{
    mString_c[0] = '\0';
}

// Delegating to the default constructor gives a terminated empty buffer before Assign runs; a null
// text leaves it empty.
WyxString::WyxString(const char* text) : WyxString()
{
    Assign(text, -1);
}

// Builds a text of that many blanks. A negative count gives an empty text and a large one stops at
// MAX_LENGTH.
WyxString::WyxString(int spaces) : WyxString()
{
    const int n = Clamp(spaces);
    std::memset(mString_c, ' ', static_cast<std::size_t>(n));
    mString_c[n] = '\0';
}

WyxString& WyxString::operator=(const char* text)
{
    Assign(text, -1);
    return *this;
}

// Copies text into the fixed buffer and terminates it. A negative length means "up to the
// terminator"; otherwise exactly that many characters are taken, so the caller must make sure the
// source has them. Both ways cut at MAX_LENGTH, and null empties the text.
void WyxString::Assign(const char* text, int length)
{
    if (text == nullptr) {
        mString_c[0] = '\0';
        return;
    }
    std::size_t n = length < 0 ? strnlen(text, MAX_LENGTH) : static_cast<std::size_t>(Clamp(length));
    // The source may overlap our own buffer.
    std::memmove(mString_c, text, n);
    mString_c[n] = '\0';
}

// Unlike Assign, this does not cut: a text of MAX_LENGTH characters or more, or null, leaves the
// current content unchanged.
WyxString& WyxString::SetString(const char* text)
{
    if (text != nullptr && strnlen(text, MAX_LENGTH) < MAX_LENGTH)
        Assign(text, -1);
    return *this;
}

int WyxString::Length() const
{
    return static_cast<int>(std::strlen(mString_c));
}

// Keeps the first n characters when n is positive and the last -n when it is negative; 0 empties
// the text. A count beyond the length changes nothing.
WyxString& WyxString::Left(int n)
{
    const int length = Length();
    if (n > 0) {
        if (n < length)
            mString_c[n] = '\0';
    } else if (n < 0) {
        // With "HELLO" and n = -2, keep is 2 and the copy starts at index 5 - 2 = 3, giving "LO".
        // The ranges can overlap, which Assign allows.
        const int keep = Abs(n) < length ? Abs(n) : length;
        Assign(mString_c + length - keep, keep);
    } else {
        mString_c[0] = '\0';
    }
    return *this;
}

// Mirror of Left, sharing its code: the sign is flipped, so Right(2) becomes Left(-2) and keeps
// the last two characters. A negative n therefore keeps characters from the front.
WyxString& WyxString::Right(int n)
{
    if (n == 0) {
        mString_c[0] = '\0';
        return *this;
    }
    return Left(-n);
}

// Cuts out a part of the text in place. Positions count from 1, and the sign of the position is
// ignored.
WyxString& WyxString::SubStr(int position, int n)
{
    const int length = Length();
    int pos = Abs(position);
    if (pos == 0)
        pos = 1; // position 0 is read as the first character
    if (n >= 1) {
        // A start beyond the end yields n blanks rather than an empty text, so the caller still
        // gets the width it asked for.
        if (pos > length) {
            *this = WyxString(n);
        } else {
            // "HELLO" with position 2 has 5 - 2 + 1 = 4 characters available; n = 3 copies from
            // index 1 and gives "ELL", while n = 9 is cut to 4 and gives "ELLO".
            const int available = length - pos + 1;
            Assign(mString_c + pos - 1, n < available ? n : available);
        }
    } else if (n == 0) {
        mString_c[0] = '\0';
    } else {
        // A negative n counts backwards and ends at the position: "HELLO" with position 3 and n =
        // -2 copies two characters from index 1, giving "EL".
        const int count = Abs(n);
        if (count >= pos)
            Right(n);
        else
            Assign(mString_c + pos - count, count);
    }
    return *this;
}

// Keeps everything from the 1-based position to the end. Unlike the two-argument form, a start
// beyond the end gives an empty text, and positions below 1 are handed to Right, where 0 also
// empties it.
WyxString& WyxString::SubStr(int position)
{
    const int length = Length();
    if (position > length)
        mString_c[0] = '\0';
    else if (position < 1)
        Right(position);
    else
        Assign(mString_c + position - 1, length - position + 1);
    return *this;
}

// Returns the 1-based position of the first match, which leaves 0 free to mean "not found". A null
// or empty pattern also gives 0.
int WyxString::At(const char* pattern) const
{
    if (pattern == nullptr || pattern[0] == '\0')
        return 0;
    const char* found = std::strstr(mString_c, pattern);
    return found != nullptr ? static_cast<int>(found - mString_c) + 1 : 0;
}

// Finds the last match by repeating the forward search, with the same 1-based result as At.
int WyxString::RAt(const char* pattern) const
{
    if (pattern == nullptr || pattern[0] == '\0')
        return 0;
    const std::size_t p = std::strlen(pattern);
    int last = 0;
    // Stepping one character past each hit, not past the whole pattern, also finds overlapping
    // matches: "AA" in "AAA" gives 2.
    for (const char* at = std::strstr(mString_c, pattern); at != nullptr; at = std::strstr(at + 1, pattern))
        last = static_cast<int>(at - mString_c) + 1;
    (void)p;
    return last;
}

WyxString& WyxString::Upper()
{
    // The cast to unsigned char is required, because toupper is undefined for negative values and
    // char may be signed.
    for (char* c = mString_c; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return *this;
}

WyxString& WyxString::Lower()
{
    for (char* c = mString_c; *c != '\0'; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return *this;
}

// Removes trailing blanks only; tabs and line ends stay.
WyxString& WyxString::Trim()
{
    int length = Length();
    while (length > 0 && mString_c[length - 1] == ' ')
        --length;
    mString_c[length] = '\0';
    return *this;
}

WyxString& WyxString::LTrim()
{
    int start = 0;
    // The terminator is not a blank, so it ends this loop even when the whole text is blanks.
    while (mString_c[start] == ' ')
        ++start;
    Assign(mString_c + start, Length() - start);
    return *this;
}

WyxString& WyxString::AllTrim()
{
    return Trim().LTrim();
}

// Brings the text to n characters by padding with blanks on the right. A shorter n goes through
// Left, so a negative n keeps the last -n characters.
WyxString& WyxString::UnTrim(int n)
{
    const int length = Length();
    if (n < length)
        return Left(n);
    const int target = Clamp(n);
    // The memset overwrites the old terminator, so a new one must follow. When n equals the
    // length, nothing is filled.
    std::memset(mString_c + length, ' ', static_cast<std::size_t>(target - length));
    mString_c[target] = '\0';
    return *this;
}

int WyxString::FromHex() const
{
    return ::FromHex(mString_c);
}

// Appends to a copy; when the text is already MAX_LENGTH long, the character is dropped and the
// copy comes back unchanged.
WyxString WyxString::operator+(char c) const
{
    WyxString result(*this);
    const int length = result.Length();
    if (length < static_cast<int>(MAX_LENGTH)) {
        result.mString_c[length] = c;
        result.mString_c[length + 1] = '\0';
    }
    return result;
}

WyxString WyxString::operator+(const char* text) const
{
    // The left text is kept whole (up to 299 characters), the right one appended.
    WyxString result(*this);
    if (text != nullptr)
        Wyx_Strlcat(result.mString_c, text, MAX_LENGTH + 1);
    return result;
}

// A null argument compares like an empty text here and in the two ordering operators below.
bool WyxString::operator==(const char* t) const
{
    return std::strcmp(mString_c, t != nullptr ? t : "") == 0;
}

bool WyxString::operator<(const char* t) const
{
    return std::strcmp(mString_c, t != nullptr ? t : "") < 0;
}

bool WyxString::operator>(const char* t) const
{
    return std::strcmp(mString_c, t != nullptr ? t : "") > 0;
}

// ---------------------------------------------------------------- free functions

WyxString Upper(const char* text) { return WyxString(text).Upper(); }
// These wrappers work on a WyxString copy, so the caller's text is not modified, null acts as an
// empty text, and input beyond MAX_LENGTH is cut first.
WyxString Lower(const char* text) { return WyxString(text).Lower(); }
WyxString Trim(const char* text) { return WyxString(text).Trim(); }
WyxString LTrim(const char* text) { return WyxString(text).LTrim(); }
WyxString AllTrim(const char* text) { return WyxString(text).AllTrim(); }
WyxString Left(const char* text, int n) { return WyxString(text).Left(n); }
WyxString Right(const char* text, int n) { return WyxString(text).Right(n); }
WyxString SubStr(const char* text, int position, int n) { return WyxString(text).SubStr(position, n); }
WyxString SubStr(const char* text, int position) { return WyxString(text).SubStr(position); }
WyxString UnTrim(const char* text, int n) { return WyxString(text).UnTrim(n); }
// The pattern comes first here, the reverse of the usual text-first order. Matches beyond
// MAX_LENGTH are not found, because the copy is cut there.
int At(const char* pattern, const char* text) { return WyxString(text).At(pattern); }
int RAt(const char* pattern, const char* text) { return WyxString(text).RAt(pattern); }
// Measures the caller's text directly, so the result can exceed MAX_LENGTH.
int Len(const char* text) { return text != nullptr ? static_cast<int>(std::strlen(text)) : 0; }
// Parsing stops at the first character that is not a digit: "12ab" gives 12, and a text without a
// leading number gives 0.
int Val(const char* text) { return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0; }

// Reads hexadecimal after a 0x or 0X prefix and decimal otherwise. Trailing characters are ignored
// in both cases: "0x1Fz" gives 31.
int ValDecOrHex(const WyxString& text)
{
    const char* t = text.c_str();
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        unsigned int value = 0;
        if (std::sscanf(t + 2, "%X", &value) == 1)
            return static_cast<int>(value);
        return 0;
    }
    return Val(t);
}

// Converts bare hex digits, without a prefix. A single other character makes the whole result 0,
// so "0x1F" gives 0 because of its x.
int FromHex(const char* text)
{
    if (text == nullptr)
        return 0;
    unsigned int value = 0;
    unsigned int weight = 1;
    // Works from the last digit up: "1F" adds 15 * 1, then 1 * 16, giving 31. The unsigned
    // arithmetic wraps, so after eight digits the weight is 0 and further ones add nothing;
    // "FFFFFFFF" returns -1.
    for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 0; --i) {
        const char c = text[i];
        unsigned int digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned int>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned int>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned int>(c - 'A' + 10);
        else
            return 0;
        value += digit * weight;
        weight *= 16;
    }
    return static_cast<int>(value);
}

WyxString Space(int n) { return WyxString(n); }

// The width is a minimum and its sign picks the side: 42 with width 5 gives three blanks and "42",
// with width -5 "42" and three blanks. Longer numbers are not cut.
WyxString Str(int value, int width)
{
    char text[WyxString::MAX_LENGTH + 1];
    if (width > static_cast<int>(WyxString::MAX_LENGTH))
        width = static_cast<int>(WyxString::MAX_LENGTH);
    if (width < -static_cast<int>(WyxString::MAX_LENGTH))
        width = -static_cast<int>(WyxString::MAX_LENGTH);
    std::snprintf(text, sizeof(text), "%*d", width, value);
    return WyxString(text);
}

// Reverses byte by byte into a second buffer of the same size; the WyxString copy guarantees that
// the length fits it.
WyxString StrRev(const char* text)
{
    WyxString source(text);
    char reversed[WyxString::MAX_LENGTH + 1];
    const int length = source.Length();
    for (int i = 0; i < length; ++i)
        reversed[i] = source.c_str()[length - 1 - i];
    reversed[length] = '\0';
    return WyxString(reversed);
}

// Returns a text of exactly the requested size, limited to MAX_LENGTH, with the content in the
// middle.
WyxString CenterToSize(const char* text, unsigned int size)
{
    const int wanted = Clamp(static_cast<int>(size > WyxString::MAX_LENGTH ? WyxString::MAX_LENGTH : size));
    // The cut comes before the trim, so leading blanks use up part of the size: three blanks and
    // "AB" with size 4 leave just "A" to centre.
    WyxString cut = SubStr(text, 1, wanted);
    cut.AllTrim();
    const int length = cut.Length();
    if (length >= wanted)
        return cut.Left(wanted);
    const int d = wanted - length;
    // An odd blank goes to the left: "AB" in size 5 has d = 3, so 2 blanks go before it and 1
    // after.
    const int left = (d + 1) / 2;
    return Space(left) + cut + Space(d - left);
}

WyxString operator+(const char* left, const WyxString& right) { return WyxString(left) + right; }
// With the text on the left, the operands are swapped and the comparison mirrored, so left < right
// is answered by right > left.
bool operator==(const char* left, const WyxString& right) { return right == left; }
bool operator!=(const char* left, const WyxString& right) { return right != left; }
bool operator<(const char* left, const WyxString& right) { return right > left; }
bool operator>(const char* left, const WyxString& right) { return right < left; }
bool operator<=(const char* left, const WyxString& right) { return right >= left; }
bool operator>=(const char* left, const WyxString& right) { return right <= left; }

// ---------------------------------------------------------------- helpers

int Wyx_Snprintf(char* buffer, unsigned int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int rc = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return rc;
}

int Wyx_Sprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int rc = std::vsnprintf(buffer, 8192, format, args);
    va_end(args);
    return rc;
}

// Copies at most size - 1 characters and terminates. The result is the full source length, so a
// value of size or more tells the caller the copy was cut: "HELLO" with size 4 stores "HEL" and
// returns 5. Size 0 writes nothing.
unsigned int Wyx_Strlcpy(char* destination, const char* source, unsigned int size)
{
    const std::size_t length = std::strlen(source);
    if (size != 0) {
        const std::size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(destination, source, n);
        destination[n] = '\0';
    }
    return static_cast<unsigned int>(length);
}

// Here size is that of the whole destination buffer, not the free space. The result is the length
// the joined text would need: "AB" plus "CDEF" with size 5 stores "ABCD" and returns 6.
unsigned int Wyx_Strlcat(char* destination, const char* source, unsigned int size)
{
    const std::size_t used = strnlen(destination, size);
    const std::size_t length = std::strlen(source);
    // No terminator was found within size, so there is nowhere to append and the destination stays
    // untouched.
    if (used == size)
        return static_cast<unsigned int>(size + length);
    const std::size_t room = size - used - 1;
    const std::size_t n = length < room ? length : room;
    std::memcpy(destination + used, source, n);
    destination[used + n] = '\0';
    return static_cast<unsigned int>(used + length);
}

// The size includes the terminator, which is written even when the source is cut. Null pointers or
// a size below 1 leave the destination as it was.
char* Wyx_StrNCpy(char* destination, const char* source, int size)
{
    if (destination == nullptr || source == nullptr || size <= 0)
        return destination;
    const std::size_t n = strnlen(source, static_cast<std::size_t>(size - 1));
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}

// Strict parser: one invalid character, including a leading blank or plus sign, gives -1, which
// callers cannot tell from a real "-1". An empty text gives 0.
int Wyx_Atoi(const char* text)
{
    if (text == nullptr)
        return -1;
    if (text[0] == '\0')
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned int value = 0;
        const char* c = text + 2;
        if (*c == '\0')
            return -1;
        for (; *c != '\0'; ++c) {
            if (!std::isxdigit(static_cast<unsigned char>(*c)))
                return -1;
            // Each digit shifts the value up by one hex place: "0x1F" goes from 1 to 1 * 16 + 15 =
            // 31.
            value = value * 16 + static_cast<unsigned int>(
                                     std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0'
                                                                                   : std::tolower(*c) - 'a' + 10);
        }
        return static_cast<int>(value);
    }
    const bool negative = text[0] == '-';
    const char* c = negative ? text + 1 : text;
    if (*c == '\0')
        return -1;
    unsigned int value = 0;
    for (; *c != '\0'; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return -1;
        value = value * 10 + static_cast<unsigned int>(*c - '0');
    }
    return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

char* Wyx_Itoa(int value, char* buffer, int base)
{
    if (buffer == nullptr)
        return nullptr;
    // Twelve bytes hold the longest decimal, "-2147483648", plus its terminator, so callers should
    // supply that much. Bases other than 16 print decimal, and negative values in hex show their
    // two's complement form.
    std::snprintf(buffer, 12, base == 16 ? "%X" : "%d", value);
    return buffer;
}

char* Wyx_Upper(char* text)
{
    for (char* c = text; c != nullptr && *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

char* Wyx_Lower(char* text)
{
    for (char* c = text; c != nullptr && *c != '\0'; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

namespace {
// Decides which characters stop trimming. Blanks, control codes and bytes from 0x80 up lie outside
// the range and are trimmed at the ends.
bool IsKept(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x21 && u <= 0x7F;
}
} // namespace

char* Wyx_TrimStart(char* text)
{
    if (text == nullptr)
        return nullptr;
    std::size_t start = 0;
    while (text[start] != '\0' && !IsKept(text[start]))
        ++start;
    // The ranges overlap, hence memmove; the extra 1 carries the terminator along, so a text with
    // nothing to keep becomes empty.
    std::memmove(text, text + start, std::strlen(text + start) + 1);
    return text;
}

char* Wyx_TrimEnd(char* text)
{
    if (text == nullptr)
        return nullptr;
    std::size_t length = std::strlen(text);
    while (length > 0 && !IsKept(text[length - 1]))
        --length;
    text[length] = '\0';
    return text;
}

char* Wyx_TrimLine(char* text)
{
    // The end is trimmed first, so less has to be moved at the start. Null passes through both
    // calls.
    return Wyx_TrimStart(Wyx_TrimEnd(text));
}

// Splits in place at dots. On entry count holds the capacity of parts, on return the number
// filled. Empty parts are kept, and the parts point into text, so it must outlive them.
int Wyx_SplitString(char* text, unsigned int* count, char** parts)
{
    if (text == nullptr || count == nullptr || parts == nullptr || *count == 0)
        return -1;
    unsigned int n = 0;
    parts[n++] = text;
    // When the array is full, the remainder stays unsplit in the last part: "a.b.c" with capacity
    // 2 gives "a" and "b.c".
    for (char* c = text; *c != '\0' && n < *count; ++c) {
        if (*c == '.') {
            *c = '\0';
            parts[n++] = c + 1;
        }
    }
    *count = n;
    return 0;
}

// Splits in place and returns the number of parts. Runs of separators count as one, so no empty
// parts arise: ",a,,b," split at commas gives "a" and "b". Text beyond maxParts parts is left out,
// not joined to the last one.
int Wyx_SplitStringByChar(char* text, char separator, int maxParts, char** parts)
{
    if (text == nullptr || parts == nullptr || maxParts < 1)
        return -1;
    // A zero separator would match the terminator and carry the skipping loop past the end, so the
    // text is returned as a single part.
    if (separator == '\0') {
        parts[0] = text;
        return 1;
    }
    int n = 0;
    char* c = text;
    while (*c != '\0' && n < maxParts) {
        while (*c == separator)
            ++c;
        if (*c == '\0')
            break;
        parts[n++] = c;
        while (*c != '\0' && *c != separator)
            ++c;
        if (*c == separator)
            *c++ = '\0';
    }
    return n;
}

namespace {
// Folds ASCII letters only, which keeps the comparisons below independent of the locale.
int Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
} // namespace

int Wyx_StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int d = Fold(static_cast<unsigned char>(*a)) - Fold(static_cast<unsigned char>(*b));
        // Equal characters with a at its terminator mean that both texts ended, so the result is
        // 0. Neither pointer may be null.
        if (d != 0 || *a == '\0')
            return d;
    }
}

int Wyx_StrNICmp(const char* a, const char* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0 || a[i] == '\0')
            return d;
    }
    return 0;
}

// Returns a pointer into text at the first match regardless of case. An empty pattern matches at
// the start.
const char* Wyx_StrIStr(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    if (pattern[0] == '\0')
        return text;
    const std::size_t n = std::strlen(pattern);
    for (const char* t = text; *t != '\0'; ++t) {
        std::size_t i = 0;
        while (i < n && t[i] != '\0' &&
               std::tolower(static_cast<unsigned char>(t[i])) == std::tolower(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (i == n)
            return t;
    }
    return nullptr;
}
