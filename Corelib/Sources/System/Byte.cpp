/*
 * Compiles the shared integer template for Byte, held as unsigned char.
 */
#include "Core/System/Byte.hpp"

#include "IntegerValue.inl"

namespace Jvx::System {

char const* Byte::SourceFile() noexcept
{
    return __FILE__;
}

template class IntegerValue<Byte, unsigned char>;

} // namespace Jvx::System
