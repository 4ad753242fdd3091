/*
 * Instantiates FloatValue for Single over float and classifies NaN and infinities by comparison.
 */
#include "Core/System/Single.hpp"

#include "Core/System/Double.hpp"
#include "FloatValue.inl"

namespace Jvx::System {

char const* Single::SourceFile() noexcept
{
    return __FILE__;
}

bool Single::IsNaN(float f) noexcept
{
    // NaN is the one value unequal to itself.
    return f != f;
}

bool Single::IsNegativeInfinity(float f) noexcept
{
    return f < -FloatDetail::MaxSingle;
}

bool Single::IsPositiveInfinity(float f) noexcept
{
    return f > FloatDetail::MaxSingle;
}

bool Single::IsInfinity(float f) noexcept
{
    // False for NaN, since both comparisons fail.
    return IsNegativeInfinity(f) || IsPositiveInfinity(f);
}

template class FloatValue<Single, float>;

} // namespace Jvx::System
