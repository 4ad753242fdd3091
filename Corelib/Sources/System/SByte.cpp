/*
 * Instantiates the shared IntegerValue members for SByte over signed char.
 */
#include "Core/System/SByte.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* SByte::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<SByte, signed char>;

} // namespace Jvx::System
