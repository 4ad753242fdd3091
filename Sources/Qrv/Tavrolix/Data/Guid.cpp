/*
 * Handles 16-byte identifiers: copies them from and to raw bytes, writes and reads their dashed
 * hex text, draws random ones and compares them bytewise. Empty() is also what both text readers
 * return on failure, so a caller can't tell a bad text from the text of the empty identifier.
 * Random identifiers come from one engine shared by the whole process behind a mutex.
 */
#include <Qrv/Tavrolix/Data/Guid.h>

#include <boost/lexical_cast.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cstring>
#include <memory>
#include <mutex>
#include <random>

namespace Qrv::Tavrolix::Data {

namespace {

// Accepts the lowercase letters that ToString writes, so 'b' gives 11; -1 marks anything else.
int HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::mutex guidGeneratorMutex;

} // namespace

// Copies at most Size bytes and ignores the rest; a null pointer or zero length copies nothing.
Guid::Guid(const unsigned char* data, unsigned int length) noexcept
{
    if (data != nullptr && length != 0)
        std::memcpy(bytes, data, length < Size ? length : Size);
}

const Guid& Guid::Empty()
{
    static const Guid empty;
    return empty;
}

// Needs TextLength + 1 bytes because of the closing zero: 37 is enough, while 36 leaves the buffer
// untouched.
char* Guid::ToString(char* buffer, unsigned int size) const noexcept
{
    if (buffer == nullptr || size <= TextLength)
        return buffer;
    static constexpr char digits[] = "0123456789abcdef";
    char* out = buffer;
    for (unsigned int i = 0; i < Size; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
    }
    *out = '\0';
    return buffer;
}

std::string Guid::ToString() const
{
    char text[TextLength + 1];
    return ToString(text, sizeof text);
}

unsigned char* Guid::ToBinary(unsigned char* buffer, unsigned int length) const noexcept
{
    if (buffer != nullptr && length != 0)
        std::memcpy(buffer, bytes, length < Size ? length : Size);
    return buffer;
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    // Never read past what the caller gave: the text form needs 36 characters.
    if (text == nullptr || length < TextLength)
        return Empty();
    Guid result;
    unsigned int index = 0;
    unsigned int position = 0;
    while (index < Size && position <= 34) {
        // These are the places of the dashes. Bytes 0 to 3 use characters 0 to 7, byte 4 starts at
        // 9, and the last pair sits at 34 and 35.
        if (position == 8 || position == 13 || position == 18 || position == 23) {
            ++position;
            continue;
        }
        const int high = HexDigit(text[position]);
        const int low = HexDigit(text[position + 1]);
        if (high < 0 || low < 0)
            return Empty();
        // The pair "7f" becomes 7 * 16 + 15 = 127.
        result.bytes[index++] = static_cast<unsigned char>(high * 16 + low);
        position += 2;
    }
    return result;
}

Guid Guid::FromString(const std::string& text)
{
    boost::uuids::uuid uuid;
    if (!boost::conversion::try_lexical_convert(text, uuid))
        return Empty();
    return Guid(uuid.data, Size);
}

Guid Guid::Generate() noexcept
{
    // Held to the end, since both the first seeding and each draw change shared state.
    std::lock_guard<std::mutex> lock(guidGeneratorMutex);
    static const std::shared_ptr<boost::random::mt19937> generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::make_shared<boost::random::mt19937>(seed);
    }();
    Guid result;
    for (unsigned int word = 0; word < 4; ++word) {
        std::uint32_t value = (*generator)();
        for (unsigned int i = 0; i < 4; ++i) {
            result.bytes[word * 4 + i] = static_cast<unsigned char>(value & 0xFF);
            value >>= 8;
        }
    }
    // Sets the top two bits to 10, the standard UUID variant: 0xFF becomes 0xBF.
    result.bytes[8] = static_cast<unsigned char>((result.bytes[8] & 0x3F) | 0x80);
    // Forces the high half of the byte to 4, the version number of random UUIDs: 0xFF becomes
    // 0x4F.
    result.bytes[6] = static_cast<unsigned char>((result.bytes[6] & 0x4F) | 0x40);
    return result;
}

bool Guid::IsEmpty() const noexcept
{
    return *this == Empty();
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return std::memcmp(a.bytes, b.bytes, Guid::Size) == 0;
}

} // namespace Qrv::Tavrolix::Data
