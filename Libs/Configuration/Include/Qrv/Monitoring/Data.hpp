#pragma once

#include <string>
#include <unordered_map>

namespace Qrv::Monitoring {

// The monitoring values: key text to value text, no defined order.
class Data {
public:
    using Map = std::unordered_map<std::string, std::string>;

    // The value, or an empty text when the key is absent (nothing inserted).
    const std::string& Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    void Clear() { values.clear(); }
    std::size_t Size() const { return values.size(); }
    const Map& Values() const { return values; }

    bool operator==(const Data& other) const { return values == other.values; }
    bool operator!=(const Data& other) const { return !(*this == other); }

private:
    Map values;
};

} // namespace Qrv::Monitoring
