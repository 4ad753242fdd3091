// The daemon's 32-byte DNS answer, terminated or not, into the octet parser.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Validation/NetworkConfigurationValidator.h"

#include "QrvFuzz.h"

using Qrv::Tavrolix::Configuration::Validators::NetworkConfigurationValidator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the answer buffer, on the heap so that a read past it is caught.
    std::vector<char> answer(NetworkConfigurationValidator::DnsAnswerSize);
    std::memcpy(answer.data(), data, std::min(size, answer.size()));
    auto const octets = NetworkConfigurationValidator::ParseDnsAnswer(answer.data(), answer.size());
    (void)octets;
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("address", "192.168.10.1");
    seeds.Add("zero", "0.0.0.0");
    seeds.Add("full", "255.255.255.255.255.255.255.1234");
    seeds.Add("text", "no.answer.here");
    seeds.Add("terminated", std::string("8.8.4.4\0garbage after", 21));
}
