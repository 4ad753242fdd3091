/*
 * Implements the identifiers used for clips and groups. PyvId packs page, bank and clip into one
 * three-digit number beside a camera and a server, UmId holds a fixed eight-character text, and
 * the two Guid types wrap a byte array filled from that text or from an index and a serial. Digits
 * run from 1 to 10 for callers but are stored as 0 to 9, and -1 marks a position not yet set.
 */
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Guid.h>

#include "../Bcd.h"
#include "../TypedGuid.h"

#include <cstring>
#include <stdexcept>

namespace Qrv::Tavrolix::Data::Clips {

// ---- PyvId ----

namespace {

// Checks one digit argument (0 to 10) and gives the digit it stores.
int CheckedDigit(int value, const char* what)
{
    // The unsigned cast turns negatives into huge numbers, so one test covers both ends.
    if (static_cast<unsigned int>(value) > 10u)
        throw std::invalid_argument(std::string(what) + std::to_string(value));
    // 10 is stored as 0, and a given 0 ends up the same.
    return value % 10;
}

// The position with its digit of weight w replaced.
std::int32_t WithDigit(std::int32_t position, int weight, int digit) noexcept
{
    // An unset position counts as 0, so the digits not being set read back as 10.
    std::int32_t current = position == -1 ? 0 : position;
    // Clears the old digit first: 257 with weight 10 becomes 207, and digit 4 then makes it 247.
    current -= ((current / weight) % 10) * weight;
    return current + digit * weight;
}

int ReadDigit(std::int32_t position, int weight) noexcept
{
    const int digit = (position / weight) % 10;
    return digit == 0 ? 10 : digit;
}

// Zero is accepted beside A to L and X to Z; lower-case letters are not.
bool ValidCamera(char camera) noexcept
{
    return camera == 0 || (camera >= 'A' && camera <= 'L') || (camera >= 'X' && camera <= 'Z');
}

} // namespace

PyvId::PyvId() noexcept : position(-1), camera('A'), serverId(Servers::ServerId::None()) {}

PyvId::PyvId(int page, int bank, int clip, char cam, const Servers::ServerId& server)
    : position(-1), camera(cam), serverId(Servers::ServerId::None())
{
    SetPosition(page, bank, clip);
    SetCamera(cam);
    SetServerId(server);
}

PyvId::PyvId(int number, char cam, const Servers::ServerId& server)
    : position(-1), camera(cam), serverId(Servers::ServerId::None())
{
    SetPosition(number);
    SetCamera(cam);
    SetServerId(server);
}

const PyvId& PyvId::Empty()
{
    static const PyvId empty;
    return empty;
}

// Position 205 reads as page 2, bank 10, clip 5; an unset position gives -1.
int PyvId::GetPage() const noexcept
{
    return position == -1 ? -1 : ReadDigit(position, 100);
}

int PyvId::GetBank() const noexcept
{
    return position == -1 ? -1 : ReadDigit(position, 10);
}

int PyvId::GetClip() const noexcept
{
    return position == -1 ? -1 : ReadDigit(position, 1);
}

void PyvId::SetPage(int page)
{
    position = WithDigit(position, 100, CheckedDigit(page, "Invalid page: "));
}

void PyvId::SetBank(int bank)
{
    position = WithDigit(position, 10, CheckedDigit(bank, "Invalid bank: "));
}

void PyvId::SetClip(int clip)
{
    position = WithDigit(position, 1, CheckedDigit(clip, "Invalid clip: "));
}

void PyvId::SetPosition(int page, int bank, int clip)
{
    // Every digit is checked (bank, page, clip, as the texts are reported)
    // before the position changes.
    const int b = CheckedDigit(bank, "Invalid bank: ");
    const int p = CheckedDigit(page, "Invalid page: ");
    const int c = CheckedDigit(clip, "Invalid clip: ");
    // Page 10, bank 3, clip 7 gives 0 + 30 + 7 = 37.
    position = p * 100 + b * 10 + c;
}

// The page part keeps two digits so that page 10 can be written out: 1037 and 37 both end as
// position 37, while 1137 is refused as page 11.
void PyvId::SetPosition(int number)
{
    auto tenForZero = [](int digit) { return digit == 0 ? 10 : digit; };
    SetPosition(tenForZero((number / 100) % 100), tenForZero((number / 10) % 10), tenForZero(number % 10));
}

void PyvId::SetCamera(char cam)
{
    if (!ValidCamera(cam))
        throw std::invalid_argument("Invalid cam: " + std::to_string(static_cast<int>(static_cast<signed char>(cam))));
    camera = cam;
}

// Orders by server, then position, then camera; an unset position sorts before set ones on the
// same server.
int PyvId::CompareTo(const PyvId& other) const noexcept
{
    const int servers = serverId.CompareTo(other.serverId);
    if (servers != 0)
        return servers;
    if (position != other.position)
        return static_cast<int>(static_cast<std::uint32_t>(position) - static_cast<std::uint32_t>(other.position));
    return static_cast<signed char>(camera) - static_cast<signed char>(other.camera);
}

bool PyvId::Equals(const PyvId& other) const noexcept
{
    return serverId == other.serverId && position == other.position && camera == other.camera;
}

// Needs the complete default state, camera 'A' included, so an unset position with camera 'B' is
// not empty.
bool PyvId::IsNullOrEmpty(const PyvId& id) noexcept
{
    return id.Equals(Empty());
}

std::string PyvId::ToString() const
{
    std::string text = std::to_string(position);
    // Pads to three digits, so position 37 with camera A starts "037A/".
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    text += camera;
    text += '/';
    text += serverId.ToString();
    return text;
}

// ---- UmId ----

namespace {
constexpr char eightSpaces[] = "        ";
}

UmId::UmId() noexcept : text{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'}, unicode(0) {}

UmId::UmId(const char* t) : UmId()
{
    SetUmId(t, false);
}

UmId::UmId(const char* t, bool u) : UmId()
{
    SetUmId(t, u);
}

UmId::UmId(const std::string& t) : UmId()
{
    SetUmId(t.c_str(), false);
}

UmId::UmId(const std::string& t, bool u) : UmId()
{
    SetUmId(t.c_str(), u);
}

const UmId& UmId::Empty()
{
    static const UmId empty;
    return empty;
}

// Text beyond eight characters is cut off, and strncpy then adds no terminator, hence the explicit
// one.
void UmId::SetUmId(const char* t, bool u)
{
    if (t == nullptr)
        throw std::invalid_argument("null pointer for UmId");
    std::strncpy(text, t, 8);  // NUL-fills after a shorter text
    text[8] = '\0';
    unicode = u ? 1 : 0;
}

// Ignores the unicode flag that Equals checks, so a result of 0 does not imply Equals.
int UmId::CompareTo(const UmId& other) const noexcept
{
    return std::strncmp(text, other.text, 8);
}

bool UmId::Equals(const UmId& other) const noexcept
{
    return std::strncmp(text, other.text, 8) == 0 && unicode == other.unicode;
}

bool UmId::IsNullOrEmpty(const UmId& id) noexcept
{
    return std::strncmp(id.text, eightSpaces, 8) == 0;
}

bool UmId::IsBlackClip(const UmId& id) noexcept
{
    return std::strncmp(id.text, UmIdBlack(), 8) == 0;
}

bool UmId::IsWhiteClip(const UmId& id) noexcept
{
    return std::strncmp(id.text, UmIdWhite(), 8) == 0;
}

bool UmId::IsVirtualClip(const UmId& id) noexcept
{
    return std::strncmp(id.text, UmIdVirtual(), 8) == 0;
}

bool UmId::IsPatternClip(const UmId& id) noexcept
{
    return IsBlackClip(id) || IsWhiteClip(id) || IsVirtualClip(id);
}

// Looks at the first four characters only, so an id can pass here and still give -1 from
// GetUmIdEditNumber.
bool UmId::IsMacroClip(const UmId& id) noexcept
{
    return std::strncmp(id.text, "@PLS", 4) == 0;
}

// Positions 4 to 6 must be digits and the others must match the pattern; digits 0, 4, 2 build up
// 0, 4, 42.
int UmId::GetUmIdEditNumber(const UmId& id) noexcept
{
    const char* pattern = UmIdEditPattern();
    int number = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = id.text[i];
        if (i >= 4 && i <= 6) {
            if (c < '0' || c > '9')
                return -1;
            number = number * 10 + (c - '0');
        } else if (c != pattern[i]) {
            return -1;
        }
    }
    return number;
}

// ---- Clips::Guid ----

Guid::Guid(const std::string& umId) noexcept
{
    // Copies no more than the array holds, so longer text is cut.
    std::memcpy(bytes, umId.data(), umId.size() < sizeof bytes ? umId.size() : sizeof bytes);
}

const Guid& Guid::Empty()
{
    static const Guid empty;
    return empty;
}

std::string Guid::UmId() const
{
    // The text ends at the first zero byte, or fills the whole array if there is none.
    const void* end = std::memchr(bytes, 0, sizeof bytes);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes) : sizeof bytes;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

// ---- Groups::Guid ----

namespace Groups {

// Index and serial share one byte array; the getters must use the matching Bcd readers to get them
// back.
Guid::Guid(unsigned int pyvIndex, unsigned int machineSerial) noexcept
{
    Bcd::WriteIndex(bytes, pyvIndex);
    Bcd::WriteSerial(bytes, machineSerial);
}

int Guid::PyvIndex() const noexcept
{
    return Bcd::ReadIndex(bytes);
}

unsigned int Guid::MachineSerial() const noexcept
{
    return Bcd::ReadSerial(bytes);
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

} // namespace Groups
} // namespace Qrv::Tavrolix::Data::Clips
