/*
 * Turns values into bytes or text and back for the tests by calling their serialize and
 * deserialize methods or stream operators, starting from a fresh object or buffer on each call.
 */
#pragma once
// Binary and text forms of the value types, for the tests.
#include <ZuqUtils/CmdSender.h>
#include <ZuqUtils/Serializer.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Vp4zTest {

using Bytes = std::vector<std::uint8_t>;

// "00 0a ff" -> bytes; spaces and line breaks are ignored.
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // Digits are paired after the blanks are gone, so a blank may split a field anywhere; an odd
    // last digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

template <typename T>
Bytes Wire(const T& value)
{
    // Limits a value to one command payload; count() then trims the result to the bytes written.
    unsigned char buffer[ZuqUtils::CmdBuffers::MaxPayload] = {};
    ZuqUtils::CSerializer out(buffer, sizeof buffer, 0);
    value.serialize(out);
    return Bytes(buffer, buffer + out.count());
}

template <typename T>
T FromWire(Bytes bytes)
{
    // data() of an empty vector may be null, so another non-null address stands in, with length 0.
    ZuqUtils::CSerializer in(bytes.empty() ? reinterpret_cast<unsigned char*>(&bytes) : bytes.data(),
                             static_cast<unsigned>(bytes.size()), 0);
    in.rewind(static_cast<unsigned>(bytes.size()));
    T value;
    value.deserialize(in);
    return value;
}

template <typename T>
std::string Text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename T>
T FromText(const std::string& text, bool* ok = nullptr)
{
    std::istringstream in(text);
    T value;
    in >> value;
    if (ok)
        *ok = !in.fail();
    return value;
}

} // namespace Vp4zTest
