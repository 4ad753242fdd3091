#pragma once
// Operations of the controller whose behaviour is not built yet report it
// loudly instead of answering something plausible.

#include <stdexcept>
#include <string>

namespace Qrv::Tavrolix::Configuration::Detail {

[[noreturn]] inline void NotBuiltYet(const char* operation)
{
    throw std::logic_error(std::string("CConfigControl::") + operation + ": not built yet");
}

} // namespace Qrv::Tavrolix::Configuration::Detail
