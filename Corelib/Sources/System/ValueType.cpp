/*
 * Compares value objects by number, whatever their concrete types. Both sides must be
 * IConvertible, and IsSigned on each side picks the 64-bit conversion that is compared.
 */
#include "Core/System/ValueType.hpp"

#include "Core/System/FormatProvider.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System {

ValueType::~ValueType() = default;

bool ValueType::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* other = dynamic_cast<ValueType const*>(&obj);
    return other != nullptr && Equals(*other);
}

bool ValueType::Equals(ValueType const& other) const
{
    auto const* a = dynamic_cast<IConvertible const*>(this);
    auto const* b = dynamic_cast<IConvertible const*>(&other);
    if (a == nullptr || b == nullptr) {
        return false;
    }
    static FormatProvider const provider;
    bool const aSigned = IsSigned();
    bool const bSigned = other.IsSigned();
    if (aSigned && bSigned) {
        return a->ToInt64(provider) == b->ToInt64(provider);
    }
    // With mixed signs a negative value can equal nothing. Without the x >= 0 test, -1 would be
    // cast to 18446744073709551615 and match that number.
    if (aSigned) {
        long long x = a->ToInt64(provider);
        return x >= 0 && static_cast<unsigned long long>(x) == b->ToUInt64(provider);
    }
    if (bSigned) {
        long long y = b->ToInt64(provider);
        return y >= 0 && a->ToUInt64(provider) == static_cast<unsigned long long>(y);
    }
    return a->ToUInt64(provider) == b->ToUInt64(provider);
}

// Unsigned is the default, which sends a value through ToUInt64 above.
bool ValueType::IsSigned() const
{
    return false;
}

} // namespace Jvx::System
