#pragma once
// The raw store: all values of one configuration line in one contiguous
// blob, addressed by parameter identifier through the descriptor table, with
// type and size checks but no knowledge of what the parameters mean.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "Dependencies/ParameterIdentifiers.h"
#include "ParameterStore/ConfigurationParameterDefinitionsData.h"

namespace Qrv::Tavrolix::Configuration::Data {

inline constexpr std::uint32_t BlobSize = 28692;
inline constexpr std::uint32_t IdentifierCount = 25618;

// Holder of one value blob: the slots of all parameters in table order,
// integers in little-endian order. Plain bytes and nothing else (no virtual
// table), so that a holder can lie in shared memory at the same place in a
// 32-bit and a 64-bit process.
template <std::uint32_t Size>
class Data
{
public:
    Data() : blob{} {}
    Data(const Data&) = default;
    Data& operator=(const Data&) = default;
    ~Data() = default;

    std::uint8_t blob[Size];
};

using ConfigData = Data<BlobSize>;
static_assert(sizeof(ConfigData) == BlobSize);
static_assert(std::is_standard_layout_v<ConfigData> && std::is_trivially_copyable_v<ConfigData>);

// Deleter of an owning blob pointer: either frees the blob (Destroy) or
// leaves it alone (DontDestroy, for blobs in shared memory).
class CustomDataDeleter
{
public:
    CustomDataDeleter() = default;
    explicit CustomDataDeleter(std::function<void(ConfigData*)> function) : function_(std::move(function)) {}
    // std::bad_function_call when no function was given.
    void operator()(ConfigData* data) const { function_(data); }

private:
    std::function<void(ConfigData*)> function_;
};

using DataPointer = std::unique_ptr<ConfigData, CustomDataDeleter>;

void Destroy(ConfigData* data);
void DontDestroy(ConfigData* data);
DataPointer CreateData();
DataPointer CreateDataCopy(const ConfigData& other);
DataPointer MakeUndeletableDataPointer(ConfigData* data);

// Process-wide lookup built once from the descriptor table: the row of each
// identifier (-1 when unassigned) and the offset of each row's slot.
template <std::uint32_t Rows, std::uint32_t Ids>
struct ParameterDefinitions
{
    const PARAMDESCRIPTOR* descriptors;
    std::int32_t rowOfParameter[Ids];
    std::uint32_t valueOffset[Rows];
    // What the typed reads and the line-file load ask of a row, packed in
    // one 16-byte entry so that they do not touch the descriptor rows.
    struct RowInfo
    {
        std::uint64_t categoryMask;  // categoryMaskLow | categoryMaskHigh << 32
        std::uint32_t offset;        // as valueOffset
        std::uint8_t type;
        std::uint8_t serverScope;
        std::uint16_t id;  // identifiers end at 25617
    };
    RowInfo rowInfo[Rows];
    // Per identifier, for the typed integer read: the slot offset in bits 0
    // to 23 and the type above, or NoSlot for an unassigned identifier.
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
    std::uint32_t slotOfParameter[Ids];

    bool IsValid(std::uint32_t id) const { return id < Ids && rowOfParameter[id] >= 0; }
    // Defined for valid identifiers only.
    const PARAMDESCRIPTOR& Row(std::uint32_t id) const { return descriptors[rowOfParameter[id]]; }
    std::uint32_t Offset(std::uint32_t id) const { return valueOffset[rowOfParameter[id]]; }
};

using Definitions = ParameterDefinitions<CFG_PARAM_COUNT, IdentifierCount>;

// The pair (definitions, blob) through which values are addressed. Owns
// nothing.
template <std::uint32_t Size, std::uint32_t Rows, class Id, std::uint32_t Ids>
class DataAdapter
{
public:
    DataAdapter(const ParameterDefinitions<Rows, Ids>* definitions_, Data<Size>* data_)
        : definitions(definitions_), data(data_)
    {
    }
    DataAdapter(const DataAdapter&) = default;
    DataAdapter& operator=(const DataAdapter&) = default;
    virtual ~DataAdapter() = default;

    std::uint8_t* Slot(Id id) const { return data->blob + definitions->Offset(id); }

    const ParameterDefinitions<Rows, Ids>* definitions;
    Data<Size>* data;
};

using ConfigDataAdapter = DataAdapter<BlobSize, CFG_PARAM_COUNT, CONFIGPARAM, IdentifierCount>;

// Reads and writes of a 32-bit little-endian value in a slot, whatever the
// host's order.
inline std::uint32_t LoadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

} // namespace Qrv::Tavrolix::Configuration::Data

// One configuration line's values, in a blob of its own or in one handed over
// (shared memory). Takes no lock.
class CConfigModel
{
public:
    using ConfigData = Qrv::Tavrolix::Configuration::Data::ConfigData;
    using DataPointer = Qrv::Tavrolix::Configuration::Data::DataPointer;
    using DefinitionsTable = Qrv::Tavrolix::Configuration::Data::Definitions;
    using DataAdapter = Qrv::Tavrolix::Configuration::Data::ConfigDataAdapter;

    CConfigModel();
    // Works on the given blob (externalData true); the deleter decides
    // whether it is ever freed.
    explicit CConfigModel(DataPointer&& data);
    // Always a private copy.
    CConfigModel(const CConfigModel& other);
    CConfigModel& operator=(const CConfigModel& other);
    virtual ~CConfigModel();

    // Built on first use, thread-safely; lives until the process ends.
    static const DefinitionsTable& Definitions();

    bool IsParameterIdentifierValid(CONFIGPARAM id) const { return definitions->IsValid(id); }

    // The hot path of the board runtime: inline, no allocation, no lock.
    CONFIGRETURNCODE Get(CONFIGPARAM id, unsigned int& value) const
    {
        if (id >= Qrv::Tavrolix::Configuration::Data::IdentifierCount)
            return CFG_RC_INVALID_ARGUMENT;
        std::uint32_t const slot = definitions->slotOfParameter[id];
        if (slot == DefinitionsTable::NoSlot)
            return CFG_RC_INVALID_ARGUMENT;
        if ((slot >> 24) != CFG_TYPE_INTEGER)
            return CFG_RC_WRONG_TYPE;
        value = Qrv::Tavrolix::Configuration::Data::LoadLe32(adapter.data->blob + slot);
        return CFG_RC_OK;
    }
    CONFIGRETURNCODE Get(CONFIGPARAM id, char* buffer, int length) const;
    CONFIGRETURNCODE Get(CONFIGPARAM id, void* buffer, int length) const;
    CONFIGRETURNCODE Get(PARAM_DATA& data) const;

    CONFIGRETURNCODE Set(CONFIGPARAM id, unsigned int value);
    CONFIGRETURNCODE Set(CONFIGPARAM id, const char* text);
    CONFIGRETURNCODE Set(CONFIGPARAM id, const void* bytes, int length);

    // Defined for valid identifiers only; CFG_TYPE_INTEGER + 3 (no type) and
    // null otherwise.
    std::uint32_t GetParameterType(CONFIGPARAM id) const;
    std::uint8_t* GetValuePointer(CONFIGPARAM id) const;

    CONFIGRETURNCODE CopyDataFrom(const DataAdapter& other);

    bool Equals(const CConfigModel& other, const PARAMDESCRIPTOR& row) const;
    // False for an identifier without a row.
    bool Equals(const CConfigModel& other, CONFIGPARAM id) const;
    bool Equals(const CConfigModel& other, unsigned long long mask) const;
    bool Equals(const CConfigModel& other) const;
    Qrv::Tavrolix::Configuration::ParameterIdentifiers Compare(const CConfigModel& other) const;

    CONFIGRETURNCODE Load(const char* path, CONFIGPARAM& lastIdentifier, LoadFilter filter);
    CONFIGRETURNCODE Save(const char* path, bool overwrite);
    CONFIGRETURNCODE ExportToLog(const char* path);
    CONFIGRETURNCODE ConvertToCsv(const char* path);

    const DataAdapter& Adapter() const { return adapter; }
    bool HasExternalData() const { return externalData; }

protected:
    bool externalData;
    const DefinitionsTable* definitions;
    DataPointer data;
    DataAdapter adapter;
};
