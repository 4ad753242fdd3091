// Property test over random stores: random value blobs, as a damaged line
// file or the shared configuration could present them, and random
// (identifier, value) pairs through the store's validation. Nothing may
// crash or read out of bounds (ASan and UBSan watch), and every result is a
// code with the parameter to blame when it is an error.

#include <gtest/gtest.h>

#include <random>

#include "Sim/ServerConfiguration.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/ConfigurationValidatorBuilder.h"
#include "Validation/ParameterValidatorBuilder.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CheckConfigFuzzTestsCases {

namespace {

void ExpectCode(const CConfigControl::Result& result)
{
    EXPECT_GE(result.GetCode(), 0);
    EXPECT_LE(result.GetCode(), 0xFFFF);
    if (result.GetCode() >= 12544) {
        EXPECT_FALSE(result.GetParameters().Empty());
    }
}

TEST(CheckConfigFuzz, RandomStoresAndValues)
{
    // The DNS rule asks the stand-in daemon, quickly.
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::uint32_t> identifier(0, 25617);
    std::uniform_int_distribution<std::uint32_t> any;
    for (int round = 0; round < 100; ++round) {
        CConfigControl s(StoreTestSupport::RandomBlob(random, round % 2 == 0),
                         Qrv::Tavrolix::Hardware::ServerHardware(), Qrv::Tavrolix::Configuration::Features());
        ExpectCode(s.ValidateParameterValues());
        for (int pair = 0; pair < 500; ++pair) {
            auto const id = static_cast<CONFIGPARAM>(identifier(random));
            std::uint32_t const value = pair % 3 == 0 ? any(random) : any(random) % 40;
            ExpectCode(s.ValidateParameterValue(id, value));
            auto const code = s.GetParamValueAvailability(id, value);
            EXPECT_GE(code, 0);
            EXPECT_LE(code, 0xFFFF);
        }
    }
}

// Every registered rule over the values that matter most (0 to 40 and the
// extremes) on random stores.
TEST(CheckConfigFuzz, EveryRegisteredIdentifier)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    std::mt19937 random(7);
    Qrv::Tavrolix::Configuration::Validation::ParameterValidatorBuilder const registry;  // fills the tables
    std::vector<CONFIGPARAM> ids;
    for (const auto& entry : Qrv::Tavrolix::Configuration::Validation::ParameterValidatorBuilder::rules)
        ids.push_back(entry.rule.parameter);
    for (const auto& entry : Qrv::Tavrolix::Configuration::Validation::ParameterValidatorBuilder::arrayRules)
        for (CONFIGPARAM id : entry.rule.parameters)
            ids.push_back(id);
    ASSERT_FALSE(ids.empty());
    for (int round = 0; round < 10; ++round) {
        CConfigControl s(StoreTestSupport::RandomBlob(random, true), Qrv::Tavrolix::Hardware::ServerHardware(),
                         Qrv::Tavrolix::Configuration::Features());
        for (CONFIGPARAM id : ids)
            for (std::uint32_t value : {0u, 1u, 2u, 5u, 7u, 12u, 19u, 20u, 255u, 0xFFFFFFFFu})
                EXPECT_LE(s.GetParamValueAvailability(id, value), 0xFFFF);
    }
}

// The whole check (every value, then every configuration rule) on random
// stores: never a crash, always a code, and a refusal blames exactly what
// one check blamed: the value check's parameter or one rule's list.
TEST(CheckConfigFuzz, WholeConfigurationCheck)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    using Qrv::Tavrolix::Configuration::Validation::ConfigurationValidatorBuilder;
    ConfigurationValidatorBuilder const registry;
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::uint32_t> identifier(0, 25617);
    CConfigControl server;
    ASSERT_TRUE(Sim::ServerFixtures::MakeWzZubServer(server));
    for (int round = 0; round < 160; ++round) {
        // Random blobs mostly stop at the value check; a valid server with
        // a few values changed within their own rules reaches the
        // configuration rules.
        CConfigControl s = round < 40 ? CConfigControl(StoreTestSupport::RandomBlob(random, round % 3 != 0),
                                                       Qrv::Tavrolix::Hardware::ServerHardware(),
                                                       Qrv::Tavrolix::Configuration::Features())
                                      : CConfigControl(server);
        static constexpr CONFIGPARAM layout[] = {
            CFG_PARAM_NB_PLAYER,         CFG_PARAM_NB_RECORDER,        CFG_PARAM_BASE_CONFIG,
            CFG_PARAM_VIDEO_MODE,        CFG_PARAM_CHASSIS_TYPE,       CFG_PARAM_NB_PHYSICAL_CODEC,
            CFG_PARAM_PLAY_CTRL_1,       CFG_PARAM_PLAY_CTRL_2,        CFG_PARAM_REC_CTRL_1,
            CFG_PARAM_REC_CTRL_2,        CFG_PARAM_PLAY_SECONDARY_CTRL_1, CFG_PARAM_REC_SECONDARY_CTRL_1,
            CFG_PARAM_RS422_RESOURCE_1,  CFG_PARAM_RS422_RESOURCE_3,   CFG_PARAM_AUDIO_MONO_COUNT,
            CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1,
            CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, CFG_PARAM_DUAL_PYV_ENABLED, CFG_PARAM_SPYV_REC_CAMERA_COUNT,
            CFG_PARAM_REC_DISKUSE_1,     CFG_PARAM_MIX_ON_ONE_CHANNEL_1, CFG_PARAM_GLOBAL_LOOP_REC};
        for (int change = 0; round >= 40 && change < 4; ++change) {
            auto const id = change % 2 == 0 ? layout[random() % std::size(layout)]
                                            : static_cast<CONFIGPARAM>(identifier(random));
            std::uint32_t const value = random() % 16;
            if (s.ValidateParameterValue(id, value).GetCode() < 12544)
                s.Set(id, value);
        }
        auto const whole = s.Validate();
        ExpectCode(whole);
        CONFIGPARAM offending = CFG_PARAM_NONE;
        auto const code = s.CheckConfig(offending);
        EXPECT_EQ(code, whole.GetReturnCode()) << round;
        if (whole.GetCode() < 12544)
            continue;
        EXPECT_EQ(offending, whole.GetParameters()[0]) << round;
        bool fromOneCheck = s.ValidateParameterValues().GetParameters() == whole.GetParameters();
        for (const auto& entry : ConfigurationValidatorBuilder::rules) {
            if (fromOneCheck)
                break;
            auto const rule = entry.rule.function(s);
            fromOneCheck = rule.GetCode() == whole.GetCode() && rule.GetParameters() == whole.GetParameters();
        }
        EXPECT_TRUE(fromOneCheck) << round << " code " << whole.GetCode();
    }
}

} // namespace

}  // namespace CheckConfigFuzzTestsCases
}  // namespace
