#pragma once

#include <iosfwd>
#include <string>

#include "Core/System/Collections/Generic/IEnumerable.hpp"
#include "Core/System/FmtPtr.hpp"
#include "Core/System/ICloneable.hpp"
#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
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
    void CopyTo(int sourceIndex, Array<char32, 1>& destination, int destinationIndex, int count) const;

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

} // namespace Jvx::System

// Writes the UTF-8 bytes of the text up to its first NUL byte.
std::ostream& operator<<(std::ostream& stream, Jvx::System::String const& value);

namespace Jvx::System {
// Found by argument-dependent lookup too.
using ::operator<<;
} // namespace Jvx::System
