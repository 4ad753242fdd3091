// The channel layout rule: the players and recorders against the codec
// budget of the chassis, and the supported layouts of the chassis when the
// budget is exceeded.

#include <algorithm>

#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChassisLayoutTables.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace Layouts {

// Turns the store's players and recorders into a layout of counts per codec weight, adds up the
// codec units it needs, and accepts it on budget, looks it up in a chassis table, or does both,
// depending on chassis and video mode. A table lookup runs from a SearchConfig method through
// Search to Find and, for a matching row, on to Decide. The steps share one rule code that starts
// as over budget; a lookup without a match leaves it alone, so it has to be set before the search.
// Find returns the first matching row as a pointer into the table.
const LayoutRow* Find(const LayoutTable& table, const TargetChannelsConfig& target)
{
    // The order 16, 10, 8, 6, 4, 3, 2 has to be that of the row's weights array, since the
    // comparison below goes by position.
    unsigned int const weights[7] = {target.weight16, target.weight10, target.weight8, target.weight6,
                                     target.weight4,  target.weight3,  target.weight2};
    for (std::size_t i = 0; i < table.count; ++i) {
        const LayoutRow& row = table.rows[i];
        // Exact tells the flag values 1, 2 and 3 apart; otherwise only zero against non-zero
        // counts. A target flag of 2 thus matches a row with 1 in the loose case but not in the
        // exact one.
        bool const flagMatches = table.flagMatch == FlagMatch::Exact ? row.flag3G == target.flag3G
                                                                      : (row.flag3G != 0) == (target.flag3G != 0);
        // Each count has to be equal, not just the sum: two recorders of weight 3 do not match a
        // row with one recorder of weight 6.
        if (flagMatches && row.plainRecorders == target.plainRecorders && row.players == target.players &&
            std::equal(std::begin(weights), std::end(weights), std::begin(row.weights)))
            return &row;
    }
    // Search takes null as "no such layout" and keeps the code it was given.
    return nullptr;
}

} // namespace Layouts

namespace {

using RuleCode = Validation::RuleCode;
using Validation::Result;

// A code of 0 means accepted throughout, so no refusal may be 0. This one is reported against the
// base configuration parameter, the others against the player and recorder counts.
constexpr RuleCode NotOffered = 15104;     // not in this base configuration
constexpr RuleCode OverBudget = 15144;     // more channels than the chassis carries
// For counts that cannot be turned into a layout at all: more than 12 recorders, or more spyv
// recorders than recorders.
constexpr RuleCode LayoutUnbuildable = 15162;
constexpr RuleCode NotWithDualPyv = 15274;
constexpr RuleCode OnlyWithDualPyv = 15275;
constexpr RuleCode WrongCodecs = 15282;    // codec generation of another chassis
constexpr RuleCode WrongModuleCount = 15271;
constexpr RuleCode NoUpscaledLayout = 15310;

// Size of the weights array handed to GetRecInfos and indexed per recorder, so the recorder count
// has to be checked against it before that call.
constexpr unsigned int MaxRecorders = 12;

// On base configurations other than 0 and 2 the dual pyv setting is not even read, and the D
// decision goes on to the DPrime rules.
bool DualPyvOnPyvBase(const CConfigControl& store, unsigned int baseConfig)
{
    return (baseConfig == 0 || baseConfig == 2) && store.IsDualPyvEnabled();
}

// Maps a found row to 0 when the row's flag for the current kind of base configuration is set,
// otherwise to the reason for refusing. The table's decision chooses which flags count, so rows
// with equal flags can give different codes in different tables.
RuleCode Decide(const CConfigControl& store, Layouts::Decision decision, const Layouts::LayoutRow& row,
                unsigned int baseConfig)
{
    using Layouts::Decision;
    bool const trundel = CConfigControl::IsBaseConfigTrundel(baseConfig);
    switch (decision) {
    case Decision::S:
        return (trundel ? row.trundel : row.ordinary) ? 0 : NotOffered;
    // Tests for base configuration 4 itself. Any other value is judged by the ordinary flag, even
    // if IsBaseConfigTrundel holds for it, which is the difference from S.
    case Decision::S4:
        return (baseConfig == 4 ? row.trundel : row.ordinary) ? 0 : NotOffered;
    case Decision::D:
        // With dual pyv active the dualPyv flag settles the matter alone: a row that is ordinary
        // but not dualPyv gives 15274.
        if (DualPyvOnPyvBase(store, baseConfig))
            return row.dualPyv ? 0 : NotWithDualPyv;
        // In all other situations D follows the rules of DPrime, so the two cases have to stay
        // next to each other in this order.
        [[fallthrough]];
    case Decision::DPrime:
        if (trundel)
            return row.trundel ? 0 : NotOffered;
        if (row.ordinary)
            return 0;
        // A row offered solely with dual pyv gets 15275, for example ordinary 0, dualPyv 1,
        // trundel 0. If trundel is set as well, the layout also exists on another base
        // configuration, and 15104 is reported.
        return row.dualPyv && !row.trundel ? OnlyWithDualPyv : NotOffered;
    }
    // Reached only for a decision value outside the cases above, which is refused.
    return NotOffered;
}

// Overwrites code only when the table has a matching row, with 0 or with a refusal. Otherwise the
// caller's earlier code stands.
void Search(const CConfigControl& store, Layouts::TableId id, const TargetChannelsConfig& target,
            unsigned int baseConfig, RuleCode& code)
{
    // The id serves as an index, so the entries of Tables have to follow the TableId values.
    const Layouts::LayoutTable& table = Layouts::Tables[id];
    if (const Layouts::LayoutRow* row = Layouts::Find(table, target))
        code = Decide(store, table.decision, *row, baseConfig);
}

} // namespace

// Like its siblings below, this only binds a table to Search. They share one signature because the
// rule at the end passes them around as plain function pointers, so they have to stay static and
// alike.
void ChannelsConfigurationValidator::SearchConfigNano4U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Nano4U_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWz34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz34U_SDHD, target, baseConfig, code);
}

// The rule below takes this table for twin channel as well as for mode 3, and only for a layout
// over budget on 4 codecs.
void ChannelsConfigurationValidator::SearchConfigWz34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz34U_1080p, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWz36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz36U_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWz36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz36U_1080p, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq6U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq6U_SDHD, target, baseConfig, code);
}

// Unlike the Wz3 tables, which are asked only about layouts over budget, the Jq34U and Jq36U
// tables are asked even when the units fit. A small layout is therefore refused too unless it has
// a row.
void ChannelsConfigurationValidator::SearchConfigJq34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq34U_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq34U_1080p, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq34U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq34U_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq36U_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq36U_1080p, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq36U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq36U_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWz4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz4K_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWz4K_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz4K_1080p, target, baseConfig, code);
}

// The rule below searches this table only for layouts within the codec budget, so adding a row
// here cannot lift that limit.
void ChannelsConfigurationValidator::SearchConfigWz4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Wz4K_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJq4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq4K_SDHD, target, baseConfig, code);
}

// Mode 4 has no budget test on this chassis, in contrast to Wz4K, so the table alone settles the
// matter.
void ChannelsConfigurationValidator::SearchConfigJq4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::Jq4K_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzZub_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzZub_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzZub_1080p, target, baseConfig, code);
}

// Chosen in mode 3 when the player resolution parameter is 0. If no row matches, the rule below
// turns 15144 into 15310.
void ChannelsConfigurationValidator::SearchConfigWzZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzZub_1080p_Upscaled_4K, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzZub_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJqZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::JqZub_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJqZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::JqZub_1080p_Upscaled_4K, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigJqZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::JqZub_UHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzGO_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzGO_SDHD, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzGO_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzGO_1080p, target, baseConfig, code);
}

void ChannelsConfigurationValidator::SearchConfigWzGO_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code)
{
    Search(store, Layouts::WzGO_UHD, target, baseConfig, code);
}

// Judges its layout in code instead of through a table. The outcome equals that of Decide under D
// for a row with only the ordinary flag set, and any other layout leaves code as it was.
void ChannelsConfigurationValidator::SearchConfigWzZub_SHV(const CConfigControl& store,
                                                        const TargetChannelsConfig& target, unsigned int baseConfig,
                                                        RuleCode& code)
{
    // One layout only: one plain recorder and one player.
    bool const single = target.weight16 == 0 && target.weight10 == 0 && target.weight8 == 0 && target.weight6 == 0 &&
                        target.weight4 == 0 && target.weight3 == 0 && target.weight2 == 0 && target.flag3G == 0 &&
                        target.plainRecorders == 1 && target.players == 1;
    if (!single)
        return;
    if (DualPyvOnPyvBase(store, baseConfig))
        code = NotWithDualPyv;
    else if (CConfigControl::IsBaseConfigTrundel(baseConfig))
        code = NotOffered;
    else
        code = 0;
}

// Builds the target layout first, then lets the branch of the chassis set either valid or code. An
// empty result means accepted; a refusal carries one code and the parameters it concerns.
Result ChannelsConfigurationValidator::ValidateChannelsConfiguration(const CConfigControl& store)
{
    bool const twin = store.IsTwinChannelEnabled();
    unsigned int const players = store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned int const recorders = store.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned int const chassis = store.GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
    unsigned int const codecs = store.GetPhysicalCodecCount();
    Channels::ChannelsConfiguration const snapshot = store.CreateChannelsConfiguration();
    // The weight list has one entry per recorder slot: more recorders cannot
    // be laid out.
    if (recorders > MaxRecorders)
        return Support::Fail(LayoutUnbuildable, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
    unsigned int spyvRecorders = 0, weights[MaxRecorders] = {}, extraCables = 0;
    bool hd = false;
    unsigned char factor3G = 0;
    store.GetRecInfos(recorders, spyvRecorders, weights, extraCables, hd, factor3G);
    unsigned int const baseConfig = store.GetIntegerParameterValue(CFG_PARAM_BASE_CONFIG);

    TargetChannelsConfig target;
    // Bit 1 is for the first spyv group and bit 2 for the second, so both on 3G give 3. A group
    // without cameras sets no bit, even if its 3G setting is on.
    if (snapshot.firstSpyv.cameraCount != 0 && snapshot.firstSpyv.on3GSdi)
        target.flag3G |= 1;
    if (store.GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT) != 0 &&
        store.IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, 1))
        target.flag3G |= 2;
    // Without this check the unsigned subtraction below would wrap: 2 recorders with 3 spyv ones
    // would give 4294967295 plain recorders.
    if (spyvRecorders > recorders)
        return Support::Fail(LayoutUnbuildable, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
    target.plainRecorders = recorders - spyvRecorders;
    target.players = players;
    for (unsigned int r = 0; r < recorders; ++r) {
        switch (weights[r]) {
        case 16:
            ++target.weight16;
            break;
        case 10:
            ++target.weight10;
            break;
        case 8:
            ++target.weight8;
            break;
        case 6:
            ++target.weight6;
            break;
        case 4:
            ++target.weight4;
            break;
        case 3:
            ++target.weight3;
            break;
        case 2:
            ++target.weight2;
            break;
        // Other weights add to no count; plain recorders are already covered by the subtraction
        // above.
        default:
            break;
        }
    }
    // Codec units the layout needs; in 64 bits, the counts are the store's.
    std::uint64_t const units = std::uint64_t{players} + target.plainRecorders + 16ull * target.weight16 +
                                10ull * target.weight10 + 8ull * target.weight8 + 6ull * target.weight6 +
                                4ull * target.weight4 + 3ull * target.weight3 + 2ull * target.weight2;
    // With 2 players and 3 recorders, one of them spyv with weight 3, units is 2 + 2 + 3 = 7,
    // which fits 8 codecs but not 6.
    bool const fits = codecs >= units;
    unsigned int const mode = store.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    // Matters only in mode 3 on chassis 16, 17 and 18.
    bool const upscaled = store.GetIntegerParameterValue(CFG_PARAM_VIDEO_PLAYER_RESOLUTION) == 0;
    bool const dualChannel = store.IsCodecCfgDualChannel(nullptr);

    // The answer when a branch neither accepts the layout nor finds a row, so a branch that sets
    // nothing ends as a refusal.
    RuleCode code = OverBudget;
    // Kept apart from code, because acceptance on budget leaves code at 15144.
    bool valid = false;
    // Captures code by reference, so a found row replaces the over-budget default directly.
    auto search = [&](void (*member)(const CConfigControl&, const TargetChannelsConfig&, unsigned int, RuleCode&)) {
        member(store, target, baseConfig, code);
    };
    switch (chassis) {
    // Over budget, the table is tried only with 4 codecs, outside mode 3 and without twin or dual
    // channel; otherwise 15144 stands.
    case 5: // Wznano
        if (!store.IsGv3())
            code = WrongCodecs;
        else if (fits)
            valid = true;
        else if (!dualChannel && !twin && codecs == 4 && mode != 3)
            search(&SearchConfigNano4U_SDHD);
        break;
    case 7: // Wz3-4U
        if (!store.IsGv3())
            code = WrongCodecs;
        else if (fits)
            valid = true;
        else if (!dualChannel && codecs == 4)
            search(mode == 3 || twin ? &SearchConfigWz34U_1080p : &SearchConfigWz34U_SDHD);
        break;
    // With dual channel the budget alone decides. Without it, a fitting layout is still refused
    // when dual pyv is on with base 0 or 2, while one over budget, such as 7 units on 6 codecs,
    // can be accepted through its table row.
    case 8: // Wz3-6U
        if (!store.IsGv3())
            code = WrongCodecs;
        else if (dualChannel)
            valid = fits;
        else if (fits && DualPyvOnPyvBase(store, baseConfig))
            code = NotWithDualPyv;
        else if (fits)
            valid = true;
        else if (codecs == 6)
            search(mode == 3 || twin ? &SearchConfigWz36U_1080p : &SearchConfigWz36U_SDHD);
        break;
    case 9: // Jq-6U
        if (!store.IsGv3())
            code = WrongCodecs;
        else if (fits)
            valid = true;
        else if (!dualChannel && !twin && codecs == 6 && mode != 3)
            search(&SearchConfigJq6U_SDHD);
        break;
    // Chassis 12 needs exactly 6 codecs and 13 exactly 4. The budget counts only on the way to the
    // 1080p tables, where dual channel over budget skips the search and keeps 15144.
    case 12: // Jq3-6U
    case 13: // Jq3-4U
    {
        bool const six = chassis == 12;
        if (!store.IsGv3())
            code = WrongCodecs;
        else if (codecs != (six ? 6u : 4u))
            code = WrongModuleCount;
        else if (mode == 4)
            search(six ? &SearchConfigJq36U_UHD : &SearchConfigJq34U_UHD);
        else if (mode != 3 && !twin)
            search(six ? &SearchConfigJq36U_SDHD : &SearchConfigJq34U_SDHD);
        else if (!(dualChannel && units > codecs))
            search(six ? &SearchConfigJq36U_1080p : &SearchConfigJq34U_1080p);
        break;
    }
    case 14: // Wz-4K
        if (!store.IsGv4())
            code = WrongCodecs;
        else if (mode == 4) {
            // The surrounding braces keep the outer else from binding to this if. Mode 4 needs
            // both the budget and a row.
            if (fits)
                search(&SearchConfigWz4K_UHD);
        } else
            search(mode == 3 ? &SearchConfigWz4K_1080p : &SearchConfigWz4K_SDHD);
        break;
    case 15: // Jq-4K
        if (!store.IsGv4())
            code = WrongCodecs;
        else
            search(mode == 4 ? &SearchConfigJq4K_UHD : &SearchConfigJq4K_SDHD);
        break;
    case 16: // Wz-Zub
        if (!store.IsGv4())
            code = WrongCodecs;
        else if (mode == 4 || mode == 5) {
            if (fits)
                search(mode == 4 ? &SearchConfigWzZub_UHD : &SearchConfigWzZub_SHV);
        } else if (mode == 3)
            search(upscaled ? &SearchConfigWzZub_1080p_Upscaled_4K : &SearchConfigWzZub_1080p);
        else
            search(&SearchConfigWzZub_SDHD);
        break;
    // Mode 3 without upscaling goes to the SDHD table here, as this chassis has no separate 1080p
    // search.
    case 17: // Jq-Zub
        if (!store.IsGv4())
            code = WrongCodecs;
        else if (mode == 4)
            search(&SearchConfigJqZub_UHD);
        else if (mode == 3 && upscaled)
            search(&SearchConfigJqZub_1080p_Upscaled_4K);
        else
            search(&SearchConfigJqZub_SDHD);
        break;
    case 18: // Wz-GO
        if (!store.IsGv4())
            code = WrongCodecs;
        else if (mode == 4) {
            if (fits)
                search(&SearchConfigWzGO_UHD);
        } else if (mode == 3) {
            // There is no table to ask, so the refusal comes whatever the layout, even within
            // budget.
            if (upscaled)
                code = NoUpscaledLayout;
            else
                search(&SearchConfigWzGO_1080p);
        } else
            search(&SearchConfigWzGO_SDHD);
        break;
    // A chassis without a branch of its own is judged on budget alone, with no check of the codec
    // generation.
    default:
        valid = fits;
        break;
    }

    // Either the budget accepted the layout, or a search found a row that is offered.
    if (valid || code == 0)
        return {};
    // The layout itself has a row, so the parameter to name is the base configuration, not the
    // channel counts.
    if (code == NotOffered)
        return Support::Fail(NotOffered, {CFG_PARAM_BASE_CONFIG});
    // Still 15144 at this point means that the upscaled table had no matching row. Codes from a
    // found row or from the codec generation check are kept.
    if (code == OverBudget && (chassis == 16 || chassis == 17) && mode == 3 && upscaled)
        code = NoUpscaledLayout;
    return Support::Fail(code, {CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER});
}

} // namespace Qrv::Tavrolix::Configuration::Validators
