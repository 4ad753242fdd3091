// Property test over random stores: random value blobs, as a damaged line
// file or the shared configuration could present them, and random
// (identifier, value) pairs through the store's validation. Nothing may
// crash or read out of bounds (ASan and UBSan watch), and every result is a
// code with the parameter to blame when it is an error.

#include <gtest/gtest.h>

#include <random>

#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/ParameterValidatorBuilder.h"
#include "Validation/Tests/ValidationTestSupport.h"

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

} // namespace
