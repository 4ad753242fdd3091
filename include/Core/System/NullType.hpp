#pragma once

namespace Jvx::System {

// Empty marker standing for "no value"; all NullType values are alike.
class NullType {};

} // namespace Jvx::System
