#pragma once

// One 32-bit code point. Converts to and from unsigned int.
class char32 {
public:
    char32() noexcept : value_(0) {}
    char32(unsigned int value) noexcept : value_(value) {}
    operator unsigned int() const noexcept { return value_; }

private:
    unsigned int value_;
};

static_assert(sizeof(char32) == 4, "a code point is 32 bits wide");
