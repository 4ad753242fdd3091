/*
 * Emits the shared IntegerValue code for UInt16 over unsigned short.
 */
#include "Core/System/UInt16.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* UInt16::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<UInt16, unsigned short>;

} // namespace Jvx::System
