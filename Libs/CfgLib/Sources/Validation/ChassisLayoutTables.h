#pragma once
// The channel layouts that each chassis supports beyond its plain codec
// budget, per resolution family, and the layout that the channel layout
// rule looks up in them.

#include <cstddef>
#include <cstdint>

namespace Qrv::Tavrolix::Configuration::Validators {

// The layout of the configured channels, as the tables key it.
struct TargetChannelsConfig
{
    // Super-slow-motion recorders by codec weight.
    unsigned int weight16 = 0;
    unsigned int weight10 = 0;
    unsigned int weight8 = 0;
    unsigned int weight6 = 0;
    unsigned int weight4 = 0;
    unsigned int weight3 = 0;
    unsigned int weight2 = 0;
    // Bit 0: the first super-slow-motion group records on 3G-SDI; bit 1: the
    // second one does.
    std::uint8_t flag3G = 0;
    unsigned int plainRecorders = 0;
    unsigned int players = 0;
};

namespace Layouts {

// One supported layout: the key, then where it is offered.
struct LayoutRow
{
    std::uint8_t weights[7];  // counts of weight 16, 10, 8, 6, 4, 3 and 2
    std::uint8_t flag3G;
    std::uint8_t plainRecorders;
    std::uint8_t players;
    std::uint8_t ordinary;  // N: in an ordinary base configuration
    std::uint8_t trundel;   // T: in a Trundel base configuration
    std::uint8_t dualPyv;   // D: with dual Pyv
};
static_assert(sizeof(LayoutRow) == 13);

// How a found row turns into a code.
enum class Decision : std::uint8_t
{
    S,       // T for base configurations 4 and 6, else N; 15104 when not offered
    S4,      // as S, but only base configuration 4 reads T
    D,       // dual Pyv first (15274), then T, then N (15275 when only D)
    DPrime,  // D without the dual Pyv branch
};

// How a row's 3G flag matches the target's.
enum class FlagMatch : std::uint8_t
{
    ByTruth,  // 0 matches 0; any other row value matches any non-zero flag
    Exact,
};

struct LayoutTable
{
    const char* name;
    const LayoutRow* rows;
    std::size_t count;
    Decision decision;
    FlagMatch flagMatch;
};

// In the order of `Tables`.
enum TableId : std::size_t
{
    Nano4U_SDHD,
    Wz34U_SDHD,
    Wz34U_1080p,
    Wz36U_SDHD,
    Wz36U_1080p,
    Jq6U_SDHD,
    Jq34U_SDHD,
    Jq34U_1080p,
    Jq34U_UHD,
    Jq36U_SDHD,
    Jq36U_1080p,
    Jq36U_UHD,
    Wz4K_SDHD,
    Wz4K_1080p,
    Wz4K_UHD,
    Jq4K_SDHD,
    Jq4K_UHD,
    WzZub_SDHD,
    WzZub_1080p,
    WzZub_1080p_Upscaled_4K,
    WzZub_UHD,
    JqZub_SDHD,
    JqZub_1080p_Upscaled_4K,
    JqZub_UHD,
    WzGO_SDHD,
    WzGO_1080p,
    WzGO_UHD,
    TableCount,
};

extern const LayoutTable Tables[TableCount];

// The first row of the table whose key matches the target, or null.
const LayoutRow* Find(const LayoutTable& table, const TargetChannelsConfig& target);

} // namespace Layouts

} // namespace Qrv::Tavrolix::Configuration::Validators
