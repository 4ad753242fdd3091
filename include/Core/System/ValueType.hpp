#pragma once

#include "Core/System/IHashable.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

// Abstract base of the value types.
class ValueType : public Object, public IHashable {
public:
    // False for a null reference or an object that is not a ValueType; else
    // Equals(ValueType const&).
    bool Equals(Object const& obj) const override;
    String ToString() const override = 0;
    ~ValueType() override;
    // Cross-type numeric equality through IConvertible.
    virtual bool Equals(ValueType const& other) const;
    virtual bool IsSigned() const;
};

} // namespace Jvx::System
