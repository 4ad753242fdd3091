#include "Core/System/FormatProvider.hpp"

#include "Core/System/String.hpp"

namespace Jvx::System {

FormatProvider::~FormatProvider() = default;

Object const& FormatProvider::GetFormat(Type const&) const
{
    return *this;
}

String FormatProvider::Format(String const&, Object const&, IFormatProvider const&) const
{
    return String();
}

} // namespace Jvx::System
