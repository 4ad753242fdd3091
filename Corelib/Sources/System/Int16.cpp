/*
 * Instantiates IntegerValue for Int16 over short and names its source file.
 */
#include "Core/System/Int16.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* Int16::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<Int16, short>;

} // namespace Jvx::System
