#pragma once

namespace Jvx::System {
class IFormatProvider;
}

namespace Jvx::System::Detail {

// The provider handed on by members that take none from their caller, to
// callees that do not look at it: a real do-nothing provider, so that no
// reference is ever bound to no object on the way.
IFormatProvider const& NoProvider() noexcept;

} // namespace Jvx::System::Detail
