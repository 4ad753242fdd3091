/*
 * Emits the shared IntegerValue code for UInt64 over unsigned long long.
 */
#include "Core/System/UInt64.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* UInt64::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<UInt64, unsigned long long>;

} // namespace Jvx::System
