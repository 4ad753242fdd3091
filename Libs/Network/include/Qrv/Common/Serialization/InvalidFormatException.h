#pragma once
// Reply bytes that do not parse.

#include "Qrv/Common/Serialization/Exception.h"

namespace Qrv::Common::Serialization {

class InvalidFormatException : public Exception
{
public:
    InvalidFormatException() : Exception("The input could not be parsed by the deserializer") {}
};

} // namespace Qrv::Common::Serialization
