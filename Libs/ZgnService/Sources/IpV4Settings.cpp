/*
 * Holds an address, a netmask and a gateway as three words and moves them to and from a struct or
 * a byte image. In the image they follow each other in that order, and both directions must keep
 * to it. The overloads without an offset forward to those with one, which report a null buffer
 * through the assertion hook and return 0. Byte functions return the number of bytes handled,
 * struct functions 1 or 0.
 */
#include "IpV4Settings.h"

#include <Assertion.h>

#include <cstdio>

namespace {
// The hook reports misuse under this file text and these lines.
constexpr const char* kAssertFile = "Libs/ZgnService/Sources/IpV4Settings";
// Fixed numbers rather than __LINE__, so edits to this file do not change what is reported.
constexpr int kLineFromByteNullBuffer = 382;
constexpr int kLineToByteNullBuffer = 438;
} // namespace

CIpV4Settings::CIpV4Settings(const CIpV4Settings& other) noexcept
    : ICSerializable(), m_Address(other.m_Address), m_Netmask(other.m_Netmask), m_Gateway(other.m_Gateway)
{
}

CIpV4Settings& CIpV4Settings::operator=(const CIpV4Settings& other) noexcept
{
    if (this != &other) {
        m_Address = other.m_Address;
        m_Netmask = other.m_Netmask;
        m_Gateway = other.m_Gateway;
    }
    return *this;
}

// Like the other two setters, returns the value it replaces, so a caller can restore it.
unsigned CIpV4Settings::SetAddress(unsigned address) noexcept
{
    const unsigned previous = m_Address;
    m_Address = address;
    return previous;
}

unsigned CIpV4Settings::SetNetmask(unsigned netmask) noexcept
{
    const unsigned previous = m_Netmask;
    m_Netmask = netmask;
    return previous;
}

unsigned CIpV4Settings::SetGateway(unsigned gateway) noexcept
{
    const unsigned previous = m_Gateway;
    m_Gateway = gateway;
    return previous;
}

unsigned CIpV4Settings::GetStruct(IPV4_SETTINGS* out) const noexcept
{
    if (out == nullptr)
        return 0;
    out->address = m_Address;
    out->netmask = m_Netmask;
    out->gateway = m_Gateway;
    return 1;
}

unsigned CIpV4Settings::SetStruct(const IPV4_SETTINGS* in) noexcept
{
    // Null leaves the current settings as they are.
    if (in == nullptr)
        return 0;
    m_Address = in->address;
    m_Netmask = in->netmask;
    m_Gateway = in->gateway;
    return 1;
}

unsigned CIpV4Settings::FromByte(const unsigned char* buffer, unsigned size)
{
    return FromByte(0, buffer, size);
}

unsigned CIpV4Settings::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLineFromByteNullBuffer);
        return 0;
    }
    // All three words have one width: once one does not fit, none after it does.
    unsigned read = m_Serializer.FromByte(&m_Address, offset, buffer, size);
    // The offset advances by what was really read. A short buffer gives a partial read: if words
    // take 4 bytes and 10 are available, the result is 8, and the address and netmask are already
    // replaced while the gateway keeps its old value.
    read += m_Serializer.FromByte(&m_Netmask, offset + read, buffer, size);
    read += m_Serializer.FromByte(&m_Gateway, offset + read, buffer, size);
    return read;
}

unsigned CIpV4Settings::ToByte(unsigned char* buffer, unsigned size) const
{
    return ToByte(0, buffer, size);
}

unsigned CIpV4Settings::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLineToByteNullBuffer);
        return 0;
    }
    // Unlike reading, writing is all or nothing. The sum is made in 64 bits because an offset near
    // 0xFFFFFFFF would wrap to a small number in 32 bits and pass the test.
    if (static_cast<std::uint64_t>(offset) + IMAGE_SIZE > size)
        return 0;
    unsigned written = m_Serializer.ToByte(m_Address, offset, buffer, size);
    written += m_Serializer.ToByte(m_Netmask, offset + written, buffer, size);
    written += m_Serializer.ToByte(m_Gateway, offset + written, buffer, size);
    return written;
}

void CIpV4Settings::Clear()
{
    m_Address = 0;
    m_Netmask = 0;
    m_Gateway = 0;
}

int CIpV4Settings::IpToString(char* text, int size, unsigned address) noexcept
{
    // A null text or a size below 1 only measures.
    const bool writable = text != nullptr && size > 0;
    // The lowest byte is printed first: 0x04030201 starts with 1 and ends with 4. The result is
    // the full length without the NUL, even when the text was cut, so a result of size or more
    // means truncation. The longest text has 15 characters, so 16 bytes are enough.
    return std::snprintf(writable ? text : nullptr, writable ? static_cast<std::size_t>(size) : 0, "%d.%d.%d.%d",
                         static_cast<int>(address & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                         static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 24) & 0xFF));
}
