/*
 * Raises the std::runtime_error for reading an Optional without a value.
 */
#include <Qrv/Tavrolix/Data/Optional.h>

namespace Qrv::Tavrolix::Data {

void ThrowNullOptional()
{
    throw std::runtime_error("Can't retrieve the value of a Null Optional value");
}

} // namespace Qrv::Tavrolix::Data
