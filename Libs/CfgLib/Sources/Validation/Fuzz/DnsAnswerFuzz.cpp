// The daemon's 32-byte DNS answer, terminated or not, into the octet parser.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Validation/NetworkConfigurationValidator.h"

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
