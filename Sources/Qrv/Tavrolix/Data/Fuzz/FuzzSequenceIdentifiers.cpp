// The text parsers of the sequence, element and user-message identifiers and
// the readers of their packed digits.
#include <Qrv/Tavrolix/Data/Guid.h>
#include <Qrv/Tavrolix/Data/Sequences/Sequence.h>
#include <Qrv/Tavrolix/Data/UserMessages/Message.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Data;

namespace {

// Compares the 16 raw bytes, so an identifier type must parse text exactly as the plain Guid does.
template <class Id>
void SameBytes(const Id& id, const Guid& parsed)
{
    if (std::memcmp(id.bytes, parsed.bytes, 16) != 0)
        std::abort();
}

// Aborts when a reader leaves its range, or when an identifier made of plain digits cannot be
// rebuilt from the values read out of it.
void Check(const Sequences::Guid& id)
{
    const std::string umId = id.UmId();
    if (umId.size() > 8 || umId.find('\0') != std::string::npos)
        std::abort();
    // Four packed digits, a nibble at most 15 each.
    const int channel = id.ChannelIndexWithLocalCopy();
    // Four nibbles of 15 read as decimal digits give 15000 + 1500 + 150 + 15 = 16665, the upper
    // limit tested below. The channel may also be -1.
    const int offset = id.OffsetInChannelStorage();
    if (channel < -1 || channel > 16665 || offset < 0 || offset > 16665)
        std::abort();
    // An identifier of plain digits is rebuilt from what it reads.
    bool plain = channel >= 0 && channel < 9999 && offset <= 9999;
    // A nibble above 9 is no decimal digit, and writing the number back would give other bytes, so
    // such identifiers are left out.
    for (int i = 8; i < 12; ++i)
        plain = plain && (id.bytes[i] >> 4) <= 9 && (id.bytes[i] & 0x0F) <= 9;
    // The constructor is given no value for the last four bytes, so the comparison makes sense
    // only when they are zero.
    for (int i = 12; i < 16; ++i)
        plain = plain && id.bytes[i] == 0;
    // Bytes after the end of the text are not part of umId; a leftover there would be lost in the
    // rebuild.
    for (std::size_t i = umId.size(); i < 8; ++i)
        plain = plain && id.bytes[i] == 0;
    if (plain && !(Sequences::Guid(umId, static_cast<unsigned int>(channel),
                                                  static_cast<unsigned int>(offset)) == id))
        std::abort();
}

// The category must lie between 0 and 3, and the server value must be -1 or a positive multiple of
// ten, such as 70; a server that throws invalid_argument is accepted too.
void Check(const Sequences::Elements::Guid& id)
{
    id.ElementId();
    const auto category = id.GetCategory();
    if (static_cast<int>(category) < 0 || static_cast<int>(category) > 3)
        std::abort();
    try {
        const Servers::ServerId server = id.ServerId();
        if (server.Value() != -1 && (server.Value() <= 0 || server.Value() % 10 != 0))
            std::abort();
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size heap copy, not NUL-terminated, so a read past the length is caught.
    std::vector<char> text(data, data + size);
    const auto length = static_cast<unsigned int>(size);
    const std::string asString(text.begin(), text.end());
    const Guid lenient = Guid::FromString(text.data(), length);
    const Guid strict = Guid::FromString(asString);

    // Both overloads are held to the plain Guid result for the same input, then their readers are
    // checked.
    const auto sequence = Sequences::Guid::FromString(text.data(), length);
    SameBytes(sequence, lenient);
    Check(sequence);
    const auto strictSequence = Sequences::Guid::FromString(asString);
    SameBytes(strictSequence, strict);
    Check(strictSequence);

    const auto element = Sequences::Elements::Guid::FromString(text.data(), length);
    SameBytes(element, lenient);
    Check(element);
    const auto strictElement = Sequences::Elements::Guid::FromString(asString);
    SameBytes(strictElement, strict);
    Check(strictElement);

    const auto message = UserMessages::Guid::FromString(text.data(), length);
    SameBytes(message, lenient);
    // The results are dropped; these calls just have to return for any parsed bytes.
    message.MessageIndex();
    message.MachineSerial();

    // The raw bytes as identifiers too, whatever their digits.
    if (size >= 16) {
        // Copying the input directly skips the text parsers, so any 16-byte pattern reaches the
        // readers, even when the input is not valid identifier text.
        Sequences::Guid raw;
        std::memcpy(raw.bytes, data, 16);
        Check(raw);
        Sequences::Elements::Guid rawElement;
        std::memcpy(rawElement.bytes, data, 16);
        Check(rawElement);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The seeds include a form without hyphens, one with F digits in the middle groups, and one
    // ending in XY, which are no hex digits.
    seeds.AddTexts("id", {"41424344-4546-4748-0012-003400000000", "41424300-0000-0000-1234-567800000000",
                          "00000000-0000-0000-FFFF-FFFF00000000", "41424344454647480012003400000000",
                          "41424344-4546-4748-0012-0034000000XY"});
}
