// The fuzz targets' bodies on seeded random inputs, so the regular sanitizer
// run covers them too.
#include "MailboxFixture.h"

#include "../Fuzz/DiskChangeLogFuzz.h"
#include "../Fuzz/GbeAreaFuzz.h"
#include "../Fuzz/SdtiStepFuzz.h"

#include <Sim/Microcode.h>
#include <Sim/MicrocodeStorage.h>

#include <gtest/gtest.h>

#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FuzzBodyTestsCases {

namespace {

class FuzzBodyTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        board.Start();
        keeper = std::make_unique<cBrzBase>();
        board.Stop();
    }
    void TearDown() override
    {
        keeper.reset();
        MailboxFixture::TearDown();
    }
    std::vector<std::uint8_t> Input(std::mt19937& random, std::size_t size)
    {
        std::vector<std::uint8_t> input(size);
        for (auto& byte : input)
            byte = static_cast<std::uint8_t>(random());
        return input;
    }
    std::unique_ptr<cBrzBase> keeper;
};

TEST_F(FuzzBodyTest, SdtiSteps)
{
    std::mt19937 random(48);
    for (int round = 0; round < 200; ++round) {
        const auto input = Input(random, 2 + random() % 400);
        MicrocodeFuzz::SdtiSteps(Window(), input.data(), input.size());
    }
}

TEST_F(FuzzBodyTest, DiskChangeLog)
{
    Sim::Microcode microcode(board);
    auto peer = Sim::StoragePeer::Attach(microcode);
    peer->SetVersion({1, 0, 5});
    board.Start();
    cBrzDisk disk;
    board.Stop();
    ASSERT_EQ(disk.StorageState(), 5);
    std::mt19937 random(4812);
    for (int round = 0; round < 300; ++round) {
        auto input = Input(random, 1 + random() % 600);
        // Small kinds most of the time, so records follow one another.
        for (std::size_t i = 1; i < input.size(); i += 1 + random() % 60)
            input[i] = static_cast<std::uint8_t>(random() % 13);
        MicrocodeFuzz::DiskChangeLog(disk, Window(), input.data(), input.size());
    }
}

TEST_F(FuzzBodyTest, GbeArea)
{
    CBrzGbe gbe;
    std::mt19937 random(4813);
    for (int round = 0; round < 2000; ++round) {
        auto input = Input(random, 8 + random() % 300);
        // Known tags half of the time, with lengths around the frame area.
        if (round % 2 == 0 && input.size() > 16) {
            input[7] = round % 4 == 0 ? 'H' : 'B';
            input[8] = round % 4 == 0 ? 'B' : 'H';
        }
        MicrocodeFuzz::GbeArea(gbe, Window(), input.data(), input.size());
    }
}

} // namespace

}  // namespace FuzzBodyTestsCases
}  // namespace
