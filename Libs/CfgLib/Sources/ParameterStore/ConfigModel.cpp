/*
 * Keeps all parameter values in one flat blob and gives typed access to them through offsets
 * computed once from the descriptor table. Accessors check the identifier first, then the type,
 * then the caller's buffer, and touch the slot only after that, so a refused call changes nothing.
 * The adapter holds a raw pointer to the blob that `data` owns, so the two must be changed
 * together. Loading, saving and CSV output go through CConfigIO, which works on the same blob
 * through that adapter.
 */
#include "ParameterStore/ConfigModel.h"

#include <algorithm>
#include <cstring>

#include "ParameterStore/ConfigIO.h"

namespace Qrv::Tavrolix::Configuration::Data {

void Destroy(ConfigData* data)
{
    delete data;
}

void DontDestroy(ConfigData*) {}

DataPointer CreateData()
{
    return DataPointer(new ConfigData(), CustomDataDeleter(&Destroy));
}

DataPointer CreateDataCopy(const ConfigData& other)
{
    return DataPointer(new ConfigData(other), CustomDataDeleter(&Destroy));
}

// For a blob owned elsewhere: the deleter does nothing, so the caller must keep `data` alive
// longer than the pointer and a model built on it.
DataPointer MakeUndeletableDataPointer(ConfigData* data)
{
    return DataPointer(data, CustomDataDeleter(&DontDestroy));
}

} // namespace Qrv::Tavrolix::Configuration::Data

namespace {

using namespace Qrv::Tavrolix::Configuration::Data;

Definitions* BuildDefinitions()
{
    auto* definitions = new Definitions;
    definitions->descriptors = ConfigurationParameterDefinitionsData::GetData();
    // -1 marks an identifier without a row; CConfigIO::Load skips the payload of such a record.
    for (auto& row : definitions->rowOfParameter)
        row = -1;
    for (auto& slot : definitions->slotOfParameter)
        slot = Definitions::NoSlot;
    std::uint32_t total = 0;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions->descriptors[r];
        definitions->rowOfParameter[row.id] = static_cast<std::int32_t>(r);
        definitions->valueOffset[r] = total;
        // Offset in the low 24 bits, type above them: type 1 at offset 132 gives 0x01000084. The
        // blob must therefore stay below 16 MiB.
        definitions->slotOfParameter[row.id] = total | row.type << 24;
        // A compact copy of what the load loop needs for each record, so that it reads the much
        // larger descriptor row only when a value changes or is not an integer.
        definitions->rowInfo[r] = {std::uint64_t(row.categoryMaskLow) | std::uint64_t(row.categoryMaskHigh) << 32, total,
                                   static_cast<std::uint8_t>(row.type),
                                   static_cast<std::uint8_t>(row.scope == CFG_SCOPE_SERVER ? 1 : 0),
                                   static_cast<std::uint16_t>(row.id)};
        // Slots are packed without gaps: an integer, a string and another integer land at 0, 4 and
        // 132. A string takes its whole slot whatever its maximum. Save and Compare repeat these
        // sizes, and CConfigIO::SavedFileSize depends on their sum, so they must change together.
        total += row.type == CFG_TYPE_INTEGER ? 4u : row.type == CFG_TYPE_STRING ? CFG_STRING_SLOT_SIZE : row.maximum;
    }
    return definitions;
}

} // namespace

const CConfigModel::DefinitionsTable& CConfigModel::Definitions()
{
    // Never freed: models may outlive static destruction order.
    static const DefinitionsTable* const definitions = BuildDefinitions();
    return *definitions;
}

// The adapter copies the raw pointer out of `data`, so `data` has to be declared before it in the
// class; declaration order, not this list, decides initialization.
CConfigModel::CConfigModel()
    : externalData(false), definitions(&Definitions()), data(CreateData()), adapter(definitions, data.get())
{
}

// Takes over the pointer together with its deleter, and that deleter alone decides whether the
// blob is freed at the end. Setters write straight into the blob handed in, which must not be
// null.
CConfigModel::CConfigModel(DataPointer&& data_)
    : externalData(true), definitions(&Definitions()), data(std::move(data_)), adapter(definitions, data.get())
{
}

// The copy gets a blob of its own even when `other` works on external data.
CConfigModel::CConfigModel(const CConfigModel& other)
    : externalData(false), definitions(other.definitions), data(CreateDataCopy(*other.data)),
      adapter(definitions, data.get())
{
}

CConfigModel& CConfigModel::operator=(const CConfigModel& other)
{
    if (this != &other) {
        // Copied before anything is changed, so a failed allocation leaves this model as it was.
        DataPointer copy = CreateDataCopy(*other.data);
        externalData = false;
        data = std::move(copy);  // the previous blob goes through its own deleter
        // Without this the adapter would still point at the previous blob, which may just have
        // been freed.
        adapter.data = data.get();
    }
    return *this;
}

CConfigModel::~CConfigModel() = default;

CONFIGRETURNCODE CConfigModel::Get(CONFIGPARAM id, char* buffer, int length) const
{
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    if (row.type != CFG_TYPE_STRING)
        return CFG_RC_WRONG_TYPE;
    // Room for the longest value is required, not just for the present one: a maximum of 20 needs
    // 21 bytes. The signed comparison also refuses a negative length.
    if (buffer == nullptr || length < static_cast<int>(row.maximum) + 1)
        return CFG_RC_INVALID_ARGUMENT;
    std::memcpy(buffer, adapter.Slot(id), row.maximum + 1);
    buffer[row.maximum] = '\0';
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigModel::Get(CONFIGPARAM id, void* buffer, int length) const
{
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    if (row.type != CFG_TYPE_RAW)
        return CFG_RC_WRONG_TYPE;
    if (buffer == nullptr || length < static_cast<int>(row.maximum))
        return CFG_RC_INVALID_ARGUMENT;
    std::memcpy(buffer, adapter.Slot(id), row.maximum);
    return CFG_RC_OK;
}

// The identifier in `record` is the input; the rest of its descriptor is overwritten from the
// table, and only the value member that matches the type is filled.
CONFIGRETURNCODE CConfigModel::Get(PARAM_DATA& record) const
{
    CONFIGPARAM const id = record.descriptor.id;
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    record.descriptor = row;
    const std::uint8_t* slot = adapter.Slot(id);
    switch (row.type) {
    case CFG_TYPE_INTEGER:
        record.value = LoadLe32(slot);
        break;
    case CFG_TYPE_STRING:
        std::memcpy(record.text, slot, row.maximum + 1);
        record.text[row.maximum] = '\0';
        break;
    case CFG_TYPE_RAW:
        std::memcpy(record.raw, slot, row.maximum);
        break;
    default:
        break;
    }
    return CFG_RC_OK;
}

// Stores the value as given; the range test with its fallback to the default belongs to
// CConfigIO::Load.
CONFIGRETURNCODE CConfigModel::Set(CONFIGPARAM id, unsigned int value)
{
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    if (definitions->Row(id).type != CFG_TYPE_INTEGER)
        return CFG_RC_WRONG_TYPE;
    StoreLe32(adapter.Slot(id), value);
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigModel::Set(CONFIGPARAM id, const char* text)
{
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    if (row.type != CFG_TYPE_STRING)
        return CFG_RC_WRONG_TYPE;
    if (text == nullptr)
        return CFG_RC_INVALID_ARGUMENT;
    // Looks at no more than maximum + 1 characters. With a maximum of 20, a text of 21 or more
    // yields 21 and is refused, not truncated.
    std::size_t const length = strnlen(text, row.maximum + 1);
    if (length > row.maximum)
        return CFG_RC_INVALID_ARGUMENT;
    auto* slot = reinterpret_cast<char*>(adapter.Slot(id));
    if (std::strncmp(slot, text, CFG_STRING_SLOT_SIZE) != 0) {
        std::memset(slot, 0, length + 1);
        std::memcpy(slot, text, length + 1);
    }
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigModel::Set(CONFIGPARAM id, const void* bytes, int length)
{
    if (!definitions->IsValid(id))
        return CFG_RC_INVALID_ARGUMENT;
    const PARAMDESCRIPTOR& row = definitions->Row(id);
    if (row.type != CFG_TYPE_RAW)
        return CFG_RC_WRONG_TYPE;
    // As unsigned, a length of -1 becomes 4294967295 and is refused too. A shorter value is
    // accepted and replaces only the leading bytes; the rest of the slot keeps its content.
    if (bytes == nullptr || static_cast<unsigned int>(length) > row.maximum)
        return CFG_RC_INVALID_ARGUMENT;
    std::uint8_t* slot = adapter.Slot(id);
    if (std::memcmp(slot, bytes, static_cast<std::size_t>(length)) != 0)
        std::memcpy(slot, bytes, static_cast<std::size_t>(length));
    return CFG_RC_OK;
}

std::uint32_t CConfigModel::GetParameterType(CONFIGPARAM id) const
{
    return definitions->IsValid(id) ? definitions->Row(id).type : CFG_TYPE_RAW + 1;
}

// The pointer leads into the live blob and bypasses the checks of the setters. Assigning to the
// model replaces the blob, so it must be fetched again afterwards.
std::uint8_t* CConfigModel::GetValuePointer(CONFIGPARAM id) const
{
    return definitions->IsValid(id) ? adapter.Slot(id) : nullptr;
}

// Overwrites the blob in place, unlike assignment: value pointers stay valid and an external owner
// sees the new values.
CONFIGRETURNCODE CConfigModel::CopyDataFrom(const DataAdapter& other)
{
    if (other.data != data.get())
        std::memcpy(data->blob, other.data->blob, sizeof data->blob);
    return CFG_RC_OK;
}

bool CConfigModel::Equals(const CConfigModel& other, const PARAMDESCRIPTOR& row) const
{
    const std::uint8_t* mine = adapter.Slot(row.id);
    switch (row.type) {
    case CFG_TYPE_INTEGER:
        // Both slots sit at the same offset of a blob of the same layout.
        return std::memcmp(other.adapter.Slot(row.id), mine, 4) == 0;
    // Compared as text, so bytes behind the terminator, such as the tail of a longer earlier value
    // that Set left there, do not count.
    case CFG_TYPE_STRING: {
        char text[CFG_STRING_SLOT_SIZE] = {};
        other.Get(row.id, text, sizeof text);
        return std::strncmp(text, reinterpret_cast<const char*>(mine), row.maximum + 1) == 0;
    }
    case CFG_TYPE_RAW:
        return std::memcmp(other.adapter.Slot(row.id), mine, std::min<std::uint32_t>(row.maximum, CFG_RAW_BUFFER_SIZE)) ==
               0;
    default:
        return true;
    }
}

// An unknown identifier gives false, even when a model is compared with itself.
bool CConfigModel::Equals(const CConfigModel& other, CONFIGPARAM id) const
{
    return definitions->IsValid(id) && Equals(other, definitions->Row(id));
}

// Rows outside the mask are ignored, so a mask that matches no row gives true.
bool CConfigModel::Equals(const CConfigModel& other, unsigned long long mask) const
{
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions->descriptors[r];
        if (MatchesCategory(mask, row) && !Equals(other, row))
            return false;
    }
    return true;
}

bool CConfigModel::Equals(const CConfigModel& other) const
{
    return Equals(other, CFG_CATEGORY_FULL_MASK);
}

Qrv::Tavrolix::Configuration::ParameterIdentifiers CConfigModel::Compare(const CConfigModel& other) const
{
    // Every commit of the live configuration compares the whole blob. Whole
    // blocks of equal bytes are found first; only the rows whose slot
    // reaches into a block that differs are compared one by one.
    constexpr std::uint32_t Block = 256;
    // Rounded up: 700 bytes would make three blocks, the last of 188. Relies on the blob filling
    // the whole of ConfigData.
    constexpr std::uint32_t Blocks = (sizeof(ConfigData) + Block - 1) / Block;
    const std::uint8_t* const mine = adapter.data->blob;
    const std::uint8_t* const theirs = other.adapter.data->blob;
    bool blockEqual[Blocks];
    for (std::uint32_t b = 0; b < Blocks; ++b) {
        std::uint32_t const begin = b * Block;
        std::uint32_t const size = std::min<std::uint32_t>(Block, sizeof(ConfigData) - begin);
        blockEqual[b] = std::memcmp(mine + begin, theirs + begin, size) == 0;
    }
    Qrv::Tavrolix::Configuration::ParameterIdentifiers differences;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const auto& info = definitions->rowInfo[r];
        std::uint32_t const size = info.type == CFG_TYPE_INTEGER  ? 4u
                                   : info.type == CFG_TYPE_STRING ? CFG_STRING_SLOT_SIZE
                                                                  : definitions->descriptors[r].maximum;
        // An empty value cannot differ, and at offset 0 the end computed below would wrap round to
        // a huge block number.
        if (size == 0)
            continue;
        // A string at offset 252 covers bytes 252 to 379 and so depends on blocks 0 and 1.
        std::uint32_t const first = info.offset / Block;
        std::uint32_t const last = (info.offset + size - 1) / Block;
        bool same = true;
        for (std::uint32_t b = first; b <= last && same; ++b)
            same = blockEqual[b];
        if (same)
            continue;
        // A differing block proves nothing about this row: the difference may lie in a neighbour
        // or behind a string's terminator.
        bool const equal = info.type == CFG_TYPE_INTEGER
                               ? std::memcmp(mine + info.offset, theirs + info.offset, 4) == 0
                               : Equals(other, definitions->descriptors[r]);
        if (!equal)
            differences.Add(definitions->descriptors[r].id);
    }
    return differences;
}

// Records are applied to the blob as they are read, so an error part way keeps the changes made
// before it. Parameters absent from the file keep their values.
CONFIGRETURNCODE CConfigModel::Load(const char* path, CONFIGPARAM& lastIdentifier, LoadFilter filter)
{
    return CConfigIO::Load(adapter, path, *definitions, lastIdentifier, filter);
}

CONFIGRETURNCODE CConfigModel::Save(const char* path, bool overwrite)
{
    return CConfigIO::Save(adapter, path, *definitions, CFG_PARAM_COUNT, overwrite);
}

// Writes CSV. A null path is turned into an empty one, which ExportToCsv answers with
// CFG_RC_NO_FILE_NAME.
CONFIGRETURNCODE CConfigModel::ExportToLog(const char* path)
{
    return CConfigIO::ExportToCsv(adapter, path == nullptr ? std::string() : std::string(path), *definitions,
                                  CFG_PARAM_COUNT);
}

// Converts the file at `path` through a temporary blob; the values of this model are neither used
// nor changed.
CONFIGRETURNCODE CConfigModel::ConvertToCsv(const char* path)
{
    return CConfigIO::ConvertToCsv(path == nullptr ? std::string() : std::string(path), *definitions);
}
