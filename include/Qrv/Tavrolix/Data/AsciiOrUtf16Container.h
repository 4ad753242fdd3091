#pragma once
// Fixed-capacity text of N bytes, either 8-bit text or UTF-16 code units,
// followed by two zero bytes that end it in either encoding.
#include <cstdint>
#include <cstring>

namespace Qrv::Tavrolix::Data {

#pragma pack(push, 1)
template <unsigned int N>
struct AsciiOrUtf16Container {
    static constexpr unsigned int Capacity = N;

    AsciiOrUtf16Container() noexcept : isUtf16(0)
    {
        std::memset(text, ' ', N);
        text[N] = 0;
        text[N + 1] = 0;
    }

    // 8-bit text: the characters up to the first NUL, at most N, then zero bytes.
    void SetAscii(const char* value) noexcept
    {
        std::memset(text, 0, sizeof text);
        if (value != nullptr)
            std::memcpy(text, value, strnlen(value, N));
        isUtf16 = 0;
    }
    // UTF-16 code units as they are, N bytes.
    void SetUtf16(const unsigned char* bytes) noexcept
    {
        std::memcpy(text, bytes, N);
        text[N] = 0;
        text[N + 1] = 0;
        isUtf16 = 1;
    }
    bool IsUtf16() const noexcept { return isUtf16 != 0; }
    const unsigned char* Bytes() const noexcept { return text; }

    friend bool operator==(const AsciiOrUtf16Container& a, const AsciiOrUtf16Container& b) noexcept
    {
        return a.isUtf16 == b.isUtf16 && std::memcmp(a.text, b.text, sizeof a.text) == 0;
    }
    friend bool operator!=(const AsciiOrUtf16Container& a, const AsciiOrUtf16Container& b) noexcept
    {
        return !(a == b);
    }

    std::uint8_t isUtf16;
    unsigned char text[N + 2];
};
#pragma pack(pop)
static_assert(sizeof(AsciiOrUtf16Container<24>) == 27);

} // namespace Qrv::Tavrolix::Data
