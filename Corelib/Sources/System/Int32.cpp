/*
 * Instantiates the shared integer members for Int32 over int.
 */
#include "Core/System/Int32.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* Int32::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<Int32, int>;

} // namespace Jvx::System
