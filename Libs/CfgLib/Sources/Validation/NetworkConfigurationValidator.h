#pragma once
// Rules about the server's networks: the SDTI network, the gigabit board
// (interface, aggregation, prioritization, addresses), the DNS mode and the
// addresses of the video network interfaces of the IP codec modules.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validators {

class NetworkConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    static RuleCode ValidateSDTISpeed(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateNetNumber(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateGigabitPrioritizationMode(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateGigabitPhysicalInterface(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateGigabitLinkAggregation(const CConfigControl& store, unsigned int value);
    // Asks the network-configuration daemon for the primary DNS server: a
    // blocking request of at most the client's time-out.
    static RuleCode ValidateDnsModeConfiguration(const CConfigControl& store, unsigned int value);
    static bool ValidateGigabitPrioritizationParameters(const CConfigControl& store);
    static Result ValidateGigabitPrioritization(const CConfigControl& store);
    static Result ValidateGigabitIPConfiguration(const CConfigControl& store);

    // The octets of a dotted answer, read from at most `size` bytes up to the
    // first zero; octets not given stay 0.
    static std::array<std::uint8_t, 4> ParseDnsAnswer(const char* answer, std::size_t size);
    // Size of the answer buffer of the DNS rule.
    static constexpr std::size_t DnsAnswerSize = 32;
};

class VideoNetworkInterfaceIPAddressesValidator
{
public:
    using Result = Validation::Result;

    static bool IsDHCPMode(const CConfigControl* store);
    static bool IsQSFPMode(const CConfigControl* store);
    // Every video network interface address must end in an even octet.
    static Result ValidateInterfaceIPAdresses(const CConfigControl& store);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
