#pragma once
// What the typed 16-byte identifiers (channel, clip, group, message,
// sequence, server ...) share: parsing from the text form of a Data::Guid
// and comparing the raw bytes.
#include <Qrv/Tavrolix/Data/Guid.h>

#include <cstring>
#include <string>

namespace Qrv::Tavrolix::Data::TypedGuid {

template <class Id>
Id FromGuid(const Data::Guid& parsed) noexcept
{
    static_assert(sizeof(Id{}.bytes) == Data::Guid::Size);
    Id result;
    std::memcpy(result.bytes, parsed.bytes, sizeof result.bytes);
    return result;
}

template <class Id>
Id FromString(const char* text, unsigned int length)
{
    return FromGuid<Id>(Data::Guid::FromString(text, length));
}

template <class Id>
Id FromString(const std::string& text)
{
    return FromGuid<Id>(Data::Guid::FromString(text));
}

template <class Id>
bool SameBytes(const Id& a, const Id& b) noexcept
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

} // namespace Qrv::Tavrolix::Data::TypedGuid
