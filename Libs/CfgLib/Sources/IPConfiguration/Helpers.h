#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Qrv::Configuration {
class InvolvedParameters;
class Parameter;
} // namespace Qrv::Configuration

namespace Qrv::Tavrolix::Configuration::Helpers {

// The check of a source address: the empty text, or four numbers of at most
// 255 separated by dots. Read as the stored documents have always been
// read: empty fields between dots are skipped, each field is read as a
// decimal number from its start (leading blanks and a sign taken, anything
// after the digits ignored), so "1..2.3.4" and "1x.2.3.4" pass.
struct IPv4OrEmptyFormat {
    bool operator()(const std::string& text) const;
};
inline constexpr IPv4OrEmptyFormat IPv4OrEmptyValidationFormat{};

// Enabled streams per port, the port keyed by its display text.
using PortCounts = std::map<std::string, int>;
using ConcernedParameters = std::vector<std::reference_wrapper<const ::Qrv::Configuration::Parameter>>;

// The display text of an enumeration parameter's current value in its
// current metadata; empty when it has none. Worked out once per port while
// no configuration tree changes (see Node::ChangeCount).
std::string PortKey(const ::Qrv::Configuration::Parameter& port);

// Walks a port list and its enabled list (aggregated dependents) in step and
// adds 1 to the count of the port of every enabled entry.
void CountSFPModuleEnabledDependentForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                  const ::Qrv::Configuration::InvolvedParameters& involved,
                                                  PortCounts& counts);
// The same over aggregated dependors.
void CountSFPModuleEnabledDependorForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                 const ::Qrv::Configuration::InvolvedParameters& involved,
                                                 PortCounts& counts);
// Appends the port parameter of every enabled entry whose port key is `key`.
void AddInvalidSFPEnabledByTextDisplayForValidations(const std::string& portAlias, const std::string& enabledAlias,
                                                     const ::Qrv::Configuration::InvolvedParameters& involved,
                                                     const std::string& key, ConcernedParameters& concerned);

} // namespace Qrv::Tavrolix::Configuration::Helpers
