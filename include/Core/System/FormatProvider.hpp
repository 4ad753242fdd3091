#pragma once

#include "Core/System/ICustomFormatter.hpp"
#include "Core/System/IFormatProvider.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

// The do-nothing format provider: GetFormat gives the provider itself and
// Format gives the empty string.
class FormatProvider : public Object, public IFormatProvider, public ICustomFormatter {
public:
    ~FormatProvider() override;
    Object const& GetFormat(Type const& type) const override;
    String Format(String const& format, Object const& arg, IFormatProvider const& provider) const override;
};

} // namespace Jvx::System
