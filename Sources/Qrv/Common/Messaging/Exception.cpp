/*
 * Copies the text into a string, so what() stays valid while the exception lives.
 */
#include "Qrv/Common/Messaging/Exception.h"

namespace Qrv::Common::Messaging {

Exception::Exception(const char* message_) : message(message_) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return message.c_str();
}

} // namespace Qrv::Common::Messaging
