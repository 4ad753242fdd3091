/*
 * Emits the shared IntegerValue code for UInt32 over unsigned int.
 */
#include "Core/System/UInt32.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* UInt32::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<UInt32, unsigned int>;

} // namespace Jvx::System
