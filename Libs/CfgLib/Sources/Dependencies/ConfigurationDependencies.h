#pragma once
// The parameter dependency engine: a fixed table that says, for each source
// parameter, which dependent parameters hang on it and whether a change of
// the source resets them, and the walk that applies it after a write.
//
// The engine knows no store: it resets and validates through IConfiguration.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Dependencies/UnkownParameterException.h"
#include "ParameterStore/ConfigurationParameterDefinitionsData.h"
#include "Validation/Result.h"

namespace Qrv::Tavrolix::Configuration {

struct ResetValuePolicy
{
    enum Enum : std::int32_t
    {
        Never = 0,          // only listed (see alwaysReported)
        Always = 1,         // reset on every change of the source
        IfInvalid = 2,      // reset when the dependent no longer validates
        IfSourceReset = 3,  // reset when the source itself was reset
    };
};

// One edge of the table. Any policy value outside the enumeration behaves as
// Never.
class ParameterDependency
{
public:
    ParameterDependency() = default;
    ParameterDependency(bool alwaysReported_, ResetValuePolicy::Enum policy_)
        : alwaysReported(alwaysReported_), policy(policy_)
    {
    }
    virtual ~ParameterDependency() = default;

    bool alwaysReported = false;  // listed in the update even when not reset
    ResetValuePolicy::Enum policy = ResetValuePolicy::Never;
};

// The edges of one source, by dependent id in ascending order.
class ParameterDependencies
{
public:
    using Map = std::map<int, ParameterDependency>;

    virtual ~ParameterDependencies() = default;

    // The first edge added for a dependent wins; later ones are ignored.
    void AddDependency(int dependent, const ParameterDependency& dependency) { edges_.emplace(dependent, dependency); }
    const Map& GetDependentParameters() const { return edges_; }

private:
    Map edges_;
};

// Receives the items of a serializable object. The system writes through it
// and provides no implementation of its own.
class ISerializer
{
public:
    virtual ~ISerializer() = default;
    virtual void BeginArray(const std::string& key) = 0;
    virtual void EndArray() = 0;
    virtual void WriteValue(const std::string& key, const std::string& value) = 0;
    virtual void WriteArrayValue(const std::string& value) = 0;
};

class ISerializable
{
public:
    virtual ~ISerializable() = default;
    virtual void Serialize(ISerializer& serializer) const = 0;
};

// The written parameter and, in the order first reached, the dependents that
// a client should read again.
class ParameterUpdate : public ISerializable
{
public:
    explicit ParameterUpdate(int updated) : updated_(updated) {}

    // Appends the id unless the list already holds it.
    void AddDependentParameter(int id);
    int GetUpdatedParameter() const { return updated_; }
    const std::vector<int>& GetDependentParameters() const { return dependents_; }

    // "UpdatedParameter" with the URI of the written parameter, then the
    // array "DependentParameters" of the dependents' URIs. An id without a
    // URI raises UnkownParameterException; the items before it have been
    // written.
    void Serialize(ISerializer& serializer) const override;
    void SerializeDependentParametersWithUris(ISerializer& serializer) const;

private:
    int updated_;
    std::vector<int> dependents_;
};

// What the engine needs of a configuration: reset a parameter to its
// default, validate a parameter's current value.
class IConfiguration
{
public:
    virtual ~IConfiguration() = default;
    virtual CONFIGRETURNCODE ResetValue(const std::string& uri) = 0;
    virtual CONFIGRETURNCODE ResetValue(int id) = 0;
    virtual Validation::Result Validate(const std::string& uri) const = 0;
    virtual Validation::Result Validate(int id) const = 0;
};

// The process-wide table. Built on first use (thread-safely) and read-only
// afterwards; a walk changes the configuration, so callers serialize walks
// with the configuration's other writers.
class ConfigurationDependencies
{
public:
    using Map = std::map<int, ParameterDependencies>;

    virtual ~ConfigurationDependencies() = default;

    ConfigurationDependencies(const ConfigurationDependencies&) = delete;
    ConfigurationDependencies& operator=(const ConfigurationDependencies&) = delete;

    static ConfigurationDependencies* GetInstance();
    // Ends the instance; the next GetInstance builds it again. Only while no
    // other thread uses the table.
    static void DeleteInstance();

    // Stores a copy of the edges unless the source is already present (a
    // second Add is ignored, never merged).
    void Add(int source, const ParameterDependencies& dependencies) { sources_.emplace(source, dependencies); }
    const Map& GetDependencies() const { return sources_; }

    bool IsResetRequired(const IConfiguration& configuration, bool sourceReset, int dependent,
                         ResetValuePolicy::Enum policy) const;
    // The walk: depth first, siblings in ascending id order. It keeps no
    // visited set: a dependent reached along two reset paths is listed once
    // but reset and walked once per path. An exception of the configuration
    // leaves the walk; the resets made so far stay.
    void ApplyDependencies(IConfiguration& configuration, ParameterUpdate& update, int id, bool sourceReset) const;
    ParameterUpdate ApplyDependencies(IConfiguration& configuration, int id, bool sourceReset) const;

    // After a write of the parameter.
    static ParameterUpdate ApplyDependenciesWhenSet(IConfiguration& configuration, int id);
    // For a caller that has just reset the parameter itself.
    static ParameterUpdate ApplyDependenciesWhenReset(IConfiguration& configuration, int id);

protected:
    // An empty table filled by InitializeData.
    ConfigurationDependencies();
    // The generated content of the table.
    void InitializeData();

private:
    Map sources_;
};

} // namespace Qrv::Tavrolix::Configuration
