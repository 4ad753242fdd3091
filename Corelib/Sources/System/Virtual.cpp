/*
 * Gives Virtual's defaulted destructor its one definition outside the header.
 */
#include "Core/System/Virtual.hpp"

namespace Jvx::System {

Virtual::~Virtual() = default;

} // namespace Jvx::System
