/*
 * Describes where a picture sits on the canvas: a rectangle is an origin plus a size, and it is
 * moved, compared and measured through those two parts. Fields are public and unsigned, the inline
 * code stores them unchecked, and its integer arithmetic wraps at 32 bits. The format presets of
 * the size come as a setter and a test on the same two numbers, which must change together.
 */
#pragma once
// Positions, sizes and rectangular picture areas of the multiviewer canvas,
// in pixels. Binary form: big-endian through ZuqUtils::CSerializer; text
// form: decimal fields separated by spaces.
#include <cstdint>
#include <iosfwd>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

class CPoint {
public:
    CPoint() = default;
    CPoint(std::uint32_t x_, std::uint32_t y_) : x(x_), y(y_) {}

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }

    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

class CSize {
public:
    CSize() = default;
    CSize(std::uint32_t width_, std::uint32_t height_) : width(width_), height(height_) {}

    void set525i() { *this = CSize(1440, 480); }
    void set625i() { *this = CSize(1440, 576); }
    void set720p() { *this = CSize(1280, 720); }
    // Stores 540, one field of 1080 lines; is1080i and is1080p share the width 1920 and differ by
    // this height alone.
    void set1080i() { *this = CSize(1920, 540); }
    void set1080p() { *this = CSize(1920, 1080); }
    void set4k() { *this = CSize(3840, 2160); }
    void set8k() { *this = CSize(7680, 4320); }
    bool is525i() const { return width == 1440 && height == 480; }
    bool is625i() const { return width == 1440 && height == 576; }
    bool is720p() const { return width == 1280 && height == 720; }
    bool is1080i() const { return width == 1920 && height == 540; }
    bool is1080p() const { return width == 1920 && height == 1080; }
    bool is4k() const { return width == 3840 && height == 2160; }
    bool is8k() const { return width == 7680 && height == 4320; }
    // False for 4k and 8k as well as for 525i and 625i, so it does not mean "at least 720p".
    bool isHD() const { return is720p() || is1080i() || is1080p(); }
    bool isNull() const { return width == 0 && height == 0; }

    // 16/9 pictures; an interlaced height is that of one field.
    void setByWidth(std::uint32_t width, bool interlaced);
    void setByHeight(std::uint32_t height, bool interlaced);

    // A plain int argument, as in size * 2, fits this overload and the double one equally well and
    // does not compile; write 2u or 2.0.
    CSize operator*(std::uint32_t factor) const { return CSize(width * factor, height * factor); }
    // Each side is truncated on its own: 1920x1080 / 7u gives 274x154. The divisor must not be 0.
    CSize operator/(std::uint32_t divisor) const { return CSize(width / divisor, height / divisor); }
    CSize operator*(double factor) const;
    CSize operator/(double divisor) const;
    // Neither side of other may exceed the side it is taken from: 1280 - 1920 wraps to 4294966656.
    CSize operator-(const CSize& other) const { return CSize(width - other.width, height - other.height); }
    // Both sides must be smaller, so this is a partial order: of 1920x1080 and 1920x540 neither is
    // less, yet they are unequal. It is no ordering for std::sort or std::set.
    bool operator<(const CSize& other) const { return width < other.width && height < other.height; }
    bool operator>(const CSize& other) const { return other < *this; }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const CSize& other) const { return !(*this == other); }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class CThumbnail {
public:
    CThumbnail() = default;
    explicit CThumbnail(const CSize& size_) : size(size_) {}
    CThumbnail(const CPoint& origin_, const CSize& size_) : origin(origin_), size(size_) {}
    CThumbnail(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
        : origin(x, y), size(width, height) {}
    // The area between two corners; stays at its default when the second
    // corner lies left of or above the first.
    CThumbnail(const CPoint& topLeft, const CPoint& bottomRight);

    void move(const CPoint& to) { origin = to; }
    void move(std::uint32_t x, std::uint32_t y) { origin = CPoint(x, y); }
    // Exclusive corner, one past the last pixel: origin 100,50 with size 1920x1080 gives
    // 2020,1130, while the last pixel is 2019,1129.
    CPoint EndPoint() const { return CPoint(origin.x + size.width, origin.y + size.height); }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CThumbnail& other) const
    {
        return origin == other.origin && size == other.size && enabled == other.enabled;
    }
    bool operator!=(const CThumbnail& other) const { return !(*this == other); }

    CPoint origin;
    CSize size;
    // Takes part in ==, so the same rectangle switched on and off compares unequal. The inline
    // constructors leave it false.
    bool enabled = false;
};

std::ostream& operator<<(std::ostream& out, const CPoint& value);
std::istream& operator>>(std::istream& in, CPoint& value);
std::ostream& operator<<(std::ostream& out, const CSize& value);
std::istream& operator>>(std::istream& in, CSize& value);
std::ostream& operator<<(std::ostream& out, const CThumbnail& value);
std::istream& operator>>(std::istream& in, CThumbnail& value);

} // namespace Vp4z
