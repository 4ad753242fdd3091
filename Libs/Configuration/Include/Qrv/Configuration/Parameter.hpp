/*
 * Declares how a parameter is reached without knowing its node class. A caller holding the untyped
 * view asks an Is method, then takes the typed interface from the matching As method. That
 * interface comes back as a const reference, which allows reading the value and metadata but not
 * setting or validating.
 */
#pragma once

#include <string>
#include <vector>

#include "Qrv/Configuration/ParameterMetadata.hpp"

namespace Qrv::Configuration {

// Declarations need no more than these names, but code that calls the methods returning them must
// include the full types.
class SetValueResult;
class ValidationResults;
struct IntegerValueMetadata;
struct BooleanValueMetadata;
struct StringValueMetadata;
class EnumerationValueMetadata;
struct ListValueMetadata;
struct UnionValueMetadata;

// The typed interface of one parameter kind.
template <class T, class PM>
class ConcreteParameter {
public:
    virtual ~ConcreteParameter() = default;
    virtual const T& GetValue() const = 0;
    virtual SetValueResult SetValue(const T& value) = 0;
    // PM also keeps kinds apart that share a value type: string and enumeration parameters both
    // hold std::string.
    virtual PM GetMetadata() const = 0;
    virtual ValidationResults ValidateValue() = 0;
    virtual ValidationResults ValidateValue(const T& value) = 0;
};

using IntegerParameter = ConcreteParameter<int, ParameterMetadata<IntegerValueMetadata>>;
using BooleanParameter = ConcreteParameter<bool, ParameterMetadata<BooleanValueMetadata>>;
using StringParameter = ConcreteParameter<std::string, ParameterMetadata<StringValueMetadata>>;
using EnumerationParameter = ConcreteParameter<std::string, ParameterMetadata<EnumerationValueMetadata>>;
using ListParameter = ConcreteParameter<unsigned int, ParameterMetadata<ListValueMetadata>>;
using UnionParameter = ConcreteParameter<std::vector<std::string>, ParameterMetadata<UnionValueMetadata>>;

// The untyped view of a parameter: each kind answers its own Is/As pair;
// asking another kind's view throws std::bad_cast.
class Parameter {
public:
    virtual ~Parameter() = default;
    // A kind must override both halves of its pair; with only the Is half, the answer would be
    // true and the As call would still throw.
    virtual bool IsInteger() const { return false; }
    virtual const IntegerParameter& AsInteger() const;
    virtual bool IsString() const { return false; }
    virtual const StringParameter& AsString() const;
    virtual bool IsBoolean() const { return false; }
    virtual const BooleanParameter& AsBoolean() const;
    virtual bool IsEnumeration() const { return false; }
    virtual const EnumerationParameter& AsEnumeration() const;
    virtual bool IsList() const { return false; }
    virtual const ListParameter& AsList() const;
    virtual bool IsUnion() const { return false; }
    virtual const UnionParameter& AsUnion() const;
};

} // namespace Qrv::Configuration
