#pragma once

#include <exception>
#include <string>

namespace Qrv::Common::Messaging {

// Root of the messaging library's exceptions.
class Exception : public std::exception
{
public:
    explicit Exception(const char* message);
    ~Exception() override;
    const char* what() const noexcept override;

private:
    std::string message;
};

} // namespace Qrv::Common::Messaging
