// The live configuration shared by the server's processes.

#include "ParameterStore/SharedConfiguration.h"

#include <atomic>
#include <cstring>
#include <new>

#include <syslog.h>

#include "Dependencies/ConfigurationException.h"
#include "Dependencies/FeaturesFiles.h"
#include "Dependencies/SystemHardware.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"

namespace Qrv::Tavrolix::Configuration::System {

namespace Bridge = Qrv::Tavrolix::Configuration::IPConfigurationBridgeSlot;
using Data::ConfigMetaData;
using Data::SharedBlob;

template <class T>
std::mutex SharedObject<T>::mapping;

template <class T>
SharedObject<T>::~SharedObject()
{
    // The pointer is null unless Open succeeded, so a holder that failed to open has nothing to
    // unmap.
    if (object != nullptr)
        memory.Unmap(object);
}

template <class T>
bool SharedObject<T>::Open(const char* name)
{
    std::lock_guard<std::mutex> const lock(mapping);
    if (!memory.Open(name, sizeof(T)))
        return false;
    void* const address = memory.Map();
    if (address == nullptr) {
        memory.Close();
        return false;
    }
    // Both fields are set only after the mapping succeeded; after a failure the holder still has a
    // null object and created false.
    created = !memory.Existed();
    object = static_cast<T*>(address);
    return true;
}

// The member bodies live in this source file, so each type that is to be shared needs its
// instantiation here.
template class SharedObject<ConfigMetaData>;
template class SharedObject<SharedBlob>;

namespace {

// The shared words are read and written by several processes at once.
std::atomic_ref<std::uint32_t> Word(std::uint32_t& word)
{
    return std::atomic_ref<std::uint32_t>(word);
}

std::unique_ptr<SharedObject<ConfigMetaData>> OpenMetaData()
{
    auto shared = std::make_unique<SharedObject<ConfigMetaData>>();
    if (!shared->Open(SharedConfiguration::metaDataName))
        throw ConfigurationException("Failed to initialize shared object", __FILE__, __LINE__);
    // Only the creator clears the block. An attaching process must leave it alone, or it would
    // wipe the commit count, flags and change table that others are using.
    if (shared->created) {
        ConfigMetaData* const block = shared->object;
        std::memset(block, 0, sizeof *block);
        block->dataVersion = Data::MetaDataVersion;
    }
    return shared;
}

std::unique_ptr<SharedObject<SharedBlob>> OpenBlob()
{
    auto shared = std::make_unique<SharedObject<SharedBlob>>();
    if (!shared->Open(SharedConfiguration::dataName))
        throw ConfigurationException("Failed to initialize shared object", __FILE__, __LINE__);
    // Constructs the blob in place inside the mapping; doing this when attaching would overwrite
    // the live values.
    if (shared->created)
        ::new (static_cast<void*>(shared->object)) SharedBlob{0, Data::ConfigData()};
    return shared;
}

// Returns the guard even when the lock was not obtained: the failure is logged and construction
// goes on. The guard is on the heap so that it can be handed to the private constructor.
std::unique_ptr<ProcessLockGuard> TakeLock()
{
    auto guard = std::make_unique<ProcessLockGuard>();
    if (!guard->Good())
        syslog(LOG_ERR,
               "Shared configuration: process lock %s not obtained (12569) while mapping; a process that died "
               "holding it blocks the live configuration until restart",
               ProcessLockGuard::mutexName);
    return guard;
}

} // namespace

// Delegation makes the lock cover the member initializers too: the guard is created before the
// private constructor opens the first object and is released once its body has finished.
SharedConfiguration::SharedConfiguration(void (*whileFilling)()) : SharedConfiguration(TakeLock(), whileFilling) {}

// The configuration points into the mapped blob, so it must stay declared after both holders: it
// is then built last and destroyed before the memory is unmapped.
SharedConfiguration::SharedConfiguration(std::unique_ptr<ProcessLockGuard> guard, void (*whileFilling)())
    : metaData(OpenMetaData()), data(OpenBlob()),
      configuration(Data::MakeUndeletableDataPointer(&data->object->data), Hardware(), FeaturesFiles::GetFeatures())
{
    (void)guard;
    if (metaData->created) {
        if (whileFilling != nullptr)
            whileFilling();
        configuration.ResetConfig(CFG_CATEGORY_FULL_MASK, true);
    } else if (!IsDataVersionValid()) {
        // A wrong version is only logged; the object is still constructed, and callers can ask
        // IsDataVersionValid.
        syslog(LOG_WARNING, "Shared configuration: the metadata block is not built (data version %u)",
               static_cast<unsigned>(Word(metaData->object->dataVersion).load()));
    }
}

SharedConfiguration::~SharedConfiguration() = default;

SharedConfiguration::Result SharedConfiguration::CommitConfiguration(CConfig& candidate, unsigned long long mask,
                                                                     SECURITY_LEVEL level, bool force,
                                                                     const ParameterIdentifiers* only)
{
    ProcessLockGuard const guard;
    if (!guard.Good()) {
        syslog(LOG_ERR,
               "Shared configuration: commit refused (12569), process lock %s not obtained; a process that died "
               "holding it blocks commits until restart",
               ProcessLockGuard::mutexName);
        return Result(CFG_RC_LOCK_NOT_OBTAINED, ParameterIdentifiers());
    }
    // The earlier values are needed because the changes are found by comparing before and after,
    // not taken from the result of SetConfig.
    CConfig const before(configuration);
    Result result = configuration.SetConfig(candidate, mask, level, force, only);
    ParameterIdentifiers const changed = before.Compare(configuration);
    // The comparison ignores the result code, so changes made by a commit that reports an error
    // are recorded as well. A commit that changes nothing leaves the flag, the change table and
    // the count as the previous one set them. The count is raised last, after the table is
    // written.
    if (!changed.Empty()) {
        SetAnalyzeFlag(true);
        UpdateChangedParametersFromLastCommit(changed);
        Word(metaData->object->uid).fetch_add(1);
    }
    return result;
}

CONFIGRETURNCODE SharedConfiguration::SaveToFile(const char* path, bool withoutChecks)
{
    ProcessLockGuard const guard;
    if (!guard.Good()) {
        syslog(LOG_ERR,
               "Shared configuration: save refused (12569), process lock %s not obtained; a process that died "
               "holding it blocks saves until restart",
               ProcessLockGuard::mutexName);
        return CFG_RC_LOCK_NOT_OBTAINED;
    }
    CONFIGRETURNCODE const code = configuration.Save(path, true, withoutChecks);
    // Only a good save reaches the running IP configuration; after a failed
    // one the bridge keeps its request for the next good save.
    if (code == CFG_RC_OK && configuration.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7)) {
        if (Bridge::NeedToUpdateRunningConfiguration())
            Bridge::CopyToRunning(static_cast<int>(configuration.GetIntegerParameterValue(CFG_PARAM_QRV_LINE) + 1));
        Bridge::RunningConfigurationUpdated();
    }
    return code;
}

ParameterIdentifiers SharedConfiguration::ChangedParametersFromLastCommit() const
{
    ParameterIdentifiers changed;
    const PARAMDESCRIPTOR* rows = CConfigModel::Definitions().descriptors;
    const std::uint8_t* bytes = metaData->object->changed;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        if (bytes[r] != 0)
            changed.Add(rows[r].id);
    return changed;
}

bool SharedConfiguration::HasValueChangedDuringLastCommit(CONFIGPARAM id) const
{
    const auto& definitions = CConfigModel::Definitions();
    // The validity test has to come first, since the identifier is used as an index into the row
    // table.
    if (!definitions.IsValid(id))
        return false;
    return metaData->object->changed[definitions.rowOfParameter[id]] != 0;
}

void SharedConfiguration::UpdateChangedParametersFromLastCommit(const ParameterIdentifiers& changed)
{
    const auto& definitions = CConfigModel::Definitions();
    std::uint8_t* bytes = metaData->object->changed;
    // The table describes a single commit, so old marks are cleared before new ones are set. No
    // lock is taken here; CommitConfiguration calls this with the process lock held.
    std::memset(bytes, 0, CFG_PARAM_COUNT);
    for (CONFIGPARAM id : changed)
        if (definitions.IsValid(id))
            bytes[definitions.rowOfParameter[id]] = 1;
}

bool SharedConfiguration::AreAllParametersThatChangedInLastSetConfigInFilter(unsigned long long mask) const
{
    // Descriptors keep their categories as two 32-bit halves, so the mask is split the same way.
    // With mask 0x100000001 both halves are 1: a changed row with low mask 1 passes, while one
    // with low mask 2 and high mask 0 makes the answer false. With no changed row the answer is
    // true, even for mask 0.
    auto const low = static_cast<std::uint32_t>(mask);
    auto const high = static_cast<std::uint32_t>(mask >> 32);
    const PARAMDESCRIPTOR* rows = CConfigModel::Definitions().descriptors;
    const std::uint8_t* bytes = metaData->object->changed;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        if (bytes[r] == 0)
            continue;
        if (((low & rows[r].categoryMaskLow) | (high & rows[r].categoryMaskHigh)) == 0)
            return false;
    }
    return true;
}

unsigned int SharedConfiguration::UID() const
{
    return Word(metaData->object->uid).load();
}

bool SharedConfiguration::CheckInterProcFlag(INTER_PROC_FLAGS flags) const
{
    // All requested bits must be set, not just one of them.
    return (Word(metaData->object->interProcFlags).load() & flags) == flags;
}

void SharedConfiguration::SetInterProcFlag(INTER_PROC_FLAGS flags)
{
    Word(metaData->object->interProcFlags).fetch_or(flags);
}

void SharedConfiguration::SetInterProcFlag(INTER_PROC_FLAGS flags, bool clear)
{
    if (!clear) {
        SetInterProcFlag(flags);
        return;
    }
    auto word = Word(metaData->object->interProcFlags);
    std::uint32_t current = word.load();
    // Test and clearing must act on the same value. A failed exchange reloads current, so the test
    // is repeated on the fresh word. Clearing 0x3 turns 0x13 into 0x10, but leaves 0x11 as it is
    // because one of the bits is missing.
    while ((current & flags) == flags && !word.compare_exchange_weak(current, current & ~std::uint32_t{flags})) {
    }
}

bool SharedConfiguration::IsAnalyzeFlagUp() const
{
    return (Word(metaData->object->interProcFlags).load() & INTER_PROC_FLAG_ANALYZE) != 0;
}

void SharedConfiguration::SetAnalyzeFlag(bool up)
{
    // Each branch is one atomic operation on the analyze bit, so other processes' bits in the same
    // word survive.
    auto word = Word(metaData->object->interProcFlags);
    if (up)
        word.fetch_or(INTER_PROC_FLAG_ANALYZE);
    else
        word.fetch_and(~std::uint32_t{INTER_PROC_FLAG_ANALYZE});
}

bool SharedConfiguration::IsDataVersionValid() const
{
    return Word(metaData->object->dataVersion).load() == Data::MetaDataVersion;
}

bool SharedConfiguration::HasCurrentProcessCreatedConfiguration() const
{
    return metaData->created;
}

SharedConfiguration& Configuration()
{
    // Initialization of the local static is thread-safe, and if the constructor throws, the next
    // call tries again.
    static SharedConfiguration configuration;
    return configuration;
}

} // namespace Qrv::Tavrolix::Configuration::System
