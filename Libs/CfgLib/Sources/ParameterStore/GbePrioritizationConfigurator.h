#pragma once
// Gigabit prioritization: turns the operator's prioritization mode and
// connection counts and the codec settings into a bandwidth budget of the
// gigabit interface, stored back into the store's parameters. One
// configurator serves one computation.

#include <cstdint>

class CConfigControl;

class GbePrioritizationConfigurator
{
public:
    GbePrioritizationConfigurator() = default;

    static constexpr std::uint32_t _maxLoResConnectionsInBetaMode = 9;

    // The writing form: resets what the mode and interface exclude, computes
    // and (unless `checkOnly`) writes the results. True when the counts fit.
    bool ComputeGigabitPrioritizationParametersAndResetConnectionCountIfRequired(CConfigControl* store, bool checkOnly);
    // The check-only form on a const store: writes nothing. True when the
    // counts fit and the stored total is at most 25.
    bool ComputeGigabitPrioritizationParameters(const CConfigControl* store) const;
    static void ResetGigabitPrioritizationParameters(CConfigControl* store);
    static void ResetHiResConnections(CConfigControl* store);

    std::uint32_t ComputeAchievableBitrate(const CConfigControl* store) const;
    std::uint32_t ComputeAverageBitRatePerConnection(const CConfigControl* store) const;
    std::uint32_t ComputeAudioBitRate(const CConfigControl* store, bool lowResolution) const;
    std::uint32_t ComputeBitRate(const CConfigControl* store, std::uint32_t videoKbps, bool lowResolution) const;
    std::uint32_t ComputeHiResBitRate(const CConfigControl* store) const;
    std::uint32_t ComputeLoResBitRate(const CConfigControl* store) const;
    std::uint32_t ComputeLoResBitRateAndResetConnectionCountIfRequired(CConfigControl* store) const;
    std::uint32_t ComputeMinLoResBitRate(const CConfigControl* store) const;
    std::uint32_t ComputeMinLoResBitRateAndResetConnectionCountIfRequired(CConfigControl* store) const;
    std::uint32_t ComputeMaxLoResBitRateAndResetConnectionCountIfRequired(CConfigControl* store) const;
    void InitializeConnectionCounts(const CConfigControl* store);
    void InitializeConnectionCountsAndResetConnectionCountIfRequired(CConfigControl* store);
    std::uint32_t ComputeRemainingHiRes(std::uint32_t rest, std::uint32_t free);
    std::uint32_t ComputeRemainingLoRes(const CConfigControl* store, std::uint32_t rest, std::uint32_t free);
    std::uint32_t ComputeRemainingUnreserved(std::uint32_t rest, std::uint32_t free);
    std::uint32_t ComputeMaxHiRes(std::uint32_t usable, std::uint32_t limit);
    std::uint32_t ComputeMaxLoRes(const CConfigControl* store, std::uint32_t usable, std::uint32_t limit);
    std::uint32_t ComputeMaxUnreserved(std::uint32_t usable, std::uint32_t limit);
    void ComputeMaxValues(const CConfigControl* store, std::uint32_t usable, std::uint32_t limit);
    bool ComputeValues(const CConfigControl* store);
    bool ComputeValuesAndResetConnectionCountIfRequired(CConfigControl* store, bool checkOnly);
    void UpdateValues(CConfigControl* store, std::uint32_t achievable);
    std::uint32_t GetMaxUnreservedConnections(const CConfigControl* store) const;

private:
    struct Kind
    {
        std::uint32_t count = 0;
        std::uint32_t bitRate = 0;
        std::uint32_t remaining = 0;
        std::uint32_t maximum = 0;
    };

    // Steps common to both forms once the counts are known: remaining
    // counts and maxima. False when the counts do not fit, or when there is
    // no bandwidth to share.
    bool Evaluate(const CConfigControl* store, std::uint32_t achievable);

    std::uint32_t mode_ = 0;
    Kind hiRes_;
    Kind loRes_;
    Kind unreserved_;
};
