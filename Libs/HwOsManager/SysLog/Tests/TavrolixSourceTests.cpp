// The in-process source: filtering, sequence numbers and the full ring.
#include "SysLogServer.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TavrolixSourceTestsCases {

namespace {

// A fixture that reads messages straight from the server's source, so the tests see each stored
// message before any log file is written.
class TavrolixSource : public ::testing::Test {
protected:
    // Whatever ReadMessage reports, the local message is returned; the tests recognise an empty
    // ring by its zero text length.
    CSysLogMessage Read()
    {
        CSysLogMessage message;
        server.mTavrolixSource.ReadMessage(&message);
        return message;
    }
    // Members are built in declaration order and destroyed in reverse, so QRV_ROOT is set before
    // the server exists and stays set until the server is gone.
    TestRoot root;
    CSysLogServer server{false};
};

} // namespace

TEST_F(TavrolixSource, FilteringAndSequenceNumbers)
{
    server.SetThreshold(66, 2);
    auto& source = server.mTavrolixSource;
    source.LogMessage(66, 1, 0, 0, 0, "critical");
    source.LogMessage(66, 2, 0, 0, 0, "normal");
    source.LogMessage(66, 3, 0, 0, 0, "debug");
    source.LogMessage(66, 0, 0, 0, 0, "never");
    source.LogMessage(350, 1, 0, 0, 0, "no channel");
    source.LogMessage(67, 1, 0, 0, 0, "other %s", "channel");
    source.LogMessage(66, 1, 7, -3, 9, "%s", "third");
    // With threshold 2 on channel 66, levels 1 and 2 pass while 3 and 0 are dropped; channel 350
    // is refused too, which leaves four of the seven messages.
    EXPECT_EQ(source.NbElems(), 4u);

    struct Expected {
        unsigned channel;
        unsigned sequence;
        const char* text;
    };
    // Sequence numbers run per channel: 66 goes 0, 1, 2 around the message of 67, which starts at
    // 0. Dropped messages use up no number.
    const Expected expected[] = {{66, 0, "critical"}, {66, 1, "normal"}, {67, 0, "other channel"}, {66, 2, "third"}};
    for (const Expected& e : expected) {
        const CSysLogMessage m = Read();
        EXPECT_EQ(+m.mChannel_U32, e.channel);
        EXPECT_EQ(+m.mSequence_U32, e.sequence);
        EXPECT_STREQ(m.GetText(), e.text);
    }
    EXPECT_EQ(Read().mTextLength_U8, 0u);
    // An empty text has length 0, just like a read from an empty ring; only its sequence number 3
    // shows that it was stored.
    source.LogMessage(66, 1, 0, 0, 0, "%s", "");
    const CSysLogMessage empty = Read();
    EXPECT_EQ(+empty.mTextLength_U8, 0u);
    EXPECT_EQ(+empty.mSequence_U32, 3u);
}

TEST_F(TavrolixSource, FullRingKeepsTheNewest)
{
    server.mTavrolixSource.LogMessage(64, 1, 0, 0, 0, "before the burst");
    server.ProcessMessages();
    const std::string text(199, 'm');
    for (int i = 0; i < 20000; ++i) {
        server.mTavrolixSource.LogMessage(64, 1, 0, 0, 0, "%s", text.c_str());
    }
    EXPECT_EQ(server.mTavrolixSource.GiveLoad(), 99u);
    const unsigned held = server.mTavrolixSource.NbElems();
    EXPECT_GE(held, 9362u);
    const CSysLogMessage first = Read();
    // The first message took number 0 and the burst 1 to 20000, so the oldest one kept is 20001 -
    // held. With 9362 held, that is 10639.
    EXPECT_EQ(+first.mSequence_U32, 20001u - held);
    EXPECT_EQ(+first.mTextLength_U8, 199u);
    // The channel file marks the gap once, before the next kept message.
    server.ProcessMessages();
    const std::string log = TestRoot::Read(root.Log("tvq_gbe.log"));
    const std::size_t lost = log.find("---------- Log message lost ----------");
    ASSERT_NE(lost, std::string::npos);
    // The marker is 38 characters long, so searching from 40 past its start skips its own "lost"
    // and finds only a second marker.
    EXPECT_EQ(log.find("lost", lost + 40), std::string::npos);
    EXPECT_LT(log.find("before the burst"), lost);
}

}  // namespace TavrolixSourceTestsCases
}  // namespace
