// The dependency engine's walk and the serialization of its result.

#include "Dependencies/ConfigurationDependencies.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "ParameterDescriptions/ParameterDescriptions.h"

namespace Qrv::Tavrolix::Configuration {

namespace {

// Serializes creation and deletion of the table; readers that find it built take no lock.
std::mutex instanceMutex;
std::atomic<ConfigurationDependencies*> instance{nullptr};

} // namespace

void ParameterUpdate::AddDependentParameter(int id)
{
    // A dependent reached along several paths is listed once, at its first position. The search is
    // linear in the size of the list.
    if (std::find(dependents_.begin(), dependents_.end(), id) == dependents_.end())
        dependents_.push_back(id);
}

void ParameterUpdate::Serialize(ISerializer& serializer) const
{
    serializer.WriteValue("UpdatedParameter", ParameterDescriptions::GetInstance()->IntegerToUri(updated_));
    serializer.BeginArray("DependentParameters");
    SerializeDependentParametersWithUris(serializer);
    serializer.EndArray();
}

void ParameterUpdate::SerializeDependentParametersWithUris(ISerializer& serializer) const
{
    const ParameterDescriptions& catalogue = *ParameterDescriptions::GetInstance();
    for (int const id : dependents_)
        serializer.WriteArrayValue(catalogue.IntegerToUri(id));
}

ConfigurationDependencies::ConfigurationDependencies()
{
    InitializeData();
}

ConfigurationDependencies* ConfigurationDependencies::GetInstance()
{
    // The acquire load pairs with the release store below, so a non-null pointer comes with a
    // fully built table.
    ConfigurationDependencies* table = instance.load(std::memory_order_acquire);
    if (table != nullptr)
        return table;
    std::lock_guard<std::mutex> const lock(instanceMutex);
    // Another thread may have built the table while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough.
    table = instance.load(std::memory_order_relaxed);
    if (table == nullptr) {
        // A throwing build records nothing; the next call tries again.
        table = new ConfigurationDependencies();
        instance.store(table, std::memory_order_release);
    }
    return table;
}

void ConfigurationDependencies::DeleteInstance()
{
    std::lock_guard<std::mutex> const lock(instanceMutex);
    // Pointers from GetInstance are invalid after this, so callers must be done with them. With no
    // table this deletes null, which does nothing, and the next GetInstance builds a new one.
    delete instance.exchange(nullptr, std::memory_order_acq_rel);
}

bool ConfigurationDependencies::IsResetRequired(const IConfiguration& configuration, bool sourceReset, int dependent,
                                                ResetValuePolicy::Enum policy) const
{
    switch (policy) {
    case ResetValuePolicy::Always:
        return true;
    case ResetValuePolicy::IfInvalid:
        // Code 12543 still keeps the value; 12544 is the first that leads to a reset.
        return configuration.Validate(dependent).GetCode() > 12543;
    case ResetValuePolicy::IfSourceReset:
        return sourceReset;
    default:
        return false;
    }
}

void ConfigurationDependencies::ApplyDependencies(IConfiguration& configuration, ParameterUpdate& update, int id,
                                                  bool sourceReset) const
{
    // A parameter without edges ends the recursion on this branch.
    auto const source = sources_.find(id);
    if (source == sources_.end())
        return;
    for (const auto& [dependent, edge] : source->second.GetDependentParameters()) {
        bool const reset = IsResetRequired(configuration, sourceReset, dependent, edge.policy);
        // An edge marked alwaysReported lists its dependent even when the value is kept; the walk
        // goes deeper only after a reset.
        if (reset || edge.alwaysReported)
            update.AddDependentParameter(dependent);
        if (reset) {
            // The reset comes before the descent, so validity checks further down see the new
            // value.
            configuration.ResetValue(dependent);
            // Passing true makes IfSourceReset edges fire below any reset, even when the walk
            // began with a plain set. Visited ids are not remembered, so the edges must not form a
            // loop of Always resets.
            ApplyDependencies(configuration, update, dependent, true);
        }
    }
}

ParameterUpdate ConfigurationDependencies::ApplyDependencies(IConfiguration& configuration, int id,
                                                             bool sourceReset) const
{
    ParameterUpdate update(id);
    ApplyDependencies(configuration, update, id, sourceReset);
    return update;
}

ParameterUpdate ConfigurationDependencies::ApplyDependenciesWhenSet(IConfiguration& configuration, int id)
{
    // With false, IfSourceReset edges of the parameter itself stay quiet; the reset variant below
    // passes true and fires them. Neither changes the source parameter before walking its edges.
    return GetInstance()->ApplyDependencies(configuration, id, false);
}

ParameterUpdate ConfigurationDependencies::ApplyDependenciesWhenReset(IConfiguration& configuration, int id)
{
    return GetInstance()->ApplyDependencies(configuration, id, true);
}

} // namespace Qrv::Tavrolix::Configuration
