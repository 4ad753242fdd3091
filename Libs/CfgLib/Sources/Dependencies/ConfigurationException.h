#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace Qrv::Tavrolix::Configuration {

// Base of the configuration library's exceptions. It records the name of its
// type, a message and the source location that raised it. what() is not
// overridden: catchers tell the cases apart by type.
//
// Defined entirely in this header so that every configuration subsystem can
// throw and catch it without linking to another one.
class ConfigurationException : public std::exception
{
public:
    ConfigurationException(const std::string& message, const std::string& file, std::int32_t line)
        : ConfigurationException(std::string("ConfigurationException"), message, file, line)
    {
    }

    ~ConfigurationException() override = default;

    const std::string& GetTypeName() const noexcept { return _typeName; }
    const std::string& GetMessage() const noexcept { return _message; }
    const std::string& GetFile() const noexcept { return _file; }
    std::int32_t GetLine() const noexcept { return _line; }

protected:
    // For a derived class, which passes its own type name.
    ConfigurationException(std::string typeName, const std::string& message, const std::string& file,
                           std::int32_t line)
        : _typeName(std::move(typeName)), _message(message), _file(file), _line(line)
    {
    }

private:
    std::string _typeName;
    std::string _message;
    std::string _file;
    std::int32_t _line;
};

} // namespace Qrv::Tavrolix::Configuration
