#pragma once
// Short ways to read and write the IP configuration tree during a
// conversion. Results of writes and resets are dropped on purpose: a value
// the tree refuses stays as it was. A parameter the tree lacks makes the
// proxy throw std::runtime_error "Parameter is null (...)".

#include <string>
#include <vector>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"
#include "Qrv/Configuration/UnionValueMetadata.hpp"
#include "Qrv/Configuration/Parameter.hpp"
#include "Qrv/Configuration/ParameterProxy.hpp"
#include "Qrv/Configuration/SetValueResult.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Tavrolix::Configuration::TreeAccess {

using Tree = ::Qrv::Configuration::Configuration;
using ::Qrv::Configuration::URI;

inline URI Number(const URI& base, unsigned number)
{
    return base.Append(URI::NodeID(std::to_string(number)));
}
inline URI Join(const URI& base, const URI& rest)
{
    return base.Append(rest);
}

inline void SetInt(Tree& t, const URI& uri, int value)
{
    (void)t.GetIntegerParameter(uri)->SetValue(value);
}
inline void SetIntIfDifferent(Tree& t, const URI& uri, int value)
{
    auto proxy = t.GetIntegerParameter(uri);
    if (proxy->GetValue() != value)
        (void)proxy->SetValue(value);
}
inline int GetInt(Tree& t, const URI& uri)
{
    return t.GetIntegerParameter(uri)->GetValue();
}
inline void SetBool(Tree& t, const URI& uri, bool value)
{
    (void)t.GetBooleanParameter(uri)->SetValue(value);
}
inline bool GetBool(Tree& t, const URI& uri)
{
    return t.GetBooleanParameter(uri)->GetValue();
}
inline void SetEnum(Tree& t, const URI& uri, const std::string& value)
{
    (void)t.GetEnumerationParameter(uri)->SetValue(value);
}
inline void SetEnumIfDifferent(Tree& t, const URI& uri, const std::string& value)
{
    auto proxy = t.GetEnumerationParameter(uri);
    if (proxy->GetValue() != value)
        (void)proxy->SetValue(value);
}
inline std::string GetEnum(Tree& t, const URI& uri)
{
    return t.GetEnumerationParameter(uri)->GetValue();
}
inline void SetList(Tree& t, const URI& uri, unsigned count)
{
    (void)t.GetListParameter(uri)->SetValue(count);
}
inline unsigned GetList(Tree& t, const URI& uri)
{
    return t.GetListParameter(uri)->GetValue();
}
inline void SetUnion(Tree& t, const URI& uri, const std::string& alternative)
{
    (void)t.GetUnionParameter(uri)->SetValue(std::vector<std::string>{alternative});
}
// The first alternative of a union; empty when it has none.
inline std::string Kind(Tree& t, const URI& uri)
{
    const std::vector<std::string>& value = t.GetUnionParameter(uri)->GetValue();
    return value.empty() ? std::string() : value.front();
}
inline void Reset(Tree& t, const URI& uri)
{
    (void)t.Reset(uri);
}

} // namespace Qrv::Tavrolix::Configuration::TreeAccess
