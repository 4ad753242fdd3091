// The codec status fuzz body on seeded random inputs, so the regular
// sanitizer run covers it too.
#include "CodecTestSupport.h"

#include "../Fuzz/CodecStatusDecodeFuzz.h"

#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FuzzBodyTestsCases {

namespace {

class CodecFuzzBodyTest : public CodecTest::CodecFixture {};

TEST_F(CodecFuzzBodyTest, RandomAnswersDecodeAndMerge)
{
    QRV::WZ::Hardware::GV4IPStreaming::Monitoring::StatusCache ip;
    QRV::WZ::Hardware::VCodec::Monitoring::StatusCache sdi;
    std::mt19937 random(54);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> input(random() % 260);
        for (auto& byte : input)
            byte = static_cast<std::uint8_t>(random());
        // Mostly modules that exist, answered with status 0.
        if (input.size() >= 2 && round % 3 != 0) {
            input[0] %= 8;
            input[1] = 0;
        }
        CodecStatusFuzz::DecodeAndMerge(*sim, ip, sdi, input.data(), input.size());
    }
    // The answers went through the codec zone into the caches.
    bool merged = false;
    for (unsigned m = 0; m < 8; ++m)
        merged = merged || ip.SFPInterfaceCRCErrorsRaw(m, 0) != 0 || sdi.Module(m).getRawCRCErrors(0) != 0;
    EXPECT_TRUE(merged);
}

} // namespace

}  // namespace FuzzBodyTestsCases
}  // namespace
