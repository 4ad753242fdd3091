#pragma once

#include <string>
#include <vector>

namespace Qrv::Configuration {

// The value metadata of a union parameter: the names of its alternatives and
// the selection that a reset restores.
struct UnionValueMetadata {
    // Throws "Default value shall be a known value" or "Values shall not
    // contain duplicates".
    UnionValueMetadata(std::vector<std::string>&& values, std::vector<std::string>&& defaultValues);

    const std::vector<std::string>& GetValues() const { return values_; }
    const std::vector<std::string>& GetDefaultValues() const { return defaultValues_; }

private:
    std::vector<std::string> values_;
    std::vector<std::string> defaultValues_;
};

} // namespace Qrv::Configuration
