/*
 * Instantiates the shared integer members for Int64 over long long.
 */
#include "Core/System/Int64.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* Int64::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<Int64, long long>;

} // namespace Jvx::System
