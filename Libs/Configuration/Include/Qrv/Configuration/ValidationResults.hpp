#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Parameter;
class ParameterIterator;

// The outcome of one check: a success, or a failure with its message and
// the absolute URIs of the parameters it concerns.
class ValidationResult {
public:
    ValidationResult() = default;
    explicit ValidationResult(const std::string& message);
    ValidationResult(const std::string& message, std::vector<URI>&& uris);
    ValidationResult(const std::string& message, std::vector<std::reference_wrapper<const Parameter>>&& parameters);
    ValidationResult(const std::string& message, ParameterIterator first, ParameterIterator last);

    bool IsValid() const { return valid_; }
    const std::string& GetMessage() const { return message_; }
    const std::vector<URI>& GetParameters() const { return parameters_; }

private:
    bool valid_ = true;
    std::string message_;
    std::vector<URI> parameters_;
};

// A result with a priority: the smaller number is the more important one.
class PrioritizedValidationResult : public ValidationResult {
public:
    PrioritizedValidationResult(ValidationResult&& result) : ValidationResult(std::move(result)) {}
    PrioritizedValidationResult(ValidationResult&& result, int32_t priority)
        : ValidationResult(std::move(result)), priority_(priority) {}

    int32_t GetPriority() const { return priority_; }

    // Failures before successes, then by ascending priority number.
    bool operator<(const PrioritizedValidationResult& other) const
    {
        if (IsValid() != other.IsValid())
            return !IsValid();
        return priority_ < other.priority_;
    }
    bool operator>(const PrioritizedValidationResult& other) const { return other < *this; }
    bool operator<=(const PrioritizedValidationResult& other) const { return !(other < *this); }
    bool operator>=(const PrioritizedValidationResult& other) const { return !(*this < other); }

private:
    int32_t priority_ = 0;
};

// The ordered set of results: at most one failure per priority, the first
// one added stays.
class ValidationResults {
public:
    using container_type = std::set<PrioritizedValidationResult>;
    using const_iterator = container_type::const_iterator;
    using const_reverse_iterator = container_type::const_reverse_iterator;

    ValidationResults() = default;
    ValidationResults(PrioritizedValidationResult&& result) { results_.insert(std::move(result)); }

    void Add(PrioritizedValidationResult&& result);
    void Merge(ValidationResults&& other);
    void Merge(const ValidationResults& other);

    bool IsValid() const { return results_.empty() || results_.begin()->IsValid(); }
    explicit operator bool() const { return IsValid(); }
    bool Empty() const { return results_.empty(); }

    // The first result; for an empty set, a shared success of priority 0.
    const PrioritizedValidationResult& HighestPriorityValidationResult() const;

    const_iterator begin() const { return results_.begin(); }
    const_iterator end() const { return results_.end(); }
    const_iterator cbegin() const { return results_.cbegin(); }
    const_iterator cend() const { return results_.cend(); }
    const_reverse_iterator crbegin() const { return results_.crbegin(); }
    const_reverse_iterator crend() const { return results_.crend(); }

private:
    container_type results_;
};

} // namespace Qrv::Configuration
