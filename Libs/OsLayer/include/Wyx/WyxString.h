/*
 * Offers the same text operations in two forms. WyxString keeps its characters inside the object,
 * and its editing methods return a reference so that calls can be chained. The free functions of
 * the same names take plain text and return a new WyxString. The Wyx_ functions work on buffers
 * that the caller owns.
 */
#pragma once
// Text services of the Wyx layer: a fixed-buffer string with 1-based BASIC-style
// operations, and bounded formatting, copying, comparison, trimming and splitting.
#include <cstdint>

class WyxString {
public:
    // Leaves one byte of the 300-byte buffer for the terminating null.
    static constexpr unsigned int MAX_LENGTH = 299;

    WyxString();
    WyxString(const char* text);
    WyxString(const WyxString& other) = default;
    // Explicit, so that a number does not silently turn into a string of blanks where a WyxString
    // is expected.
    explicit WyxString(int spaces);
    WyxString& operator=(const WyxString& other) = default;
    WyxString& operator=(const char* text);

    // Copies a text shorter than 299 characters; leaves the string otherwise.
    WyxString& SetString(const char* text);
    // Use this when passing the string to Wyx_Snprintf or another variadic function: the implicit
    // conversion below is not applied to variadic arguments.
    const char* c_str() const { return mString_c; }
    // The pointer leads into the object's own buffer and dies with it. A temporary such as the
    // result of Left(text, 3) lasts only to the end of the full expression, so do not keep the
    // pointer.
    operator const char*() const { return mString_c; }
    int Length() const;
    unsigned int GetMaxLength() const { return mMaxLength_U32; }

    WyxString& Left(int n);
    WyxString& Right(int n);
    WyxString& SubStr(int position, int n);
    WyxString& SubStr(int position);
    int At(const char* pattern) const;
    int At(const WyxString& pattern) const { return At(pattern.mString_c); }
    int RAt(const char* pattern) const;
    int RAt(const WyxString& pattern) const { return RAt(pattern.mString_c); }
    WyxString& Upper();
    WyxString& Lower();
    WyxString& Trim();
    WyxString& LTrim();
    WyxString& AllTrim();
    WyxString& UnTrim(int n);
    int FromHex() const;

    WyxString operator+(char c) const;
    WyxString operator+(const char* text) const;
    WyxString operator+(const WyxString& text) const { return *this + text.mString_c; }

    bool operator==(const char* t) const;
    // Derived from ==, as <= is from > and >= is from <. The overloads taking a WyxString forward
    // to these, so the ordering rules live in three functions.
    bool operator!=(const char* t) const { return !(*this == t); }
    bool operator<(const char* t) const;
    bool operator>(const char* t) const;
    bool operator<=(const char* t) const { return !(*this > t); }
    bool operator>=(const char* t) const { return !(*this < t); }
    bool operator==(const WyxString& t) const { return *this == t.mString_c; }
    bool operator!=(const WyxString& t) const { return !(*this == t.mString_c); }
    bool operator<(const WyxString& t) const { return *this < t.mString_c; }
    bool operator>(const WyxString& t) const { return *this > t.mString_c; }
    bool operator<=(const WyxString& t) const { return *this <= t.mString_c; }
    bool operator>=(const WyxString& t) const { return *this >= t.mString_c; }

private:
    void Assign(const char* text, int length);
    char mString_c[MAX_LENGTH + 1];
    std::uint32_t mMaxLength_U32 = MAX_LENGTH;
};

WyxString Upper(const char* text);
WyxString Lower(const char* text);
WyxString Trim(const char* text);
WyxString LTrim(const char* text);
WyxString AllTrim(const char* text);
WyxString Left(const char* text, int n);
WyxString Right(const char* text, int n);
WyxString SubStr(const char* text, int position, int n);
WyxString SubStr(const char* text, int position);
WyxString UnTrim(const char* text, int n);
// The pattern comes first and the searched text second. Both have the same type, so the compiler
// cannot catch a swap.
int At(const char* pattern, const char* text);
int RAt(const char* pattern, const char* text);
int Len(const char* text);
int Val(const char* text);
// Plain text passed here is first converted to a WyxString, so the fixed buffer limits its length.
int ValDecOrHex(const WyxString& text);
int FromHex(const char* text);
WyxString Space(int n);
WyxString Str(int value, int width);
WyxString StrRev(const char* text);
WyxString CenterToSize(const char* text, unsigned int size);
WyxString operator+(const char* left, const WyxString& right);
// Handles plain text on the left, which a member operator cannot. Without such overloads the
// conversion to const char* could let the built-in operators compare addresses instead of
// characters.
bool operator==(const char* left, const WyxString& right);
bool operator!=(const char* left, const WyxString& right);
bool operator<(const char* left, const WyxString& right);
bool operator>(const char* left, const WyxString& right);
bool operator<=(const char* left, const WyxString& right);
bool operator>=(const char* left, const WyxString& right);

// The attribute makes the compiler check the arguments from the fourth on against the format in
// the third.
int Wyx_Snprintf(char* buffer, unsigned int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The buffer must hold 8192 bytes.
int Wyx_Sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
unsigned int Wyx_Strlcpy(char* destination, const char* source, unsigned int size);
unsigned int Wyx_Strlcat(char* destination, const char* source, unsigned int size);
char* Wyx_StrNCpy(char* destination, const char* source, int size);
int Wyx_Atoi(const char* text);
char* Wyx_Itoa(int value, char* buffer, int base);
// Takes a writable buffer, like the other functions here with a char* text, so a string literal
// must be copied first.
char* Wyx_Upper(char* text);
char* Wyx_Lower(char* text);
char* Wyx_TrimStart(char* text);
char* Wyx_TrimEnd(char* text);
char* Wyx_TrimLine(char* text);
int Wyx_SplitString(char* text, unsigned int* count, char** parts);
int Wyx_SplitStringByChar(char* text, char separator, int maxParts, char** parts);
int Wyx_StrICmp(const char* a, const char* b);
int Wyx_StrNICmp(const char* a, const char* b, unsigned int n);
const char* Wyx_StrIStr(const char* text, const char* pattern);
