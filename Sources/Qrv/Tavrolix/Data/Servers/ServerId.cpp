/*
 * Keeps a server number within its valid values, orders such numbers and prints them at a fixed
 * minimum width.
 */
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>

#include <stdexcept>

namespace Qrv::Tavrolix::Data::Servers {

// Accepts -1, which None uses, and positive multiples of ten: 10 and 250 pass, while 0, 15 and -10
// throw.
ServerId::ServerId(int v) : value(v)
{
    if (!(v == -1 || (v > 0 && v % 10 == 0)))
        throw std::invalid_argument("invalid ServerId");
}

const ServerId& ServerId::None()
{
    static const ServerId none(-1);
    return none;
}

// For values the constructor accepts, the difference fits an int, so its sign gives the order.
int ServerId::CompareTo(const ServerId& other) const noexcept
{
    return static_cast<int>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(other.value));
}

// Pads on the left to five characters: 10 becomes "   10", and longer numbers are not cut.
std::string ServerId::ToString() const
{
    std::string text = std::to_string(value);
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), ' ');
    return text;
}

} // namespace Qrv::Tavrolix::Data::Servers
