/*
 * Text is kept in an inline buffer with an explicit length, so it may contain NUL characters
 * itself. Constructors and assignments go through assign, which refuses text that is too long,
 * whereas append and its relatives shorten it instead. Both keep m_length at or below N and write
 * the NUL after the last character, and the readers depend on that.
 */
#pragma once
// Fixed-capacity text held in place: N + 1 characters (always NUL-terminated)
// followed by a 32-bit length. Nothing is allocated.
#include <compare>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace QRV::Generic {

template <std::uint32_t N>
class stack_string {
public:
    static constexpr std::uint32_t Capacity = N;

    stack_string() noexcept : m_data{}, m_length(0) {}
    // A null pointer gives an empty string; the delegated constructor has already set the buffer
    // and length.
    stack_string(const char* text) : stack_string() { if (text) assign(text, std::strlen(text)); }
    stack_string(const char* text, std::size_t length) : stack_string() { assign(text, length); }
    stack_string(const std::string& text) : stack_string() { assign(text.data(), text.size()); }
    stack_string(std::string_view text) : stack_string() { assign(text.data(), text.size()); }
    // From a string of another capacity: throws when its text is longer than N.
    template <std::uint32_t M>
        requires(M != N)
    explicit stack_string(const stack_string<M>& other) : stack_string() { assign(other.data(), other.size()); }

    // Null is passed on with length 0, which assign accepts without touching the pointer, so the
    // string becomes empty.
    stack_string& operator=(const char* text) { return assign(text, text ? std::strlen(text) : 0); }
    stack_string& operator=(const std::string& text) { return assign(text.data(), text.size()); }
    stack_string& operator=(std::string_view text) { return assign(text.data(), text.size()); }

    // Replaces the content; a text longer than N throws and leaves the string unchanged.
    stack_string& assign(const char* text, std::size_t length)
    {
        // Checked before any write, which is what leaves the old content intact on a throw.
        if (length > N)
            throw std::length_error("stack_string<N> : size is greater than array");
        // memmove rather than memcpy, because the text may be part of this same buffer. The length
        // test keeps a null pointer away from it.
        if (length)
            std::memmove(m_data, text, length);
        m_length = static_cast<std::uint32_t>(length);
        m_data[m_length] = '\0';
        return *this;
    }

    // Appends as much of the text as fits; the rest is cut.
    stack_string& append(const char* text, std::size_t length) noexcept
    {
        // Cannot wrap below zero, since m_length never exceeds N. With N = 8 and 6 characters
        // present, room is 2, so appending 5 characters stores the first 2 and returns normally.
        const std::size_t room = N - m_length;
        const std::size_t n = length < room ? length : room;
        if (n)
            std::memmove(m_data + m_length, text, n);
        m_length += static_cast<std::uint32_t>(n);
        m_data[m_length] = '\0';
        return *this;
    }
    stack_string& append(std::string_view text) noexcept { return append(text.data(), text.size()); }
    stack_string& operator+=(std::string_view text) noexcept { return append(text); }
    // On a full string the character is dropped without an error; compare size() before and after
    // if that matters.
    stack_string& push_back(char c) noexcept { return append(&c, 1); }

    // Index `length` reads the terminating NUL; beyond it throws.
    const char& operator[](std::size_t index) const { return at(index); }
    const char& at(std::size_t index) const
    {
        if (index > m_length)
            throw std::out_of_range("stack_string<N> : _Idx is out of range");
        return m_data[index];
    }

    // Only the first byte is reset. Older characters stay behind the NUL, so whatever reads the
    // buffer must stop at m_length.
    void clear() noexcept { m_length = 0; m_data[0] = '\0'; }
    std::uint32_t size() const noexcept { return m_length; }
    std::uint32_t length() const noexcept { return m_length; }
    bool empty() const noexcept { return m_length == 0; }
    static constexpr std::uint32_t capacity() noexcept { return N; }
    const char* c_str() const noexcept { return m_data; }
    const char* data() const noexcept { return m_data; }
    const char* begin() const noexcept { return m_data; }
    const char* end() const noexcept { return m_data + m_length; }
    std::string_view view() const noexcept { return {m_data, m_length}; }
    std::string str() const { return std::string(m_data, m_length); }
    explicit operator std::string() const { return str(); }

    friend bool operator==(const stack_string& a, const stack_string& b) noexcept
    {
        // Equal lengths are tested first, then exactly that many bytes, so embedded NULs count and
        // leftovers beyond the length do not.
        return a.m_length == b.m_length && std::memcmp(a.m_data, b.m_data, a.m_length) == 0;
    }
    // Characters compare as signed 8-bit values; a proper prefix orders first.
    friend std::strong_ordering operator<=>(const stack_string& a, const stack_string& b) noexcept
    {
        const std::uint32_t n = a.m_length < b.m_length ? a.m_length : b.m_length;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Bytes from 0x80 up become negative: 0xE9 is -23 and sorts before 'A' (65). Sorted
            // containers keyed by this type depend on this order.
            const auto ca = static_cast<signed char>(a.m_data[i]);
            const auto cb = static_cast<signed char>(b.m_data[i]);
            if (ca != cb)
                return ca < cb ? std::strong_ordering::less : std::strong_ordering::greater;
        }
        // The shared part is equal here, so length decides: "ab" (2) comes before "abc" (3).
        return a.m_length <=> b.m_length;
    }

private:
    // The extra character lets a full string of N still be terminated.
    char m_data[N + 1];
    std::uint32_t m_length;
};

} // namespace QRV::Generic
