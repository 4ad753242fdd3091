// The modules' log lines, read back from the logging core.
#include "MailboxFixture.h"

#include <BrzGlb.h>
#include <BrzPly.h>
#include <BrzRec.h>

#include <gtest/gtest.h>

#include <algorithm>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ModuleLogTestsCases {

namespace {

using ModuleLogTest = MicrocodeTest::MailboxFixture;

bool Has(const std::vector<std::pair<unsigned, std::string>>& lines, unsigned channel, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.first == channel && line.second == text; });
}

TEST_F(ModuleLogTest, ConstructionTracesAndFaultsGoToTheirChannels)
{
    board.Start();
    // The player traces are criticity 2: shown once the channel lets them through.
    auto& server = CSysLogServer::GetInstance();
    const unsigned char threshold = server.GetThreshold(274);
    server.SetThreshold(274, 2);
    MicrocodeTest::DrainLog();
    {
        cBrzGlb glb;
        cBrzPly ply(2);
        cBrzBase::AllBgTask(); // the count the pass remembers is process-wide: make it 2 first
        cBrzRec rec(12);
        ply.Step(5, 6, 0, false);
        ply.Priority(1, 2);
        cBrzBase::AllBgTask();
        const auto lines = MicrocodeTest::DrainLog();
        EXPECT_TRUE(Has(lines, 65, "[BrzDrv] Inst[000] Module[cBrzGlb]"));
        EXPECT_TRUE(Has(lines, 65, "[BrzDrv] Inst[001] Module[cBrzPly] Nm[002]"));
        EXPECT_TRUE(Has(lines, 65, "[BrzDrv] Inst[002] Module[cBrzRec] Nm[012]"));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
            return line.first == 185 && line.second.rfind("BrzDrv (cBrzRec - line ", 0) == 0;
        }));
        EXPECT_TRUE(Has(lines, 274, "UCODE|--| Step          | Cnl:2,Step:5,Dec=6,Dir=-1,Intg=0"));
        EXPECT_TRUE(Has(lines, 274, "UCODE|P1| Priority      | Cnl:2,SdtiPrior:2"));
        EXPECT_TRUE(Has(lines, 65, "[BrzDrv-AllBgTask] NbModules[3]"));
    }
    server.SetThreshold(274, threshold);
    board.Stop();
    cBrzSave save;
    EXPECT_EQ(save.SaveTbl(), 0);
    EXPECT_TRUE(Has(MicrocodeTest::DrainLog(), 185, "[BrzDrv] SaveTbl: command 66 failed"));
}

} // namespace

}  // namespace ModuleLogTestsCases
}  // namespace
