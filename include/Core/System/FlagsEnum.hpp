#pragma once

#include "Core/System/EnumDeprecated.hpp"

namespace Jvx::System {

// An enumeration whose value is a combination of the bit flags named in its
// table.
class FlagsEnum : public EnumDeprecated {
public:
    using EnumDeprecated::EnumDeprecated;
    FlagsEnum(FlagsEnum const&) = default;
    FlagsEnum& operator=(FlagsEnum const&) = default;
    ~FlagsEnum() override;

    // The names of the flags, lowest first, joined by ", "; value 0 by the
    // name of 0. The decimal text when a bit has no name or nothing matched.
    String ToString() const override;
    // Made only of named flags (0 only when the table names it).
    bool IsValid() const override;
    // Names separated by commas, blanks around each allowed, their values
    // added up; or, with no comma, one decimal number. An unknown name gives
    // false, with the values of the names before it.
    bool TryParse(String const& text, bool ignoreCase, EnumDeprecated& result) const override;
};

} // namespace Jvx::System
