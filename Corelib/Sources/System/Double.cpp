/*
 * Instantiates the shared FloatValue template for Double over double here.
 */
#include "Core/System/Double.hpp"

#include "FloatValue.inl"

namespace Jvx::System {

char const* Double::SourceFile() noexcept
{
    return __FILE__;
}

template class FloatValue<Double, double>;

} // namespace Jvx::System
