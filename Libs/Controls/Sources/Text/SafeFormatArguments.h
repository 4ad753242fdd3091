#pragma once
// Typed argument list of the positional formatter (CString::SafeFormat):
// each argument is kept by value with a code for its type, so a placeholder
// can never read an argument as another type.
#include <Qrv/Tavrolix/Data/Unicode/CodePoint.h>

#include <cstdint>
#include <string>

namespace Qrv::Tavrolix {

class SafeFormatArguments {
public:
    enum TypeCode : std::uint32_t {
        SignedChar = 0,
        UnsignedChar = 1,
        Short = 2,
        UnsignedShort = 3,
        Int = 4,
        UnsignedInt = 5,
        LongLong = 6,
        UnsignedLongLong = 7,
        Float = 8,
        Double = 9,
        Text = 10,
        Bool = 11,
        CodePoint = 12,
    };

    static constexpr int MaxArguments = 30;

    struct Entry {
        union {
            std::int64_t s;
            std::uint64_t u;
            float f;
            double d;
            const char* text;
        } value;
        std::uint32_t type;
    };

    SafeFormatArguments() = default;

    template <class... A>
    explicit SafeFormatArguments(const A&... args)
    {
        static_assert(sizeof...(A) <= MaxArguments, "at most 30 arguments");
        (Add(args), ...);
    }

    // Arguments beyond the thirtieth are dropped.
    void Add(char v) { Push(SignedChar).value.s = static_cast<signed char>(v); }
    void Add(signed char v) { Push(SignedChar).value.s = v; }
    void Add(unsigned char v) { Push(UnsignedChar).value.u = v; }
    void Add(short v) { Push(Short).value.s = v; }
    void Add(unsigned short v) { Push(UnsignedShort).value.u = v; }
    void Add(int v) { Push(Int).value.s = v; }
    void Add(unsigned int v) { Push(UnsignedInt).value.u = v; }
    // long is taken as 64 bits whatever its size on the platform.
    void Add(long v) { Push(LongLong).value.s = v; }
    void Add(unsigned long v) { Push(UnsignedLongLong).value.u = v; }
    void Add(long long v) { Push(LongLong).value.s = v; }
    void Add(unsigned long long v) { Push(UnsignedLongLong).value.u = v; }
    void Add(float v) { Push(Float).value.f = v; }
    void Add(double v) { Push(Double).value.d = v; }
    void Add(const char* v) { Push(Text).value.text = v; }
    // The string must outlive the list (it does for the formatting templates).
    void Add(const std::string& v) { Push(Text).value.text = v.c_str(); }
    void Add(bool v) { Push(Bool).value.u = v ? 1 : 0; }
    void Add(Unicode::CodePoint v) { Push(CodePoint).value.s = static_cast<std::int32_t>(v); }

    std::uint32_t Count() const { return count; }
    const Entry& operator[](std::uint32_t i) const { return entries[i]; }

private:
    Entry& Push(std::uint32_t type)
    {
        if (count >= MaxArguments) {
            return spare;
        }
        Entry& e = entries[count++];
        e.value.u = 0;
        e.type = type;
        return e;
    }

    std::uint32_t count = 0;
    Entry entries[MaxArguments];
    Entry spare{};
};

} // namespace Qrv::Tavrolix
