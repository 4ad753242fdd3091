#pragma once
// The descriptor table of the legacy parameters and the records that cross
// the store's interface: one descriptor row per parameter, the record of a
// parameter with its value, the selector of a line-file load and the result
// codes of the store's core.

#include <cstdint>

#include "ParameterStore/ConfigParam.h"

// Result of the store's operations. Callers test the low 16 bits only:
// 0 success, 1 success with a protected parameter changed, 0x3000 to 0x30FF
// warnings, 0x3100 and above errors.
using CONFIGRETURNCODE = std::uint16_t;

inline constexpr CONFIGRETURNCODE CFG_RC_OK = 0;
inline constexpr CONFIGRETURNCODE CFG_RC_PROTECTED_CHANGED = 1;
inline constexpr CONFIGRETURNCODE CFG_RC_FIRST_WARNING = 12288;
inline constexpr CONFIGRETURNCODE CFG_RC_FIRST_ERROR = 12544;
inline constexpr CONFIGRETURNCODE CFG_RC_INVALID_ARGUMENT = 12544;  // unknown id or unusable buffer
inline constexpr CONFIGRETURNCODE CFG_RC_WRONG_TYPE = 12545;
inline constexpr CONFIGRETURNCODE CFG_RC_OUT_OF_BOUNDS = 12546;
inline constexpr CONFIGRETURNCODE CFG_RC_NO_FILE_NAME = 12560;
inline constexpr CONFIGRETURNCODE CFG_RC_DAMAGED_FILE = 12561;
inline constexpr CONFIGRETURNCODE CFG_RC_FILE_EXISTS = 12565;
inline constexpr CONFIGRETURNCODE CFG_RC_CANNOT_CREATE = 12567;
inline constexpr CONFIGRETURNCODE CFG_RC_LOCK_NOT_OBTAINED = 12569;
inline constexpr CONFIGRETURNCODE CFG_RC_LIVE_CONFIGURATION = 12571;
inline constexpr CONFIGRETURNCODE CFG_RC_HEADER_UNREADABLE = 12577;
inline constexpr CONFIGRETURNCODE CFG_RC_CANNOT_OPEN = 12580;

// Kind of value a parameter holds.
inline constexpr std::uint32_t CFG_TYPE_INTEGER = 0;  // 4-byte slot
inline constexpr std::uint32_t CFG_TYPE_STRING = 1;   // 128-byte slot
inline constexpr std::uint32_t CFG_TYPE_RAW = 2;      // slot of `maximum` bytes

inline constexpr std::uint32_t CFG_SCOPE_SERVER = 1;
inline constexpr std::uint32_t CFG_NO_APPLY_ORDER = 0xFFFFFFFFu;
inline constexpr std::uint32_t CFG_STRING_SLOT_SIZE = 128;
inline constexpr std::uint32_t CFG_RAW_BUFFER_SIZE = 1024;
inline constexpr std::uint32_t CFG_NAME_SIZE = 60;

// Category mask bits of the high word (bit 8 = bit 40 of a 64-bit mask).
inline constexpr std::uint32_t CFG_CATEGORY_HIGH_VOLATILE = 1u << 8;
inline constexpr std::uint32_t CFG_CATEGORY_HIGH_RESET_ON_REQUEST = 1u << 10;
inline constexpr std::uint64_t CFG_CATEGORY_FULL_MASK = ~0ull;
// The configuration-name category (bit 14 of the low word).
inline constexpr std::uint64_t CFG_CATEGORY_CONFIG_NAME = 1ull << 14;

// One row of the descriptor table.
struct PARAMDESCRIPTOR
{
    CONFIGPARAM id;
    std::uint32_t scope;
    std::uint32_t type;
    std::uint32_t categoryMaskLow;
    std::uint32_t categoryMaskHigh;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t defaultValue;
    std::uint32_t securityLevel;
    std::uint32_t applyOrder;
    std::uint32_t dynamicLimits;
    char name[CFG_NAME_SIZE];
};
static_assert(sizeof(PARAMDESCRIPTOR) == 104);

// A parameter with everything known about it. A read fills the descriptor and
// the value field of the parameter's type only.
struct PARAM_DATA
{
    PARAMDESCRIPTOR descriptor;
    std::uint32_t value;
    char text[CFG_STRING_SLOT_SIZE];
    std::uint8_t raw[CFG_RAW_BUFFER_SIZE];
};

// What a line-file load takes: a category mask and two one-byte switches,
// loadAll (low byte of flags) and includeServerScope (high byte).
struct LoadFilter
{
    std::uint64_t mask;
    std::uint16_t flags;

    bool LoadAll() const { return (flags & 0x00FFu) != 0; }
    bool IncludeServerScope() const { return (flags & 0xFF00u) != 0; }
};

inline constexpr std::uint16_t CFG_LOAD_ALL = 0x0001;
inline constexpr std::uint16_t CFG_LOAD_SERVER_SCOPE = 0x0100;

class ConfigurationParameterDefinitionsData
{
public:
    // First of the CFG_PARAM_COUNT rows, in ascending identifier order.
    static const PARAMDESCRIPTOR* GetData() { return definitions; }

private:
    static const PARAMDESCRIPTOR definitions[CFG_PARAM_COUNT];
};

namespace Qrv::Tavrolix::Configuration::Data {

// Range rule of an integer parameter: unsigned limits when minimum <= maximum
// read unsigned, otherwise both limits and the value read signed.
inline bool IsInRange(const PARAMDESCRIPTOR& row, std::uint32_t value)
{
    if (row.minimum <= row.maximum)
        return row.minimum <= value && value <= row.maximum;
    auto const v = static_cast<std::int32_t>(value);
    return static_cast<std::int32_t>(row.minimum) <= v && v <= static_cast<std::int32_t>(row.maximum);
}

// Category filter, compare variant (comparison and reset).
inline bool MatchesCategory(std::uint64_t mask, const PARAMDESCRIPTOR& row)
{
    if (mask == CFG_CATEGORY_FULL_MASK)
        return true;
    auto const low = static_cast<std::uint32_t>(mask);
    auto const high = static_cast<std::uint32_t>(mask >> 32) & ~(CFG_CATEGORY_HIGH_VOLATILE | CFG_CATEGORY_HIGH_RESET_ON_REQUEST);
    return ((low & row.categoryMaskLow) | (high & row.categoryMaskHigh)) != 0;
}

// Category filter, load variant, on a row's category words (low | high <<
// 32) and scope: true when the load skips the row.
inline bool IsSkippedByLoad(const LoadFilter& filter, std::uint64_t categories, bool serverScope)
{
    if (filter.LoadAll())
        return false;
    if ((categories >> 32 & CFG_CATEGORY_HIGH_VOLATILE) != 0)
        return true;
    if (serverScope && !filter.IncludeServerScope())
        return true;
    if (filter.mask == CFG_CATEGORY_FULL_MASK)
        return false;
    // Low half against the low word, high half against the high word.
    return (filter.mask & categories) == 0;
}

inline bool IsSkippedByLoad(const LoadFilter& filter, const PARAMDESCRIPTOR& row)
{
    return IsSkippedByLoad(filter, std::uint64_t(row.categoryMaskLow) | std::uint64_t(row.categoryMaskHigh) << 32,
                           row.scope == CFG_SCOPE_SERVER);
}

} // namespace Qrv::Tavrolix::Configuration::Data
