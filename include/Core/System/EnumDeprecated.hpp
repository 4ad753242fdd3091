#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IHashable.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

class String;
namespace Collections::Generic {
template <class K, class V>
class IDictionary;
} // namespace Collections::Generic

// Base of the library's enumerations: an int value and a table of names
// (GetValues, ordered by value) from which it is written and parsed.
class EnumDeprecated : public Object, public IComparable, public IHashable {
public:
    EnumDeprecated() noexcept = default;
    explicit EnumDeprecated(int value) noexcept : value_(value) {}
    // A null reference: ArgumentNullException.
    EnumDeprecated(EnumDeprecated const& other);
    EnumDeprecated& operator=(EnumDeprecated const& other);

    // Same class and same value.
    bool Equals(Object const& obj) const override;
    // The table's name of the value, else its decimal text.
    String ToString() const override;
    ~EnumDeprecated() override;
    // -1, 0 or 1 against any enumeration; 1 against anything else.
    int CompareTo(IComparable const& obj) const override;
    int GetHashCode() const override;
    virtual bool IsValid() const;
    // A name of the table (whole text, case ignored if asked), else a decimal
    // number, into result; not a number: result 0 and false.
    virtual bool TryParse(String const& text, bool ignoreCase, EnumDeprecated& result) const;
    virtual Collections::Generic::IDictionary<int, String> const& GetValues() const;

    int Value() const noexcept { return value_; }
    void SetValue(int value) noexcept { value_ = value; }

protected:
    int value_ = 0;
};

} // namespace Jvx::System
