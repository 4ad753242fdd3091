#pragma once
// Rule records of the validation framework. Rule functions are plain
// function pointers that only read the store.

#include <cstdint>
#include <vector>

#include "Dependencies/ParameterIdentifiers.h"
#include "Validation/Result.h"
#include "Validation/Uri.h"

class CConfigControl;

namespace Qrv::Tavrolix::Configuration::Validation {

// Codes of rules and validators: signed 32-bit, callers test the low 16 bits.
using RuleCode = std::int32_t;

using ConfigurationRuleFunction = Result (*)(const CConfigControl&);
using ParameterRuleFunction = RuleCode (*)(const CConfigControl&, unsigned int value);
using ParameterArrayRuleFunction = RuleCode (*)(const CConfigControl&, unsigned int position, unsigned int value);

struct Rule
{
    ConfigurationRuleFunction function;
};

struct ParameterRule
{
    ParameterRuleFunction function;
    CONFIGPARAM parameter;
    ParameterIdentifiers parameters;  // the parameter alone
};

struct ParameterArrayRule
{
    CONFIGPARAM first;
    CONFIGPARAM last;  // inclusive
    ParameterArrayRuleFunction function;
    ParameterIdentifiers parameters;  // first to last
};

class ScopedRule
{
public:
    ScopedRule(Scope scope_, Rule rule_) : scope(std::move(scope_)), rule(rule_) {}
    virtual ~ScopedRule() = default;
    Scope scope;
    Rule rule;
};

class ScopedParameterRule
{
public:
    ScopedParameterRule(Scope scope_, ParameterRule rule_) : scope(std::move(scope_)), rule(std::move(rule_)) {}
    virtual ~ScopedParameterRule() = default;
    Scope scope;
    ParameterRule rule;
};

class ScopedParameterArrayRule
{
public:
    ScopedParameterArrayRule(Scope scope_, ParameterArrayRule rule_) : scope(std::move(scope_)), rule(std::move(rule_))
    {
    }
    virtual ~ScopedParameterArrayRule() = default;
    Scope scope;
    ParameterArrayRule rule;
};

// The rules of one parameter, in the order they were added.
class ParameterRules
{
public:
    ParameterRules() = default;
    virtual ~ParameterRules() = default;
    void AddRule(const ParameterRule& rule) { rules.push_back(rule); }
    // The first non-zero code wins, with the rule's parameter.
    Result Validate(const CConfigControl& store, unsigned int value) const;

private:
    std::vector<ParameterRule> rules;
};

// The array rules that cover one parameter, in the order they were added.
class ParameterArrayRules
{
public:
    ParameterArrayRules() = default;
    virtual ~ParameterArrayRules() = default;
    void AddRule(const ParameterArrayRule& rule) { rules.push_back(rule); }
    // The first non-zero code wins, with the validated parameter alone.
    Result Validate(const CConfigControl& store, CONFIGPARAM parameter, unsigned int value) const;

private:
    std::vector<ParameterArrayRule> rules;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
