#pragma once
// Failures of the daemon client's reply reading.

#include <exception>
#include <string>

namespace Qrv::Common::Serialization {

class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace Qrv::Common::Serialization
