/*
 * Base conversions to each concrete parameter kind: they throw std::bad_cast, so a caller asking
 * for a kind the parameter does not provide gets an exception and has no result to check.
 */
#include "Qrv/Configuration/Parameter.hpp"

#include <typeinfo>

namespace Qrv::Configuration {

const IntegerParameter& Parameter::AsInteger() const { throw std::bad_cast(); }
const StringParameter& Parameter::AsString() const { throw std::bad_cast(); }
const BooleanParameter& Parameter::AsBoolean() const { throw std::bad_cast(); }
const EnumerationParameter& Parameter::AsEnumeration() const { throw std::bad_cast(); }
const ListParameter& Parameter::AsList() const { throw std::bad_cast(); }
const UnionParameter& Parameter::AsUnion() const { throw std::bad_cast(); }

} // namespace Qrv::Configuration
