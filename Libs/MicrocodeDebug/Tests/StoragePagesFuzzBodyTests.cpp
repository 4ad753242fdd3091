// The storage-unit pages' fuzz body run by the unit tests: a real unit's
// replies, those replies cut short or flipped, and random inputs.
#include "../Fuzz/StoragePagesFuzz.h"
#include "ScreenTestSupport.h"
#include "StorageUnitTestSupport.h"

#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StoragePagesFuzzBodyTestsCases {

using namespace MicrocodeDebugTest;
namespace Data = QRV::STRV::Data;

namespace {
void Append(std::vector<std::uint8_t>& input, const QRV::STRV::Helpers::Bytes& reply)
{
    input.push_back(static_cast<std::uint8_t>(reply.size() >> 8));
    input.push_back(static_cast<std::uint8_t>(reply.size()));
    input.insert(input.end(), reply.begin(), reply.end());
}

// Keys, a debug record and the fixed unit's five replies.
std::vector<std::uint8_t> RealUnit()
{
    Sim::PeerBoards::StorageUnitBoard unit;
    StorageUnit::FixedUnit(unit);
    std::vector<std::uint8_t> input = {6, 13, 7, 1, 2, 3, 15};
    for (std::uint8_t i = 0; i < 56; ++i)
        input.push_back(i);
    Append(input, Data::Version(1, 2, 3, "rc1").ToKLV());
    Append(input, Data::Collection<Data::DiskImpl::Disk>(unit.Drives()).ToKLV());
    Append(input, Data::Collection<Data::Partition>(unit.Partitions()).ToKLV());
    Append(input, Data::Collection<Data::LogChannel>(unit.LogChannels()).ToKLV());
    Data::OrchestratorImpl::Orchestrator o;
    o.Zuq.SFPs.resize(40); // more SFPs than rows
    Append(input, o.ToKLV());
    return input;
}
} // namespace

TEST(StoragePagesFuzzBody, RealRepliesCutAndFlippedAndRandomInputs)
{
    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    CUCodeDebugScreen::S_Init(&console, in, out);
    {
        MicrocodeFuzz::StoragePagesRig rig;
        ASSERT_TRUE(rig.Started());
        const auto real = RealUnit();
        ASSERT_TRUE(rig.Run(real.data(), real.size()));
        // The last page drawn is the hardware page: SFPs past the screen are
        // dropped, the third and fourth are under the Kj4 lines.
        const Grid g = Grid::Snapshot();
        EXPECT_EQ(g.At(7, 2, 9), "KJ4 SFP 0");
        EXPECT_EQ(g.At(8, 2, 9), "KJ4 SFP 1");
        EXPECT_EQ(g.At(25, 2, 11), "YQ4 SFP 20 ");

        std::mt19937 random(64);
        for (std::size_t cut = 0; cut < real.size(); cut += 1 + real.size() / 40)
            EXPECT_TRUE(rig.Run(real.data(), cut)) << cut;
        for (int i = 0; i < 60; ++i) {
            auto flipped = real;
            for (int f = 0; f < 8; ++f)
                flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            EXPECT_TRUE(rig.Run(flipped.data(), flipped.size()));
        }
        for (int i = 0; i < 60; ++i) {
            std::vector<std::uint8_t> bytes(random() % 600);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(random());
            EXPECT_TRUE(rig.Run(bytes.data(), bytes.size()));
        }
    }
    CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
}

}  // namespace StoragePagesFuzzBodyTestsCases
}  // namespace
