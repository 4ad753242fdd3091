#pragma once
// The live configuration that all the server's processes see: the value blob
// in the shared memory "ConfigData" with a metadata block beside it in
// "ConfigMetaData". Each process works on the shared blob through a CConfig
// of its own. The live configuration changes only through
// CommitConfiguration and is saved through SaveToFile, both under the
// configuration process lock; reads take no lock.
//
// The process that creates the shared memory builds both blocks and fills
// the blob with defaults while it holds the process lock; a process that
// attaches takes the lock once after mapping, so it never reads a block that
// is still being built. A process that dies holding the lock blocks commits
// and saves (12569) until the lock is removed, which only a restart does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Core/System/Os/Processes/SharedMemory.h"
#include "Dependencies/ProcessLockGuard.h"
#include "ParameterStore/Config.h"

// Bits of the metadata's inter-process flag word. Bit 4 is the analyze flag,
// raised by every commit that changed something; the other bits belong to
// the processes that use them.
enum INTER_PROC_FLAGS : std::uint32_t
{
    INTER_PROC_FLAG_ANALYZE = 0x10,
};

namespace Qrv::Tavrolix::Configuration::Data {

inline constexpr std::uint32_t MetaDataVersion = 28693;

// The metadata block as it lies in shared memory: fixed-width fields only, in
// the processor's (little-endian) byte order, the same in 32-bit and 64-bit
// processes.
template <std::uint32_t Rows>
struct MetaData
{
    std::uint32_t reserved;        // never read
    std::uint32_t dataVersion;     // MetaDataVersion once built
    std::uint32_t uid;             // commits that changed something
    std::uint32_t interProcFlags;  // INTER_PROC_FLAGS
    std::uint8_t changed[Rows];    // per descriptor row, in table order
    std::uint8_t tail[3];
};

using ConfigMetaData = MetaData<CFG_PARAM_COUNT>;
static_assert(CFG_PARAM_COUNT == 5249);
static_assert(sizeof(ConfigMetaData) == 5268);
static_assert(offsetof(ConfigMetaData, dataVersion) == 4);
static_assert(offsetof(ConfigMetaData, uid) == 8);
static_assert(offsetof(ConfigMetaData, interProcFlags) == 12);
static_assert(offsetof(ConfigMetaData, changed) == 16);
static_assert(offsetof(ConfigMetaData, tail) == 5265);

// The value blob as it lies in shared memory, behind one reserved word.
struct SharedBlob
{
    std::uint32_t reserved;
    ConfigData data;
};
static_assert(sizeof(SharedBlob) == 28696);
static_assert(offsetof(SharedBlob, data) == 4);

} // namespace Qrv::Tavrolix::Configuration::Data

namespace Qrv::Tavrolix::Configuration::System {

// One named shared-memory object mapped as a T. The name goes through the
// inter-process name seam. The mapping is released when the holder ends; the
// object itself is never removed.
template <class T>
class SharedObject
{
public:
    SharedObject() = default;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    // Opens the object, creating it when it does not exist, and maps it.
    // False when it cannot be opened, sized or mapped.
    bool Open(const char* name);

    Jvx::Osa::Processes::SharedMemory memory;
    T* object = nullptr;
    // This process created the shared memory (and builds the object).
    bool created = false;

private:
    // Serializes the mapping of every object of this type in the process.
    static std::mutex mapping;
};

class SharedConfiguration
{
public:
    static constexpr const char* metaDataName = "ConfigMetaData";
    static constexpr const char* dataName = "ConfigData";

    using Result = Qrv::Tavrolix::Configuration::Validation::Result;

    // Maps (creating when needed) both objects and builds the CConfig over
    // the shared blob; the creator fills it with defaults. Throws
    // ConfigurationException "Failed to initialize shared object" when an
    // object cannot be created, sized or mapped. `whileFilling`, when given,
    // runs in the creator between building the blocks and filling the blob,
    // with the process lock held (tests slow the creator with it).
    explicit SharedConfiguration(void (*whileFilling)() = nullptr);
    SharedConfiguration(const SharedConfiguration&) = delete;
    SharedConfiguration& operator=(const SharedConfiguration&) = delete;
    virtual ~SharedConfiguration();

    CConfig& GetConfiguration() { return configuration; }
    const CConfig& GetConfiguration() const { return configuration; }

    // Applies the candidate to the live configuration under the process lock
    // and records what changed; 12569 with nothing changed when the lock
    // cannot be had.
    Result CommitConfiguration(CConfig& candidate, unsigned long long mask, SECURITY_LEVEL level, bool force,
                               const ParameterIdentifiers* only);
    // Saves the live configuration to its line file under the process lock
    // (overwriting; the checks run unless withoutChecks), then brings the
    // running IP configuration up to date after a good save.
    CONFIGRETURNCODE SaveToFile(const char* path, bool withoutChecks);
    CONFIGRETURNCODE SaveToFile(const char* path) { return SaveToFile(path, false); }

    ParameterIdentifiers ChangedParametersFromLastCommit() const;
    // False for an identifier without a row.
    bool HasValueChangedDuringLastCommit(CONFIGPARAM id) const;
    void UpdateChangedParametersFromLastCommit(const ParameterIdentifiers& changed);
    bool AreAllParametersThatChangedInLastSetConfigInFilter(unsigned long long mask) const;

    unsigned int UID() const;
    bool CheckInterProcFlag(INTER_PROC_FLAGS flags) const;
    void SetInterProcFlag(INTER_PROC_FLAGS flags);
    // With `clear` false sets the bits; with true clears them when all of
    // them are set, and otherwise leaves the word unchanged.
    void SetInterProcFlag(INTER_PROC_FLAGS flags, bool clear);
    bool IsAnalyzeFlagUp() const;
    void SetAnalyzeFlag(bool up);
    bool IsDataVersionValid() const;
    bool HasCurrentProcessCreatedConfiguration() const;

private:
    // Runs with the process lock held (when it could be had) from before
    // the first object is opened until the blob is filled.
    SharedConfiguration(std::unique_ptr<ProcessLockGuard> guard, void (*whileFilling)());

    std::unique_ptr<SharedObject<Data::ConfigMetaData>> metaData;
    std::unique_ptr<SharedObject<Data::SharedBlob>> data;
    CConfig configuration;
};

// The process-wide shared configuration, built by the first call; a failure
// of the construction reaches that caller as ConfigurationException.
SharedConfiguration& Configuration();

} // namespace Qrv::Tavrolix::Configuration::System
