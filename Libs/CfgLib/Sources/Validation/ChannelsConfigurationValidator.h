#pragma once
// Rules about how the server's channels are set up. The store calls the
// mix-on-one-channel rule directly to compute that parameter's default.

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

struct TargetChannelsConfig;

class ChannelsConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;

    // Array rule of CFG_PARAM_MIX_ON_ONE_CHANNEL_n; the position is the
    // player index from 0.
    static RuleCode ValidateMixOnOneChannel(const CConfigControl& store, unsigned int player, unsigned int value);

    // ---- Channel layouts of the chassis (ChannelsConfigurationValidatorLayouts.cpp)

    // Whether the players and recorders fit the chassis, its codec modules
    // and the video mode, and whether the layout is offered in the base
    // configuration.
    static Validation::Result ValidateChannelsConfiguration(const CConfigControl& store);

    // Layout searches, one per chassis and resolution family: a found layout
    // sets `code` to 0, 15104, 15274 or 15275; none leaves it unchanged.
    static void SearchConfigNano4U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq6U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq34U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq36U_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWz4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq4K_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJq4K_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzZub_SHV(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJqZub_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJqZub_1080p_Upscaled_4K(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigJqZub_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_SDHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_1080p(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
    static void SearchConfigWzGO_UHD(const CConfigControl& store, const TargetChannelsConfig& target,
                                   unsigned int baseConfig, RuleCode& code);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
