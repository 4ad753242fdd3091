/*
 * Stores text values by key: Set overwrites, and Get answers an absent key with a shared empty
 * string without inserting it.
 */
#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Monitoring {

const std::string& Data::Get(const std::string& key) const
{
    static const std::string empty;
    auto found = values.find(key);
    return found == values.end() ? empty : found->second;
}

void Data::Set(const std::string& key, const std::string& value)
{
    values[key] = value;
}

} // namespace Qrv::Monitoring
