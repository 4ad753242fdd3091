// Gigabit prioritization of the network connections.

#include "ParameterStore/GbePrioritizationConfigurator.h"

#include <algorithm>
#include <cmath>

#include "ParameterStore/ConfigControl.h"

namespace {

// Works out how the gigabit bandwidth is shared between high-resolution, low-resolution and
// unreserved connections, and how many more of each kind still fit. A fresh configurator reads
// interface, mode, bit rates and counts from the store into three Kind members, and Evaluate
// compares them with the budget. These members carry state from step to step, so rates and counts
// must be loaded before the remaining and maximum numbers are computed, and those before
// UpdateValues writes them back. The const entry point runs the same arithmetic on a private
// object and leaves the store unwritten.
constexpr std::uint32_t AlwaysThere = 6;        // unreserved connections that always exist
constexpr std::uint32_t ConnectionLimit = 19;   // connections the operator distributes
// Equals ConnectionLimit plus AlwaysThere (19 + 6), so the three constants have to change
// together.
constexpr std::uint32_t MaxUnreserved = 25;
constexpr std::uint32_t Overhead = 30;          // bandwidth kept back from the budget

std::uint32_t Read(const CConfigControl* store, CONFIGPARAM id)
{
    // The result code of the read is not looked at; starting from 0 makes a read that leaves the
    // variable untouched count as 0.
    unsigned int value = 0;
    store->GetParamValue(id, value);
    return value;
}

// Saturates instead of wrapping, so a sum or percentage built from a huge stored count shows as
// the largest 32-bit value and not as a small, plausible one.
std::uint32_t Clamp32(std::uint64_t v)
{
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// How many connections of `rate` fit in `bandwidth`; a connection that
// needs no bandwidth is limited by the count alone.
std::uint32_t Fit(std::uint32_t bandwidth, std::uint32_t rate, std::uint32_t limit)
{
    // The zero test must come before the division. With 530 of bandwidth, a rate of 105 and a
    // limit of 19, the division gives 5 and the bandwidth decides; at a rate of 21 it gives 25 and
    // the limit of 19 decides.
    return rate == 0 ? limit : std::min(limit, bandwidth / rate);
}

} // namespace

// checkOnly holds back only the final UpdateValues. Resets required by the mode, the interface or
// an inactive third chip are written to the store even then.
bool CConfigControl::ComputeGigabitPrioritizationParameters(bool checkOnly)
{
    GbePrioritizationConfigurator configurator;
    return configurator.ComputeGigabitPrioritizationParametersAndResetConnectionCountIfRequired(this, checkOnly);
}

// ---- Rates ------------------------------------------------------------------

std::uint32_t GbePrioritizationConfigurator::ComputeAchievableBitrate(const CConfigControl* store) const
{
    // A result of 0 means that the interface has no bandwidth to share. It carries through
    // ComputeAverageBitRatePerConnection, where callers test for it. Link aggregation matters for
    // interface 2 alone.
    switch (Read(store, CFG_PARAM_GIGABIT_PHICAL_INTERFACE)) {
    case 0:
        return 560;
    case 1:
    case 3:
        return 2400;
    case 2:
        switch (Read(store, CFG_PARAM_GIGABIT_LINK_AGGREGATION)) {
        case 0:
        case 2:
            return 880;
        case 1:
        case 3:
            return 1360;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

std::uint32_t GbePrioritizationConfigurator::ComputeAverageBitRatePerConnection(const CConfigControl* store) const
{
    // The divisor is 25 * 1048576, so the result is a 25th of the bandwidth, converted from units
    // of 1000000 to units of 1048576. The integer division drops the fraction: 560 gives 21, 880
    // gives 33 and 2400 gives 91.
    return static_cast<std::uint32_t>(std::uint64_t{ComputeAchievableBitrate(store)} * 1000000 / 26214400);
}

// In kilobits, to be added to a video rate in the same unit. Eight mono tracks give 2560 in low
// resolution, otherwise 7680 with an ancillary mode set and 9216 without.
std::uint32_t GbePrioritizationConfigurator::ComputeAudioBitRate(const CConfigControl* store, bool lowResolution) const
{
    std::uint32_t const n = store->GetNbAudioMono();
    if (lowResolution)
        return n * 320;
    return n * 48 * (Read(store, CFG_PARAM_ANCILLARY_MODE) != 0 ? 20 : 24);
}

std::uint32_t GbePrioritizationConfigurator::ComputeBitRate(const CConfigControl* store, std::uint32_t videoKbps,
                                                            bool lowResolution) const
{
    std::uint32_t const x = (videoKbps + ComputeAudioBitRate(store, lowResolution)) * 1000u;
    // Rounds up so that a started unit is paid for in full. 100000 of video plus 9216 of audio
    // make 109216000 bits, or 104.16 units, and 105 is returned.
    return static_cast<std::uint32_t>(std::ceil(static_cast<double>(x) / 1024.0 / 1024.0));
}

std::uint32_t GbePrioritizationConfigurator::ComputeHiResBitRate(const CConfigControl* store) const
{
    // The average share is the floor for both chips, so a high-resolution connection never counts
    // as cheaper than an unreserved one.
    std::uint32_t const u = ComputeAverageBitRatePerConnection(store);
    std::uint32_t const first =
        std::max(u, ComputeBitRate(store, Read(store, CFG_PARAM_REQUESTED_VIDEO_BITRATE_1) * 1000, false));
    std::uint32_t const second =
        std::max(u, ComputeBitRate(store, Read(store, CFG_PARAM_SECOND_CHIP_BITRATE_1) * 1000, false));
    // With both chips active the dearer one decides, since a connection may carry either. With
    // neither active the first chip's rate is still used, which keeps the rate from dropping to 0.
    if (!store->IsTrue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1))
        return first;
    if (store->IsTrue(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1))
        return std::max(first, second);
    return second;
}

std::uint32_t GbePrioritizationConfigurator::ComputeLoResBitRate(const CConfigControl* store) const
{
    if (!store->IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1))
        return 0;
    // This bit rate is passed on unscaled, unlike the two high-resolution ones, which are
    // multiplied by 1000 first. A stored 2000 with eight mono tracks gives 2000 + 2560 = 4560
    // kilobits, rounded up to 5.
    return ComputeBitRate(store, Read(store, CFG_PARAM_THIRD_CHIP_BITRATE), true);
}

// Same rate as ComputeLoResBitRate, but an inactive third chip also clears the stored count, so
// that connections without a codec do not stay in the sum.
std::uint32_t GbePrioritizationConfigurator::ComputeLoResBitRateAndResetConnectionCountIfRequired(
    CConfigControl* store) const
{
    if (!store->IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1))
        store->Set(CFG_PARAM_NB_CONNECTIONS_LOWRES, 0u);
    return ComputeLoResBitRate(store);
}

std::uint32_t GbePrioritizationConfigurator::ComputeMinLoResBitRate(const CConfigControl* store) const
{
    // This tripled rate is what Evaluate charges for each low-resolution connection: a single rate
    // of 5 is budgeted as 15.
    return 3 * ComputeLoResBitRate(store);
}

std::uint32_t GbePrioritizationConfigurator::ComputeMinLoResBitRateAndResetConnectionCountIfRequired(
    CConfigControl* store) const
{
    return 3 * ComputeLoResBitRateAndResetConnectionCountIfRequired(store);
}

std::uint32_t GbePrioritizationConfigurator::ComputeMaxLoResBitRateAndResetConnectionCountIfRequired(
    CConfigControl* store) const
{
    return 5 * ComputeLoResBitRateAndResetConnectionCountIfRequired(store);
}

// ---- Counts -----------------------------------------------------------------

void GbePrioritizationConfigurator::InitializeConnectionCounts(const CConfigControl* store)
{
    mode_ = Read(store, CFG_PARAM_GIGABIT_PRIORITIZATION_MODE);
    // Clears the results of an earlier run too, so counts that the current mode does not read stay
    // at 0.
    hiRes_ = loRes_ = unreserved_ = Kind{};
    hiRes_.bitRate = ComputeHiResBitRate(store);
    loRes_.bitRate = ComputeMinLoResBitRate(store);
    unreserved_.bitRate = ComputeAverageBitRatePerConnection(store);
    loRes_.count = Read(store, CFG_PARAM_NB_CONNECTIONS_LOWRES);
    if (mode_ == 1) {
        // In mode 1 each low-resolution connection is paired with an unreserved one. The stored
        // unreserved count is not read, because UpdateValues derives it from the low-resolution
        // count.
        unreserved_.count = loRes_.count;
        return;
    }
    if (mode_ == 2)
        hiRes_.count = Read(store, CFG_PARAM_NB_CONNECTIONS_HIRES);
    std::uint32_t const stored = Read(store, CFG_PARAM_NB_CONNECTIONS_UNRESERVED);
    // The stored count includes the six permanent connections, while the budget works with the
    // distributable ones only: 10 becomes 4 and 6 becomes 0. Values up to 5 are taken as they are,
    // which also keeps the unsigned subtraction from wrapping.
    unreserved_.count = stored > 5 ? stored - AlwaysThere : stored;
}

void GbePrioritizationConfigurator::InitializeConnectionCountsAndResetConnectionCountIfRequired(CConfigControl* store)
{
    // The low-resolution count is read after its reset.
    ComputeLoResBitRateAndResetConnectionCountIfRequired(store);
    InitializeConnectionCounts(store);
}

std::uint32_t GbePrioritizationConfigurator::ComputeRemainingHiRes(std::uint32_t rest, std::uint32_t free)
{
    return hiRes_.remaining = Fit(rest, hiRes_.bitRate, free);
}

std::uint32_t GbePrioritizationConfigurator::ComputeRemainingLoRes(const CConfigControl* store, std::uint32_t rest,
                                                                   std::uint32_t free)
{
    if (!store->IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1))
        return loRes_.remaining = 0;
    // Mode 1 has a fixed ceiling, so neither the free bandwidth nor the free connections enter
    // here. The comparison before the subtraction prevents an unsigned wrap when the stored count
    // is already above it.
    if (mode_ == 1)
        return loRes_.remaining = _maxLoResConnectionsInBetaMode > loRes_.count
                                      ? _maxLoResConnectionsInBetaMode - loRes_.count
                                      : 0;
    return loRes_.remaining = Fit(rest, loRes_.bitRate, free);
}

std::uint32_t GbePrioritizationConfigurator::ComputeRemainingUnreserved(std::uint32_t rest, std::uint32_t free)
{
    return unreserved_.remaining = Fit(rest, unreserved_.bitRate, free);
}

std::uint32_t GbePrioritizationConfigurator::ComputeMaxHiRes(std::uint32_t usable, std::uint32_t limit)
{
    // Outside mode 2 the maximum is 0, which agrees with the count of 0 that
    // InitializeConnectionCounts leaves there, so Evaluate's comparison still holds.
    return hiRes_.maximum = mode_ == 2 ? Fit(usable, hiRes_.bitRate, limit) : 0;
}

std::uint32_t GbePrioritizationConfigurator::ComputeMaxLoRes(const CConfigControl* store, std::uint32_t usable,
                                                             std::uint32_t limit)
{
    if (!store->IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1))
        return loRes_.maximum = 0;
    if (mode_ == 1)
        return loRes_.maximum = _maxLoResConnectionsInBetaMode;
    return loRes_.maximum = Fit(usable, loRes_.bitRate, limit);
}

std::uint32_t GbePrioritizationConfigurator::ComputeMaxUnreserved(std::uint32_t usable, std::uint32_t limit)
{
    return unreserved_.maximum = Fit(usable, unreserved_.bitRate, limit);
}

void GbePrioritizationConfigurator::ComputeMaxValues(const CConfigControl* store, std::uint32_t usable,
                                                     std::uint32_t limit)
{
    ComputeMaxHiRes(usable, limit);
    ComputeMaxLoRes(store, usable, limit);
    ComputeMaxUnreserved(usable, limit);
}

std::uint32_t GbePrioritizationConfigurator::GetMaxUnreservedConnections(const CConfigControl*) const
{
    return MaxUnreserved;
}

// ---- Computation ------------------------------------------------------------

bool GbePrioritizationConfigurator::Evaluate(const CConfigControl* store, std::uint32_t achievable)
{
    // With 560 achievable, 530 are usable. Two low-resolution connections at 15 and four
    // unreserved ones at 21 use 114, which leaves 416 of bandwidth and 13 free connections.
    std::uint32_t const usable = achievable > Overhead ? achievable - Overhead : 0;
    // Summed in 64 bits, because stored counts are unchecked and a wrapped sum could look as if it
    // fitted.
    std::uint64_t const used = std::uint64_t{loRes_.count} * loRes_.bitRate +
                               std::uint64_t{hiRes_.count} * hiRes_.bitRate +
                               std::uint64_t{unreserved_.count} * unreserved_.bitRate;
    std::uint64_t const counted = std::uint64_t{hiRes_.count} + loRes_.count + unreserved_.count;
    // More connections than there are leave none free, and do not fit.
    bool const tooMany = counted > ConnectionLimit;
    std::uint32_t const free = tooMany ? 0 : ConnectionLimit - static_cast<std::uint32_t>(counted);
    std::uint32_t const rest = usable > used ? static_cast<std::uint32_t>(usable - used) : 0;
    if (usable > used)
        ComputeRemainingHiRes(rest, free);
    else
        hiRes_.remaining = 0;
    ComputeRemainingLoRes(store, rest, free);
    ComputeRemainingUnreserved(rest, free);
    ComputeMaxValues(store, usable, ConnectionLimit);
    // In mode 1 at most 9 low-resolution connections exist.
    bool const tooManyLoRes = mode_ == 1 && store->IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1) &&
                              loRes_.count > _maxLoResConnectionsInBetaMode;
    // Each kind is held against its own maximum as well as the common sum. A low-resolution count
    // stored while the third chip is inactive fails here, as its maximum is then 0; the resetting
    // path has cleared it before.
    return !tooMany && !tooManyLoRes && hiRes_.maximum >= hiRes_.count && loRes_.maximum >= loRes_.count &&
           unreserved_.maximum >= unreserved_.count && usable >= used;
}

bool GbePrioritizationConfigurator::ComputeValues(const CConfigControl* store)
{
    InitializeConnectionCounts(store);
    std::uint32_t const achievable = ComputeAchievableBitrate(store);
    // No bandwidth: nothing to share out.
    if (unreserved_.bitRate == 0)
        return false;
    return Evaluate(store, achievable);
}

bool GbePrioritizationConfigurator::ComputeValuesAndResetConnectionCountIfRequired(CConfigControl* store,
                                                                                  bool checkOnly)
{
    // Must run before Evaluate, which works on the members filled here.
    InitializeConnectionCountsAndResetConnectionCountIfRequired(store);
    std::uint32_t const achievable = ComputeAchievableBitrate(store);
    bool const fits = Evaluate(store, achievable);
    // The values are written even when they do not fit, so the store then shows what remains
    // together with the counts that caused it.
    if (!checkOnly)
        UpdateValues(store, achievable);
    return fits;
}

bool GbePrioritizationConfigurator::ComputeGigabitPrioritizationParametersAndResetConnectionCountIfRequired(
    CConfigControl* store, bool checkOnly)
{
    mode_ = Read(store, CFG_PARAM_GIGABIT_PRIORITIZATION_MODE);
    // Interface 4 is not in the bandwidth table and has to be handled before the zero-rate test
    // below, which would otherwise answer false without resetting anything.
    if (Read(store, CFG_PARAM_GIGABIT_PHICAL_INTERFACE) == 4) {
        ResetGigabitPrioritizationParameters(store);
        return true;
    }
    // An interface outside the bandwidth table has nothing to share out:
    // no answer is computed and the stored counts stay as they are.
    if (ComputeAverageBitRatePerConnection(store) == 0)
        return false;
    if (mode_ != 2)
        ResetHiResConnections(store);
    return ComputeValuesAndResetConnectionCountIfRequired(store, checkOnly);
}

bool GbePrioritizationConfigurator::ComputeGigabitPrioritizationParameters(const CConfigControl* store) const
{
    // A separate object takes the intermediate results, since this method is const and must not
    // disturb the members of its own object.
    GbePrioritizationConfigurator work;
    bool const fits = work.ComputeValues(store);
    // The total is the one last stored, not one recomputed from the counts.
    return fits && Read(store, CFG_PARAM_NB_CONNECTIONS_TOTAL) <= MaxUnreserved;
}

void GbePrioritizationConfigurator::UpdateValues(CConfigControl* store, std::uint32_t achievable)
{
    std::uint32_t const h = hiRes_.count, l = loRes_.count, u = unreserved_.count;
    // Keeps the stored unreserved count in step with mode 1's pairing: four low-resolution
    // connections store 10, and the total below becomes 4 + 0 + 4 + 6 = 14. In other modes the
    // operator's count is left alone.
    if (mode_ == 1)
        store->Set(CFG_PARAM_NB_CONNECTIONS_UNRESERVED, Clamp32(std::uint64_t{l} + AlwaysThere));
    store->Set(CFG_PARAM_NB_CONNECTIONS_LONGGOP, 0u);
    store->Set(CFG_PARAM_REMAIN_CONNECTIONS_HIRES, hiRes_.remaining);
    store->Set(CFG_PARAM_REMAIN_CONNECTIONS_LOWRES, loRes_.remaining);
    store->Set(CFG_PARAM_REMAIN_CONNECTIONS_UNRESERVED, unreserved_.remaining);
    store->Set(CFG_PARAM_NB_CONNECTIONS_TOTAL, Clamp32(std::uint64_t{l} + h + u + AlwaysThere));
    store->Set(CFG_PARAM_MAX_CONNECTIONS_HIRES, hiRes_.maximum);
    store->Set(CFG_PARAM_MAX_CONNECTIONS_LOWRES, loRes_.maximum);
    // The published limit includes the six permanent connections, so it is the constant 25 and not
    // unreserved_.maximum, which covers the distributable ones only.
    store->Set(CFG_PARAM_MAX_CONNECTIONS_UNRESERVED, MaxUnreserved);
    // Shares refer to the whole achievable bandwidth, before Overhead is taken off. Two
    // high-resolution connections at 105 out of 560 give 37 percent, two low-resolution ones at 15
    // give 5.
    std::uint64_t const p = achievable ? std::uint64_t{h} * hiRes_.bitRate * 100 / achievable : 0;
    std::uint64_t const q = achievable ? std::uint64_t{l} * loRes_.bitRate * 100 / achievable : 0;
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_HIRES, Clamp32(p));
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_LOWRES, Clamp32(q));
    // Unreserved connections get whatever is left, 58 in that example, so rounding losses end up
    // here. The test keeps the unsigned subtraction from wrapping when the other two reach 100 or
    // more.
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_UNRESERVED, p + q > 99 ? 0u : static_cast<std::uint32_t>(100 - p - q));
}

void GbePrioritizationConfigurator::ResetHiResConnections(CConfigControl* store)
{
    store->Set(CFG_PARAM_NB_CONNECTIONS_HIRES, 0u);
    store->Set(CFG_PARAM_MAX_CONNECTIONS_HIRES, 0u);
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_HIRES, 0u);
}

void GbePrioritizationConfigurator::ResetGigabitPrioritizationParameters(CConfigControl* store)
{
    ResetHiResConnections(store);
    store->Set(CFG_PARAM_NB_CONNECTIONS_LONGGOP, 0u);
    store->Set(CFG_PARAM_NB_CONNECTIONS_LOWRES, 0u);
    // Not 0: the permanent connections remain, and InitializeConnectionCounts takes these six off
    // again.
    store->Set(CFG_PARAM_NB_CONNECTIONS_UNRESERVED, AlwaysThere);
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_LOWRES, 0u);
    store->Set(CFG_PARAM_PERCENTAGE_CONNECTIONS_UNRESERVED, 0u);
}
