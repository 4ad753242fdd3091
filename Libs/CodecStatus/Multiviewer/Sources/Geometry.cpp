/*
 * Points, sizes and thumbnail rectangles, with 16:9 size calculation, scaling, and a binary and a
 * text form. A thumbnail is an origin, a size and an enabled flag, and its two forms are built
 * from those of its parts. The field order differs between binary and text, so each reader must
 * mirror its own writer.
 */
#include <Vp4z/Geometry.h>

#include <ZuqUtils/Serializer.h>

#include <istream>
#include <ostream>

namespace Vp4z {

namespace {
constexpr double Ratio16By9 = 1.7777777777777777;
}

void CPoint::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(x);
    out.push(y);
}

void CPoint::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(x);
    in.pop(y);
}

// Derives the height for 16:9 and drops the fraction: 1920 gives 1080, or 540 when interlaced,
// where the height counts the lines of one field. A width of 100 gives 56.25, stored as 56.
void CSize::setByWidth(std::uint32_t width_, bool interlaced)
{
    width = width_;
    double h = width_ / Ratio16By9;
    if (interlaced)
        h *= 0.5;
    height = static_cast<std::uint32_t>(h);
}

void CSize::setByHeight(std::uint32_t height_, bool interlaced)
{
    height = height_;
    // An interlaced height is half a frame, so it is doubled first: 540 interlaced gives 1920, the
    // same as 1080 progressive.
    const double base = interlaced ? 2.0 * height_ : double(height_);
    width = static_cast<std::uint32_t>(base * Ratio16By9);
}

CSize CSize::operator*(double factor) const
{
    return CSize(static_cast<std::uint32_t>(width * factor), static_cast<std::uint32_t>(height * factor));
}

// Fractions are cut, not rounded, in each dimension separately. The divisor must not be zero, as
// an infinite result has no integer value.
CSize CSize::operator/(double divisor) const
{
    return CSize(static_cast<std::uint32_t>(width / divisor), static_cast<std::uint32_t>(height / divisor));
}

void CSize::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(width);
    out.push(height);
}

void CSize::deserialize(ZuqUtils::CSerializer& in)
{
    in.pop(width);
    in.pop(height);
}

CThumbnail::CThumbnail(const CPoint& topLeft, const CPoint& bottomRight)
{
    // With the corners swapped, the subtractions below would not give a usable size, so the
    // members keep their defaults. Corners (10,10) and (110,60) give 100 by 50.
    if (bottomRight.x < topLeft.x || bottomRight.y < topLeft.y)
        return;
    origin = topLeft;
    size = CSize(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

void CThumbnail::serialize(ZuqUtils::CSerializer& out) const
{
    origin.serialize(out);
    size.serialize(out);
    out.push(enabled);
}

void CThumbnail::deserialize(ZuqUtils::CSerializer& in)
{
    origin.deserialize(in);
    size.deserialize(in);
    in.pop(enabled);
}

std::ostream& operator<<(std::ostream& out, const CPoint& value) { return out << value.x << ' ' << value.y << ' '; }
std::istream& operator>>(std::istream& in, CPoint& value) { return in >> value.x >> value.y; }

std::ostream& operator<<(std::ostream& out, const CSize& value)
{
    // Height comes first in text, while the binary form starts with the width.
    return out << value.height << ' ' << value.width << ' ';
}
std::istream& operator>>(std::istream& in, CSize& value) { return in >> value.height >> value.width; }

std::ostream& operator<<(std::ostream& out, const CThumbnail& value)
{
    // Size is written before origin here, the other way round from serialize. The doubled spaces
    // are harmless because extraction skips whitespace.
    return out << value.size << ' ' << value.origin << ' ' << (value.enabled ? 1 : 0) << ' ';
}
std::istream& operator>>(std::istream& in, CThumbnail& value)
{
    unsigned enabled = 0;
    in >> value.size >> value.origin >> enabled;
    if (in)
        value.enabled = enabled != 0;
    return in;
}

} // namespace Vp4z
