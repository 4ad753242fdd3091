// Random answers of every kind and random keys (edit modes included)
// through the six codec and cache screens: whatever sizes, counts and
// addresses a block holds, no screen reads or writes outside its tables or
// buffers (the sanitizers watch), and no path leaves the keys locked.
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCache.h"
#include "UCodeDebugScreenChannelManager.h"
#include "UCodeDebugScreenClipHandler.h"
#include "UCodeDebugScreenCodA.h"
#include "UCodeDebugScreenCodVChannel.h"
#include "UCodeDebugScreenCodVModule.h"

#include <Debug.h>

#include <memory>
#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodecScreensRandomTestsCases {

using namespace MicrocodeDebugTest;

namespace {
class CodecScreensRandom : public ScreenFixture {
protected:
    void TearDown() override
    {
        CDebug::m_bLockedKey = false;
        ScreenFixture::TearDown();
    }
};
} // namespace

TEST_F(CodecScreensRandom, BlocksOfEveryKindAndKeySequences)
{
    std::vector<std::unique_ptr<CUCodeDebugScreen>> screens;
    auto* module = new CUCodeDebugScreenCodVModule();
    screens.emplace_back(module);
    screens.emplace_back(new CUCodeDebugScreenCodVChannel());
    screens.emplace_back(new CUCodeDebugScreenCodA());
    screens.emplace_back(new CUCodeDebugScreenCache());
    screens.emplace_back(new CUCodeDebugScreenChannelManager());
    screens.emplace_back(new CUCodeDebugScreenClipHandler());
    const unsigned keys[] = {'C',  'c',  'M',  'm',  'b',  'B',  'e',  'E',  'f',  'l', 'r', 'x', 'a', 'P', ' ',
                             '0',  '7',  'a',  'f',  'F',  269,  270,  271,  272,  274, 276, 0x2045, 0x2045,
                             0x2048, 0x4112, 0x4114, 0x6044};
    const std::uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 32, 33};
    std::mt19937 random(60);
    for (unsigned round = 0; round < 3000; ++round) {
        CUCodeDebugScreen& screen = *screens[round % screens.size()];
        for (auto& b : in)
            b = static_cast<unsigned char>(random());
        // Word 0 holds a kind most of the time; large sizes are likely.
        if (random() % 4 != 0) {
            in[0] = in[1] = in[2] = 0;
            in[3] = kinds[random() % sizeof kinds];
        }
        if (random() % 3 == 0)
            in[0] = 0; // the channel manager's busy byte clear
        Draw(screen, static_cast<int>(random() % 2));
        for (int k = 0; k < 6; ++k) {
            const unsigned key = keys[random() % (sizeof keys / sizeof keys[0])];
            // The monitoring category reaches the configuration service.
            if (&screen == module &&
                ((key == 'c' && module->Category() == 0) || (key == 'C' && module->Category() == 8)))
                continue;
            screen.Key(key);
        }
    }
    // A screen destroyed in its edit mode unlocks the keys.
    screens.clear();
    EXPECT_FALSE(CDebug::m_bLockedKey);
}

}  // namespace CodecScreensRandomTestsCases
}  // namespace
