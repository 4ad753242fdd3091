/*
 * Accepts or refuses setups in video modes 4 and 5 from the chassis, codec and channel counts in
 * the store. The mode 4 rules reduce the chassis number to a family and compare counts with that
 * family's limits, while the mode 5 rules accept a single combination each. The rules share no
 * state, so they can run in any order, and each reports its own refusal.
 */
#include "Validation/ResolutionValidators.h"

#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using Validation::Result;

// The chassis families that bound a UHD-4K configuration.
enum class Family
{
    A,     // Wz3-4U, Jq-5U, Jq-4U, Jq3-4U: four codec modules
    B,     // Wz3-6U, Jq-6U, Jq3-6U: six codec modules
    C,     // Wz-4K, Jq-4K, Wz-GO
    D,     // Wz-Zub, Jq-Zub
    Other,
};

// An unlisted chassis number, including the 0 of a value that cannot be read, becomes Other.
// ValidateChassisAndCodecCount refuses that family in mode 4, while the channel rules let it pass.
Family FamilyOf(const CConfigControl& store)
{
    switch (store.GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE)) {
    case 3:
    case 7:
    case 11:
    case 13:
        return Family::A;
    case 8:
    case 9:
    case 12:
        return Family::B;
    case 14:
    case 15:
    case 18:
        return Family::C;
    case 16:
    case 17:
        return Family::D;
    default:
        return Family::Other;
    }
}

bool IsMode(const CConfigControl& store, unsigned int mode)
{
    return store.IsEqual(CFG_PARAM_VIDEO_MODE, mode);
}

// At most 2 channels of one kind on family A, 3 on family B.
Result ValidateChannelCount(const CConfigControl& store, CONFIGPARAM count)
{
    if (!IsMode(store, 4))
        return {};
    unsigned int const n = store.GetIntegerParameterValue(count);
    switch (FamilyOf(store)) {
    case Family::A:
        return n > 2 ? Support::Fail(12576, {count}) : Result();
    case Family::B:
        return n > 3 ? Support::Fail(12576, {count}) : Result();
    // Families C and D have no limit per kind; ValidateRecorderAndPlayerCount bounds their total
    // instead.
    default:
        return {};
    }
}

} // namespace

Result UHDTV4KResolutionValidator::ValidateChassisAndCodecCount(const CConfigControl& store)
{
    if (!IsMode(store, 4))
        return {};
    // Families A and B need exactly their codec count, so 5 codecs on family B fail with 15248. C
    // and D are decided by IsGv4 alone, whatever the codec count.
    switch (FamilyOf(store)) {
    case Family::A:
        return store.GetPhysicalCodecCount() == 4 ? Result() : Support::Fail(15248, {CFG_PARAM_VIDEO_MODE});
    case Family::B:
        return store.GetPhysicalCodecCount() == 6 ? Result() : Support::Fail(15248, {CFG_PARAM_VIDEO_MODE});
    case Family::C:
    case Family::D:
        return store.IsGv4() ? Result() : Support::Fail(12869, {CFG_PARAM_VIDEO_MODE});
    default:
        return Support::Fail(12869, {CFG_PARAM_VIDEO_MODE});
    }
}

Result UHDTV4KResolutionValidator::ValidateRecorderCount(const CConfigControl& store)
{
    return ValidateChannelCount(store, CFG_PARAM_NB_RECORDER);
}

Result UHDTV4KResolutionValidator::ValidatePlayerCount(const CConfigControl& store)
{
    return ValidateChannelCount(store, CFG_PARAM_NB_PLAYER);
}

Result UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount(const CConfigControl& store)
{
    if (!IsMode(store, 4))
        return {};
    unsigned int const recorders = store.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Counted in 64 bits: the counts come from the store and may be anything.
    std::uint64_t const total = std::uint64_t{store.GetExtraCableCount(recorders)} + recorders +
                                store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    std::int32_t code = 0;
    // Families A and B also have a minimum: on family B totals of 2 and 3 pass, 1 gives 12579 and
    // 4 gives 12576. C and D have only a maximum, so a total of 0 passes there.
    switch (FamilyOf(store)) {
    case Family::A:
        code = total < 2 ? 12579 : total > 2 ? 12576 : 0;
        break;
    case Family::B:
        code = total < 2 ? 12579 : total > 3 ? 12576 : 0;
        break;
    case Family::C:
        code = total > 4 ? 12576 : 0;
        break;
    case Family::D:
        code = total > 6 ? 12576 : 0;
        break;
    case Family::Other:
        break;
    }
    return code == 0 ? Result() : Support::Fail(code, {CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER});
}

Result SHV8KResolutionValidator::ValidateChassisAndCodecCount(const CConfigControl& store)
{
    if (!IsMode(store, 5))
        return {};
    if (store.IsGv4() && store.IsKj4() && store.GetPhysicalCodecCount() == 8)
        return {};
    // This refusal names no parameter, so callers get only the code.
    return Result(12884, {});
}

Result SHV8KResolutionValidator::ValidateRecorderAndPlayerCount(const CConfigControl& store)
{
    if (!IsMode(store, 5))
        return {};
    // Exactly one of each is accepted; 2 recorders with 1 player fail with 12582.
    if (store.IsEqual(CFG_PARAM_NB_RECORDER, 1) && store.IsEqual(CFG_PARAM_NB_PLAYER, 1))
        return {};
    return Support::Fail(12582, {CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER});
}

} // namespace Qrv::Tavrolix::Configuration::Validators
