#include "Core/System/FormatProvider.hpp"

#include "Core/System/String.hpp"
#include "NoProvider.hpp"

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

namespace Detail {

IFormatProvider const& NoProvider() noexcept
{
    // Never destroyed, so it stays usable while other statics are torn down.
    static FormatProvider const* const provider = new FormatProvider();
    return *provider;
}

} // namespace Detail

} // namespace Jvx::System
