#pragma once

#include <exception>
#include <string>

namespace Qrv::Configuration {

// Failures of the configuration-service client and of the documents kept in
// step with the service.
class ClientException : public std::exception {
public:
    explicit ClientException(const char* message) : message(message) {}
    explicit ClientException(const std::string& message) : message(message) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

class CommunicationError : public ClientException {
public:
    using ClientException::ClientException;
};

class InvalidConfigurationDataException : public ClientException {
public:
    using ClientException::ClientException;
};

class LogicError : public ClientException {
public:
    using ClientException::ClientException;
};

} // namespace Qrv::Configuration
