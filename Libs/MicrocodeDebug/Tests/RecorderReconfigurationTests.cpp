// Ctrl+F on the recorder screen against the simulated microcode over the
// real shared RAM front end: the commands it posts on the main command
// mailbox, whole, and their sharing of that mailbox with the other senders.
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenRecorder.h"

#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <ParameterStore/Config.h>
#include <Tests/SimMicrocodeFixture.h>

#include <array>
#include <atomic>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RecorderReconfigurationTestsCases {

using namespace MicrocodeDebugTest;

namespace {
using Image = std::array<std::uint8_t, 74>; // mailbox bytes 4 to 77

// The arguments of recorder r's command as written out: mask little-endian
// at 4, zeros from 8 to 67, 0xFF from 68 to 75 but for the monos bytes, r at
// 76, 0 at 77.
Image Expected(unsigned r, unsigned monos)
{
    Image image{};
    const std::uint32_t mask = 1u << (23 - 2 * r);
    image[0] = mask & 0xFF;
    image[1] = (mask >> 8) & 0xFF;
    image[2] = (mask >> 16) & 0xFF;
    image[3] = (mask >> 24) & 0xFF;
    for (unsigned i = 68; i <= 75; ++i)
        image[i - 4] = 0xFF;
    if (monos == 8) {
        image[68 - 4] = static_cast<std::uint8_t>(22 - 2 * r);
        image[69 - 4] = static_cast<std::uint8_t>(23 - 2 * r);
    } else {
        image[68 - 4] = static_cast<std::uint8_t>(23 - r);
    }
    image[76 - 4] = static_cast<std::uint8_t>(r);
    return image;
}

Image Head(const std::vector<std::uint8_t>& bytes)
{
    Image image{};
    for (std::size_t i = 0; i < image.size() && i < bytes.size(); ++i)
        image[i] = bytes[i];
    return image;
}

class Reconfiguration : public MicrocodeTest::SimMicrocodeFixture {
protected:
    void SetUp() override
    {
        SimMicrocodeFixture::SetUp();
        CUCodeDebugScreen::S_Init(&console, in, out);
        before = GL_pConfig_O;
        GL_pConfig_O = &config;
    }
    void TearDown() override
    {
        GL_pConfig_O = before;
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
        SimMicrocodeFixture::TearDown();
    }
    void Shape(unsigned players, unsigned recorders, unsigned monos)
    {
        ASSERT_EQ(config.SetParamValue(CFG_PARAM_NB_PLAYER, players), CFG_RC_OK);
        ASSERT_EQ(config.SetParamValue(CFG_PARAM_NB_RECORDER, recorders), CFG_RC_OK);
        ASSERT_EQ(config.SetParamValue(CFG_PARAM_AUDIO_MONO_COUNT, monos), CFG_RC_OK);
    }
    // Every command of `number` whose answer came, bounded.
    std::vector<Sim::Microcode::Call> Answered(std::uint8_t number, std::size_t count)
    {
        WaitFor([&] {
            const auto calls = microcode.RecordsOf(number);
            std::size_t done = 0;
            for (const auto& c : calls)
                done += c.answered.empty() ? 0 : 1;
            return done >= count;
        });
        return microcode.RecordsOf(number);
    }

    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    CConfig config;
    CConfig* before = nullptr;
};
} // namespace

TEST_F(Reconfiguration, CtrlFPostsOneWholeCommandPerRecorder)
{
    struct Case {
        unsigned players, recorders, monoSetting;
        unsigned commands; // 0: only the key is forwarded
        unsigned monos;
    };
    const Case cases[] = {
        {0, 6, 2, 6, 4}, {0, 6, 3, 6, 8}, {2, 6, 2, 0, 0}, {0, 5, 2, 0, 0}, {0, 6, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, " << c.recorders << " recorders, setting "
                                        << c.monoSetting);
        microcode.ClearRecords();
        Shape(c.players, c.recorders, c.monoSetting);
        CUCodeDebugScreenRecorder recorder;
        std::fill(std::begin(out), std::end(out), 0);
        recorder.Key(CUCodeDebugScreenRecorder::KeyCtrlF);
        EXPECT_EQ(Be32At(out), CUCodeDebugScreenRecorder::KeyCtrlF);
        const auto calls = Answered(CUCodeDebugScreenRecorder::ReconfigureCommand, c.commands);
        ASSERT_EQ(calls.size(), c.commands);
        for (unsigned i = 0; i < c.commands; ++i) {
            const unsigned r = 6 + i;
            EXPECT_EQ(Head(calls[i].params), Expected(r, c.monos)) << "recorder " << r;
            EXPECT_EQ(Head(calls[i].answered), Expected(r, c.monos)) << "recorder " << r << " at its answer";
            EXPECT_EQ(calls[i].U32(4), 1u << (23 - 2 * r)) << "the mask in the PC's byte order";
        }
        if (c.commands == 6 && c.monos == 4) {
            std::vector<unsigned> bytes68;
            for (const auto& call : calls)
                bytes68.push_back(call.U8(68));
            EXPECT_EQ(bytes68, (std::vector<unsigned>{17, 16, 15, 14, 13, 12}));
        }
    }
}

TEST_F(Reconfiguration, RecorderRecordsAreUpdatedAfterTheCommands)
{
    Shape(0, 6, 2);
    Window()[CUCodeDebugScreenRecorder::RecorderRecords + 20] = 0x5A;
    CUCodeDebugScreenRecorder recorder;
    recorder.Key(CUCodeDebugScreenRecorder::KeyCtrlF);
    for (unsigned n = 6; n <= 11; ++n) {
        const std::uint8_t* record = Window() + CUCodeDebugScreenRecorder::RecorderRecords + 45 * n;
        EXPECT_EQ(record[6], 0xFF) << n;
        EXPECT_EQ(record[7], 0xFF) << n;
        EXPECT_EQ(record[20], 0x5A) << n;
        EXPECT_EQ(record[21], 3) << n;
    }
    // The simulated recorders take the request from their request parts.
    ASSERT_TRUE(WaitFor([&] {
        unsigned seen = 0;
        for (const auto& taken : recorders.TakenRequests())
            seen += taken.unit >= 6 && taken.Level() == 3 ? 1 : 0;
        return seen >= 6;
    }));
    for (unsigned n = 0; n < 6; ++n)
        EXPECT_EQ(Window()[CUCodeDebugScreenRecorder::RecorderRecords + 45 * n + 21], 0) << n;
}

// Another sender's bytes left in the mailbox by an answer never reach the
// next reconfiguration command: each carries its whole image.
TEST_F(Reconfiguration, AnAnswerLeftInTheMailboxDoesNotLeakIntoTheNextCommand)
{
    Shape(0, 6, 3);
    Sim::Microcode::Script script;
    script.reply = std::vector<std::uint8_t>(74);
    for (std::size_t i = 0; i < script.reply->size(); ++i)
        (*script.reply)[i] = static_cast<std::uint8_t>(0xA0 + i);
    microcode.SetScript(CUCodeDebugScreenRecorder::ReconfigureCommand, script);
    CUCodeDebugScreenRecorder recorder;
    recorder.Key(CUCodeDebugScreenRecorder::KeyCtrlF);
    const auto calls = Answered(CUCodeDebugScreenRecorder::ReconfigureCommand, 6);
    ASSERT_EQ(calls.size(), 6u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(Head(calls[i].params), Expected(6 + i, 8)) << "recorder " << 6 + i;
}

// A second sender posts its own commands under the global interrupt-exclusion
// lock, as the real-time thread does, while command 32 waits a few
// milliseconds for its answer: every command carries its own sender's
// image, the same at its doorbell and at its answer.
TEST_F(Reconfiguration, ConcurrentSenderNeverMixesItsBytesWithTheReconfiguration)
{
    constexpr std::uint8_t Other = 250;
    Shape(0, 6, 2);
    Sim::Microcode::Script slow;
    slow.delayMs = 5;
    microcode.SetScript(CUCodeDebugScreenRecorder::ReconfigureCommand, slow);
    Sim::Microcode::Script plain;
    plain.reply = std::vector<std::uint8_t>{};
    microcode.SetScript(Other, plain);

    std::atomic<bool> stop{false};
    std::atomic<unsigned> sent{0};
    std::thread other([&] {
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
        volatile std::uint8_t* mailbox = toolbox.GetCommandZone();
        for (unsigned n = 0; n < 400 && !stop.load(); ++n) {
            ZoltDisableInterrupt(__FILE__, __LINE__);
            for (unsigned i = 0; i < 74; ++i)
                mailbox[4 + i] = static_cast<std::uint8_t>(n + i);
            toolbox.ExecuteUCodeCommand(Other);
            ZoltEnableInterrupt(__FILE__, __LINE__);
            sent.fetch_add(1);
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return sent.load() >= 3; }));
    CUCodeDebugScreenRecorder recorder;
    recorder.Key(CUCodeDebugScreenRecorder::KeyCtrlF);
    stop.store(true);
    other.join();

    const auto ours = Answered(CUCodeDebugScreenRecorder::ReconfigureCommand, 6);
    ASSERT_EQ(ours.size(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(Head(ours[i].params), Expected(6 + i, 4)) << "recorder " << 6 + i;
        EXPECT_EQ(Head(ours[i].answered), Expected(6 + i, 4)) << "recorder " << 6 + i << " at its answer";
    }
    const auto theirs = Answered(Other, sent.load());
    ASSERT_EQ(theirs.size(), sent.load());
    for (const auto& call : theirs) {
        const std::uint8_t n = call.params.empty() ? 0 : call.params[0];
        Image image{};
        for (unsigned i = 0; i < 74; ++i)
            image[i] = static_cast<std::uint8_t>(n + i);
        EXPECT_EQ(Head(call.params), image);
        EXPECT_EQ(Head(call.answered), image);
    }
}

}  // namespace RecorderReconfigurationTestsCases
}  // namespace
