#pragma once

#include <iosfwd>
#include <string>

#include "Core/System/Collections/Generic/IEnumerable.hpp"
#include "Core/System/FmtPtr.hpp"
#include "Core/System/ICloneable.hpp"
#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/StringSplitOptions.hpp"
#include "Core/System/ValueType.hpp"
#include "Core/System/char32.hpp"
#include "Core/System/ustring.hpp"

namespace Jvx {
template <class T>
class Ref;
} // namespace Jvx

namespace Jvx::System {

class DateTime;
template <class T, int Rank>
class Array;
class IFormatProvider;

// Immutable Unicode text held as UTF-8 with its code-point count. Every index,
// count and length counts code points.
class String : public ValueType,
               public ICloneable,
               public IComparable,
               public IConvertible,
               public Collections::Generic::IEnumerable<char32> {
public:
    String() = default;
    String(char const* value);
    String(signed char const* value);
    String(std::string const& value);
    String(char32 const* value);
    String(char const* value, int length);
    String(char const* value, int startIndex, int length);
    String(char32 const* value, int length);
    String(char32 const* value, int valueLength, int startIndex, int length);
    String(char32 c, int count);
    String(String const& a, String const& b);
    String(String const& other);
    String(String&& other) noexcept;
    ~String() override;

    String& operator=(String const& other);
    String& operator=(String&& other) noexcept;
    String& operator=(char const* value);

    // ---- Object / ValueType
    bool Equals(Object const& value) const override;
    String ToString() const override;
    bool Equals(ValueType const& value) const override;

    virtual bool Contains(String const& value) const;
    Up<Collections::Generic::IEnumerator<char32>> GetEnumerator() const override;
    virtual Up<Collections::Generic::IEnumerator<char32>> GetReverseEnumerator() const;
    int GetHashCode() const override;
    String* Clone() const override;
    int CompareTo(IComparable const& value) const override;
    String ToString(IFormatProvider const& provider) const override;

    // ---- IConvertible: each conversion is the Parse of the value type of
    // that name applied to the text.
    int GetTypeCode() const override { return TypeCodeString; }
    bool ToBoolean(IFormatProvider const& provider) const override;
    unsigned char ToByte(IFormatProvider const& provider) const override;
    char32 ToChar(IFormatProvider const& provider) const override;
    DateTime ToDateTime(IFormatProvider const& provider) const override;
    double ToDouble(IFormatProvider const& provider) const override;
    short ToInt16(IFormatProvider const& provider) const override;
    int ToInt32(IFormatProvider const& provider) const override;
    long long ToInt64(IFormatProvider const& provider) const override;
    unsigned short ToUInt16(IFormatProvider const& provider) const override;
    unsigned int ToUInt32(IFormatProvider const& provider) const override;
    unsigned long long ToUInt64(IFormatProvider const& provider) const override;
    signed char ToSByte(IFormatProvider const& provider) const override;
    float ToSingle(IFormatProvider const& provider) const override;

    // ---- composite formatting: "{index[,alignment][:format]}", "{{", "}}"
    // and the code-point escape "{Uhex}". Arguments are written through
    // IFormattable::ToString(format, provider) when they implement it, else
    // through ToString(). Alignments beyond 1000000: FormatException.
    static String Format(IFormatProvider const& provider, String const& format, __fmt_ptr__ const* args, int count);
    static String Format(IFormatProvider const& provider, String const& format, Ref<Object> const* args, int count);
    static String Format(IFormatProvider const& provider, String const& format, Array<Ref<Object>, 1> const& args);
    static String Format(String const& format, Array<Ref<Object>, 1> const& args);
    static String Format(String const& format);
    // Boxes each argument (Boxer::BoxingNew) and formats with a default provider.
    template <class... Args>
    static String Format(String const& format, Args const&... args)
    {
        __fmt_ptr__ holders[] = {::Jvx::Boxer::BoxingNew(args)...};
        return FormatHolders(format, holders, static_cast<int>(sizeof...(Args)));
    }
    // The holder form with a default provider.
    static String FormatHolders(String const& format, __fmt_ptr__ const* args, int count);

    // ---- size and access
    int Length() const noexcept { return static_cast<int>(text_.length()); }
    bool IsEmpty() const noexcept { return text_.length() == 0; }
    static bool IsNullOrEmpty(String const& value);
    char32 operator[](int index) const;

    // The UTF-8 store; its c_str() gives the NUL-terminated bytes in place.
    std::ustring const& Text() const noexcept { return text_; }
    char const* c_str() const noexcept { return text_.c_str(); }

    // ---- equality, ordering
    bool Equals(String const& value) const;
    bool Equals(String const& value, bool ignoreCase) const;
    static bool Equals(String const& a, String const& b);
    static bool Equals(String const& a, String const& b, bool ignoreCase);
    int CompareTo(String const& value) const;
    bool operator==(String const& other) const { return Equals(other); }
    bool operator!=(String const& other) const { return !Equals(other); }
    bool operator<(String const& other) const { return CompareTo(other) < 0; }
    bool operator>(String const& other) const { return CompareTo(other) > 0; }
    bool operator<=(String const& other) const { return CompareTo(other) <= 0; }
    bool operator>=(String const& other) const { return CompareTo(other) >= 0; }
    static int Compare(String const& a, String const& b);
    static int Compare(String const& a, String const& b, bool ignoreCase);
    static int Compare(String const& a, int indexA, String const& b, int indexB, int length);
    static int Compare(String const& a, int indexA, String const& b, int indexB, int length, bool ignoreCase);

    static String Copy(String const& value);

    // ---- C text and code-point arrays
    // One byte per code point in code page 437 ('?' where it has none), then 0.
    Up<char[]> ToCCharArray() const;
    Up<char[]> ToCCharArray(int codePage) const;
    // Writes at most bufferSize - 1 bytes and a 0; returns the bytes written.
    int ToCCharArray(char* buffer, int bufferSize, int codePage) const;
    Up<char32[]> ToCharArray(int& length) const;
    Up<char32[]> ToCharArray(int& length, int startIndex, int count) const;
    // Writes Length() code points; capacity below Length(): ArgumentException.
    void ToCharArray(char32* buffer, int capacity) const;
    // Copies count code points from sourceIndex on (fewer at the end of the
    // text); every argument is checked before anything is written.
    void CopyTo(int sourceIndex, Array<char32, 1>& destination, int destinationIndex, int count) const;

    // ---- searching; -1 when nothing is found
    int IndexOf(char32 value) const;
    int IndexOf(char32 value, int startIndex) const;
    int IndexOf(char32 value, int startIndex, int count) const;
    int LastIndexOf(char32 value) const;
    int LastIndexOf(char32 value, int startIndex) const;
    // The last match in the window startIndex .. startIndex + count - 1.
    int LastIndexOf(char32 value, int startIndex, int count) const;
    int IndexOfAny(char32 const* anyOf, int anyOfCount) const;
    int IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex) const;
    int IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex, int count) const;
    int IndexOfAny(Array<char32, 1> const& anyOf) const;
    int IndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const;
    int IndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const;
    int LastIndexOfAny(Array<char32, 1> const& anyOf) const;
    int LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const;
    int LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const;
    int IndexOf(String const& value) const;
    // A start of -1 searches the whole text.
    int IndexOf(String const& value, int startIndex) const;
    // The occurrence begins inside the window and may run past its end.
    int IndexOf(String const& value, int startIndex, int count) const;
    int LastIndexOf(String const& value) const;
    int LastIndexOf(String const& value, int startIndex) const;
    // The last occurrence lying wholly inside the window.
    int LastIndexOf(String const& value, int startIndex, int count) const;
    bool StartsWith(String const& value) const;
    bool StartsWith(String const& value, bool ignoreCase) const;
    bool EndsWith(String const& value) const;
    bool EndsWith(String const& value, bool ignoreCase) const;
    bool StartsWith(char32 value) const;
    // Ignoring case compares the C library's lower-case forms (A..Z only).
    bool StartsWith(char32 value, bool ignoreCase) const;
    bool EndsWith(char32 value) const;
    bool EndsWith(char32 value, bool ignoreCase) const;

    // ---- edited copies. Substring, ToLower, ToUpper, TrimStart and TrimEnd
    // end their result at the first code point 0.
    // length -1, or one past the end, takes the rest.
    String Substring(int startIndex, int length) const;
    String Substring(int startIndex) const;
    // Code points 0 are dropped from both texts.
    String Insert(int startIndex, String const& value) const;
    String Remove(int startIndex, int count) const;
    String Remove(int startIndex) const;
    String Replace(char32 oldValue, char32 newValue) const;
    // Left to right, without overlaps; inserted text is not searched again.
    // An empty oldValue: ArgumentException (unless the text is empty).
    String Replace(String const& oldValue, String const& newValue) const;
    String ToLower() const;
    String ToUpper() const;
    String TrimStart(char32 trimChar) const;
    String TrimStart(Array<char32, 1> const& trimChars) const;
    String TrimEnd(char32 trimChar) const;
    String TrimEnd(Array<char32, 1> const& trimChars) const;
    String PadLeft(int totalWidth, char32 paddingChar) const;
    String PadLeft(int totalWidth) const;
    String PadRight(int totalWidth, char32 paddingChar) const;
    String PadRight(int totalWidth) const;

    // ---- splitting and joining
    // The segments between separators; count limits the segments (the last keeps
    // the rest of the text, separators included).
    Up<Array<String, 1>> Split(Array<char32, 1> const& separator, int count, StringSplitOptions const& options) const;
    Up<Array<String, 1>> Split(char32 separator) const;
    Up<Array<String, 1>> Split(char32 separator, StringSplitOptions const& options) const;
    Up<Array<String, 1>> Split(Array<char32, 1> const& separator) const;
    Up<Array<String, 1>> Split(Array<char32, 1> const& separator, int count) const;
    Up<Array<String, 1>> Split(Array<char32, 1> const& separator, StringSplitOptions const& options) const;
    static String Join(String const& separator, Array<String, 1> const& value, int startIndex, int count);
    static String Join(String const& separator, Array<String, 1> const& value);
    static String Join(String const& separator, String const* value, int valueLength, int startIndex, int count);
    static String Join(String const& separator, String const* value, int valueLength);

    // ---- concatenation
    static String Concat(Object const& a);
    static String Concat(Object const& a, Object const& b);
    static String Concat(Object const& a, Object const& b, Object const& c);
    static String Concat(Object const& a, Object const& b, Object const& c, Object const& d);
    static String Concat(String const& a, String const& b);
    static String Concat(String const& a, String const& b, String const& c);
    static String Concat(String const& a, String const& b, String const& c, String const& d);
    static String Concat(Collections::Generic::IEnumerable<String> const& values);
    // The text followed by value.ToString().
    String operator+(Object const& value) const;

    String& operator+=(String const& value);
    String& operator+=(char32 const& value);
    String& operator+=(char32_t value) { return *this += char32(static_cast<unsigned>(value)); }
    // Widened with its sign: 0..127 append that code point; 0x80..0xFF are no
    // code point and append nothing.
    String& operator+=(char value);
    String& operator+=(Object const& value);
    String& operator+=(char const* value);

    // Walks the code points from first to last.
    class Enumerator : public Object, public Collections::Generic::IEnumerator<char32> {
    public:
        explicit Enumerator(String const& s);
        Enumerator(Enumerator const& other) = default;
        Enumerator& operator=(Enumerator const& other) = default;
        bool Equals(Object const& other) const override;
        void Reset() override;
        bool MoveNext() override;
        char32 const& Current() const override;
        bool IsFinished() const;

    private:
        std::ustring const* text_;
        std::ustring::const_iterator position_;
        bool beforeFirst_ = true;
        mutable char32 current_;
    };

    // Walks the code points from last to first.
    class ReverseEnumerator : public Object, public Collections::Generic::IEnumerator<char32> {
    public:
        explicit ReverseEnumerator(String const& s);
        ReverseEnumerator(ReverseEnumerator const& other) = default;
        ReverseEnumerator& operator=(ReverseEnumerator const& other) = default;
        bool Equals(Object const& other) const override;
        void Reset() override;
        bool MoveNext() override;
        char32 const& Current() const override;
        bool IsFinished() const;

    private:
        std::ustring const* text_;
        std::ustring::const_reverse_iterator position_;
        bool beforeFirst_ = true;
        mutable char32 current_;
    };

private:
    void _ctor(char32 const* value, int valueLength, int startIndex, int length);

    std::ustring text_;
};

// The text of s followed by the text of the number (as its value type writes
// itself: decimal for integers, Single or Double ToString() for floating
// values), or the code point.
String operator+(String const& s, unsigned char value);
String operator+(String const& s, signed char value);
String operator+(String const& s, short value);
String operator+(String const& s, unsigned short value);
String operator+(String const& s, int value);
String operator+(String const& s, unsigned int value);
String operator+(String const& s, long value);
String operator+(String const& s, unsigned long value);
String operator+(String const& s, long long value);
String operator+(String const& s, unsigned long long value);
String operator+(String const& s, float value);
String operator+(String const& s, double value);
String operator+(String const& s, char32 value);
String operator+(String const& s, char32_t value);
String operator+(String const& s, char value);

} // namespace Jvx::System

// Writes the UTF-8 bytes of the text up to its first NUL byte.
std::ostream& operator<<(std::ostream& stream, Jvx::System::String const& value);

namespace Jvx::System {
// Found by argument-dependent lookup too.
using ::operator<<;
} // namespace Jvx::System
