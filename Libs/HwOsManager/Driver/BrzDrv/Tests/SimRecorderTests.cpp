// Recorders against the simulated microcode's recorder family: the mailbox
// commands it kept per unit, and the request, answer and information blocks
// seen from the microcode's side.
#include "SimMicrocodeFixture.h"

#include <BrzRec.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SimRecorderTestsCases {

namespace {

using SimRecorderTest = MicrocodeTest::SimMicrocodeFixture;
using Recorders = Sim::MicrocodeRecorders;

// Put8 is opened up so that a test can send unit numbers which a cBrzRec is not used for here.
struct Probe : cBrzBase {
    using cBrzBase::Put8;
};

TEST_F(SimRecorderTest, EveryMailboxCommandReachesItsUnit)
{
    cBrzRec rec(9);
    unsigned int words[16];
    unsigned char bytes[8];
    // The sixteen words fill offsets 4 to 67 and the eight bytes 68 to 75, so word 15 (0x100F) is
    // read at 64 and byte 7 (0x27) at 75. The unit number follows at 76, and the last argument of
    // RecFrom at 77.
    for (unsigned i = 0; i < 16; ++i)
        words[i] = 0x1000u + i;
    for (unsigned i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(0x20 + i);
    RECORDER_SMPTE334M_CONF_COMMAND_PARAMS smpte{};
    // The memset also clears any padding, which the braces need not do; the structure is written
    // and checked as raw bytes.
    std::memset(&smpte, 0, sizeof smpte);
    // Byte n of the structure arrives at mailbox offset 4 + n, so 0x61 is expected at 5 and 0x62
    // at 6. Byte 0 is left zero, yet the command is found under unit 9: the number comes from the
    // recorder, not from the caller's structure.
    reinterpret_cast<std::uint8_t*>(&smpte)[1] = 0x61;
    reinterpret_cast<std::uint8_t*>(&smpte)[2] = 0x62;
    // Some rows pass values wider than their byte in the record: 0x1FF to Filter arrives as 0xFF,
    // and 0x101 to EnableLowLatencyMode as 1. Filter also sends its second argument ahead of its
    // first.
    struct Row {
        const char* name;
        std::function<bool()> call;
        std::uint8_t cmd;
        std::function<bool(const Sim::Microcode::Call&)> params;
    } rows[] = {
        {"RecFrom", [&] { return rec.RecFrom(words, 16, bytes, 8, 0x55); }, 32,
         [](auto& c) { return c.U32(4) == 0x1000u && c.U32(64) == 0x100Fu && c.U8(75) == 0x27 && c.U8(77) == 0x55; }},
        {"Phase", [&] { return rec.Phase(1, -2, 3); }, 35,
         [](auto& c) {
             // In a generic lambda the type of c is a template parameter, so the template keyword
             // is needed for Record<...> to be parsed as a template call.
             const auto r = c.template Record<RECORDER_PHASE_COMMAND_PARAMS>();
             return r.channel == 9 && r.f1 == 1 && r.f2 == -2 && r.f4 == 3;
         }},
        {"LastC", [&] { return rec.LastC(0x11, 0x22); }, 36, [](auto& c) { return c.U32(8) == 0x11 && c.U32(12) == 0x22; }},
        {"Filter", [&] { return rec.Filter(0x3344, 0x1FF); }, 39, [](auto& c) { return c.U8(5) == 0xFF && c.U16(6) == 0x3344; }},
        {"TcConfig", [&] { return rec.TcConfig(4, TC_TYPE(2)); }, 69, [](auto& c) { return c.U8(5) == 4 && c.U8(6) == 2; }},
        {"SMPTE334M", [&] { return rec.SMPTE334MConfig(&smpte); }, 71,
         [](auto& c) { return c.U8(5) == 0x61 && c.U8(6) == 0x62 && c.U8(7) == 0; }},
        {"LowLatency", [&] { return rec.EnableLowLatencyMode(0x101); }, 73, [](auto& c) { return c.U8(5) == 1; }},
        {"SelectInput", [&] { return rec.SelectInput(6); }, 182, [](auto& c) { return c.U8(5) == 6; }},
        {"SdConversion", [&] { return rec.SetSdConversion(1, 2, 3); }, 186,
         [](auto& c) {
             const auto r = c.template Record<RECORDER_SD_CONVERSION_PARAMS>();
             return r.channel == 9 && r.f1 == 1 && r.f2 == 2 && r.f3 == 3;
         }},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(row.call()) << row.name;
        // Parameters are kept by unit and command, so finding them under 9 already shows that the
        // unit number arrived. The ASSERT guards the dereference after it.
        const auto kept = recorders.Params(9, row.cmd);
        ASSERT_TRUE(kept) << row.name;
        Sim::Microcode::Call call;
        call.params = *kept;
        EXPECT_TRUE(row.params(call)) << row.name;
    }
}

TEST_F(SimRecorderTest, EditRecordsAndAspectRatiosAsTheMicrocodeReadsThem)
{
    cBrzRec rec(2);
    // The argument order is not the record order: the last argument, 6, goes to f2, 0x2222 to f11,
    // 0x3333 to f19, and -4 and -5 to f23 and f27.
    ASSERT_TRUE(rec.EditOn(WzMachineId(0x0A0B0C0Du), 0x1111, 0x2222, 0x3333, -4, -5, 6));
    auto on = recorders.Record<RECORDER_EDIT_REC_COMMAND_PARAMS>(2, 34);
    ASSERT_TRUE(on);
    EXPECT_EQ(+on->f0, 2);
    EXPECT_EQ(+on->f1, 1);
    EXPECT_EQ(+on->f2, 6);
    EXPECT_EQ(+on->f3, 0x0A0B0C0Du);
    EXPECT_EQ(+on->f7, 0x1111);
    EXPECT_EQ(+on->f11, 0x2222u);
    EXPECT_EQ(+on->f19, 0x3333u);
    EXPECT_EQ(+on->f23, -4);
    EXPECT_EQ(+on->f27, -5);
    // EditOff posts the same record again with only some fields rewritten: the machine becomes
    // 0xFFFFFFFF and f19 takes the 7. A field it does not set goes out with the value of the last
    // EditOn.
    ASSERT_TRUE(rec.EditOff(7));
    auto off = recorders.Record<RECORDER_EDIT_REC_COMMAND_PARAMS>(2, 34);
    ASSERT_TRUE(off);
    EXPECT_EQ(+off->f3, 0xFFFFFFFFu);
    EXPECT_EQ(+off->f19, 7u);
    EXPECT_EQ(+off->f11, 0x2222u); // the rest as EditOn left it
    EXPECT_EQ(+off->f27, -5);
    ASSERT_TRUE(rec.EditIn(0x44, 0x55, 1, 2, 9));
    auto in = recorders.Record<RECORDER_EDIT_REC_COMMAND_PARAMS>(2, 34);
    ASSERT_TRUE(in);
    EXPECT_EQ(+in->f1, 2);
    // EditIn uses command 34 too but fills a record of its own; in the shared one this field would
    // still be 0xFFFFFFFF from EditOff.
    EXPECT_EQ(+in->f3, 0u); // the second record has no machine
    EXPECT_EQ(+in->f15, 0x44u);

    struct Row {
        std::uint8_t ratio, b5, b6;
    } rows[] = {{0, 0, 8}, {1, 0, 10}, {2, 1, 8}, {3, 1, 9}, {5, 1, 9}}; // 5 keeps the previous bytes
    // The order of the rows matters: ratio 5 is accepted without changing the bytes, so it repeats
    // the {1, 9} of ratio 3 just before it.
    for (const Row& row : rows) {
        ASSERT_TRUE(rec.SetVideoAspectRatio(row.ratio)) << int(row.ratio);
        const auto kept = recorders.Params(2, 183);
        ASSERT_TRUE(kept);
        EXPECT_EQ((*kept)[1], row.b5) << int(row.ratio);
        EXPECT_EQ((*kept)[2], row.b6) << int(row.ratio);
    }
}

TEST_F(SimRecorderTest, RequestsAreTakenOnlyOnceTheirBusyByteIsClear)
{
    // The answer is set before the recorder exists, so it is ready when the start request is
    // taken. The last six values alternate between the two timecodes: 0x11, 0x31 and 0x41 come
    // back through GetAtcVitc, and 0x22, 0x32 and 0x42 through GetAtcLtc.
    recorders.SetStartAnswer(3, {0x05, 0x1234, 0x00ABCDEF, 0x11, 0x22, 0x31, 0x32, 0x41, 0x42});
    cBrzRec rec(3);
    // The idle request of the new recorder is let through first, so the start request is not
    // written while that one is still waiting.
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(3) == Recorders::State::Idle; }));
    RECORD_START_REC_PARAMS start{};
    start.sequence = 0x0102;
    start.f2[1] = 0x0A0B0C0D;
    start.f14 = 0x77;
    rec.StartRec(&start);
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(3) == Recorders::State::Recording; }));
    const auto taken = recorders.TakenRequests();
    ASSERT_FALSE(taken.empty());
    // Earlier requests, such as the one for idle, are in the list as well, so the start request is
    // looked for at its end.
    const Recorders::Taken& last = taken.back();
    EXPECT_EQ(last.unit, 3u);
    EXPECT_EQ(last.Level(), 3);
    RECORD_START_REC_PARAMS seen;
    // The request part is plain bytes, so it is copied into a real structure instead of being read
    // through a cast pointer.
    std::memcpy(&seen, last.part.data(), sizeof seen);
    EXPECT_EQ(+seen.sequence, 0x0102);
    EXPECT_EQ(+seen.f2[1], 0x0A0B0C0Du);
    EXPECT_EQ(+seen.f14, 0x77);

    // The microcode answered under its busy byte; the recorder reads it back.
    rec.GrabInfos();
    EXPECT_EQ(rec.State(), 3u);
    std::uint16_t value = 0;
    EXPECT_EQ(rec.GetRecStatus(&value), 0x05);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(rec.GetFirstFld(), 0x00ABCDEFu);
    EXPECT_EQ(rec.GetAtcVitc().value, 0x11u);
    EXPECT_EQ(rec.GetAtcVitc().byte1, 0x31u);
    EXPECT_EQ(rec.GetAtcVitc().byte2, 0x41u);
    EXPECT_EQ(rec.GetAtcLtc().value, 0x22u);
    EXPECT_EQ(rec.GetAtcLtc().byte1, 0x32u);
    EXPECT_EQ(rec.GetAtcLtc().byte2, 0x42u);

    // A part held busy by the PC is not read, whatever it holds.
    std::uint8_t* part = Window() + Recorders::RequestOffset + Recorders::UnitStride * 3;
    // The busy byte is set before the part is changed, and the count of taken requests is read
    // only after that, so nothing may be added to it while the byte stays set.
    std::atomic_ref<std::uint8_t>(part[Recorders::RequestBusy]).store(1);
    // Byte 15 carries the requested level. The 2 written here has to wait, and turns into the
    // Stopped state once the busy byte is cleared.
    part[15] = 2;
    const std::size_t before = recorders.TakenRequests().size();
    // Nothing signals that a request was passed over, so the responder gets a fixed time in which
    // it could wrongly take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(recorders.TakenRequests().size(), before);
    EXPECT_EQ(recorders.StateOf(3), Recorders::State::Recording);
    // The atomic store also publishes the plain write to byte 15 made before it: a reader that
    // loads this 0 with acquire order sees the new level.
    std::atomic_ref<std::uint8_t>(part[Recorders::RequestBusy]).store(0);
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(3) == Recorders::State::Stopped; }));

    rec.SetSequence(0x0A0B);
    ASSERT_TRUE(WaitFor([&] { return recorders.Sequence(3) == std::optional<std::uint16_t>(0x0A0B); }));
    rec.GoIdle();
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(3) == Recorders::State::Idle; }));
    rec.ShutDown();
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(3) == Recorders::State::ShutDown; }));
    // State() answers from the copy made by the last GrabInfos, so the copy is renewed before the
    // shutdown is checked.
    rec.GrabInfos();
    EXPECT_EQ(rec.State(), 0u);
}

TEST_F(SimRecorderTest, AHeldInformationBlockKeepsTheOldCopyWithinTheBudget)
{
    cBrzRec rec(4);
    // The recorder asks for idle as it is made; the microcode writes that
    // state into the information block when it takes the request, so the
    // block is set only once it was taken.
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(4) == Recorders::State::Idle; }));
    recorders.SetInfo(4, {1, 0, 0, 0, 2, 0, 0, 0, 0x13, 0, 0, 0, 0xC9});
    rec.GrabInfos();
    EXPECT_EQ(rec.State(), 3u);
    EXPECT_FALSE(rec.RecFromDone());
    EXPECT_TRUE(rec.IsAspectRatio16_9());
    EXPECT_TRUE(rec.IsPictureUpconverted());
    EXPECT_EQ(rec.GetAFDCode(), 9u);

    // The block is held before its new content is written, so the recorder has no moment in which
    // it could copy the new bytes early.
    recorders.HoldInfoBusy(4, true);
    recorders.SetInfo(4, {0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x00});
    recorders.SetStartAnswer(4, {0x08, 0, 0x99, 0, 0, 0, 0, 0, 0});
    RECORD_START_REC_PARAMS start{};
    rec.StartRec(&start);
    ASSERT_TRUE(WaitFor([&] { return recorders.StateOf(4) == Recorders::State::Recording; }));
    const auto began = std::chrono::steady_clock::now();
    rec.GrabInfos();
    // GrabInfos has to give up on a block that stays busy instead of waiting for its release,
    // which comes only further down in this same thread.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
    EXPECT_EQ(rec.State(), 3u);              // the old information copy
    // A recorder that is recording reads as state 3 as well, so this flag is what tells the copies
    // apart: it is set in the first block and clear in the second.
    EXPECT_TRUE(rec.IsAspectRatio16_9());
    EXPECT_EQ(rec.GetRecStatus(nullptr), 8); // the answer, not held, is fresh
    EXPECT_EQ(rec.GetFirstFld(), 0x99u);
    recorders.HoldInfoBusy(4, false);
    // Releasing the block does not refresh the copy by itself; the next GrabInfos picks up the
    // content written while it was held.
    rec.GrabInfos();
    EXPECT_FALSE(rec.IsAspectRatio16_9());
}

TEST_F(SimRecorderTest, AnalogTimecodeWordsAreSplitBetweenThePcAndTheMicrocode)
{
    cBrzRec rec(0);
    rec.SetAnalLtc(0x01020304u, 0x05060708u);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(recorders.AnalogTimecodeFromPc(), (std::array<std::uint32_t, 2>{0x01020304u, 0x05060708u}));
    recorders.SetAnalogTimecode(0x11223344u, 0x55, 0x66);
    // The microcode's words are read without a GrabInfos in between, unlike the state and the
    // answer to a start.
    const RecTimecode analog = rec.GetAnalLtc();
    EXPECT_EQ(analog.value, 0x11223344u);
    EXPECT_EQ(analog.byte1, 0x55u);
    EXPECT_EQ(analog.byte2, 0x66u);
    EXPECT_EQ(recorders.AnalogTimecodeFromPc()[1], 0x05060708u); // the microcode's write left the PC's words
}

TEST_F(SimRecorderTest, TheMicrocodeRefusesRecordersBeyondEleven)
{
    Probe module;
    module.Put8(4, 12);
    EXPECT_FALSE(module.SendCmd(35, false));
    EXPECT_EQ(module.Mailbox()[1], Sim::Microcode::UnitOutOfRange);
    // Byte 4 is put back to 0, so a refusal of command 32 can only come from the 12 at offset 76.
    // Changing that one byte to 11, the highest recorder, makes the same command pass.
    module.Put8(4, 0);
    module.Put8(76, 12); // the record-from unit is at 76
    EXPECT_FALSE(module.SendCmd(32, false));
    module.Put8(76, 11);
    EXPECT_TRUE(module.SendCmd(32, false));
}

} // namespace

}  // namespace SimRecorderTestsCases
}  // namespace
