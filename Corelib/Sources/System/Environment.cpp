#include "Core/System/Environment.hpp"

#include "Core/System/String.hpp"

namespace Jvx::System {

String Environment::NewLine()
{
    return String("\n");
}

} // namespace Jvx::System
