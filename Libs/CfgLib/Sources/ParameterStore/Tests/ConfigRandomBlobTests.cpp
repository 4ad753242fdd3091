// The server configuration's queries and edits over random value blobs, as
// a damaged line file or the shared memory (writable by any process of the
// group) could present them: counts far beyond the server's 6 players, 12
// recorders, 8 users and 8 codec modules must never take an index outside
// a table or buffer (ASan and UBSan watch). The blob is external, so the
// edits are refused and only walk their loops.

#include <gtest/gtest.h>

#include <random>

#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/Config.h"
#include "ParameterStore/Fuzz/StoreQueries.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigRandomBlobTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using Testing::Ask;

namespace {

void RunServerConfigQueries(CConfig& c)
{
    for (unsigned ch = 0; ch < 40; ++ch) {
        auto const channel = static_cast<unsigned char>(ch);
        Ask([&] { c.SwitchCtrl(channel); });
        Ask([&] { c.IsCtrlOnRemote(channel); });
        Ask([&] { c.IsCtrlOnPlayer(channel); });
        Ask([&] { c.IsPlayerOnRemote(channel); });
        Ask([&] { c.IsSecondaryCtrlOnPGM(channel); });
        unsigned char a = 0, b = 0;
        Ask([&] { c.IsSecondaryCtrlOnREC(channel, a, b); });
        Ask([&] { c.IsSecondaryCtrlOnAny(channel); });
        Ask([&] { c.GetMainComForUser(channel); });
        Ask([&] { c.GetMainPortAndController(channel); });
        Ask([&] { c.GetUserComForRes(channel, 1u << (ch % 16)); });
        Ask([&] { c.GetUserFirstCtrl(ch); });
        Ask([&] { c.GetUserNumFirstCtlPlay(ch); });
        Ask([&] { c.GetUserFirstPlay(ch); });
        Ask([&] { c.GetUserFromDsp(channel); });
        Ask([&] { c.GetUserCtrl(ch); });
        Ask([&] { c.CheckSplitAllowedForSuccessivePlayer(channel); });
        Ask([&] { c.CheckTakeAllowedForPlayers(channel, static_cast<unsigned char>(ch / 2)); });

        unsigned char kind = 0, index = 0, stream = 0, quadrant = 0;
        bool flag = false;
        Ask([&] { c.GetRecPlayInfosForCodecChnl(ch, &kind, &index, &stream, &quadrant, &flag); });
        Ask([&] { c.IsVideoCodecIFrame(ch); });
        Ask([&] { c.IsVideoCodecHdIField720P(ch); });
        Ask([&] { c.GetVerticalFrameSize(ch, static_cast<unsigned char>(ch % 4)); });
        Ask([&] { c.GetRecordedVideoLines(ch); });
        Ask([&] { c.IsFXAvailable(ch % 9); });
    }
    for (unsigned m = 0; m < 10; ++m) {
        unsigned input[4] = {}, output[4] = {}, first = 0, second = 0;
        unsigned char slots[16] = {};
        Ask([&] { c.GetChannelToSetOnJ3(m); });
        Ask([&] { c.GetEmbeddedGroupToActivateForCodecModuleIn(m, input, output); });
        Ask([&] { c.GetEmbeddedGroupToActivateForCodecModuleOut(m, first, second); });
        Ask([&] { c.GetXferForModuleIn(m, slots); });
        Ask([&] { c.GetXferForModuleOut(m, slots); });
    }
    for (unsigned r = 0; r < 14; ++r) {
        Ask([&] { c.Get4KTLQuadrantChnlIdOfRecorder(r); });
        Ask([&] { c.Get4KTLQuadrantChnlIdOfPlayer(r); });
        Ask([&] { c.GetNbPhasesOfRecorder(r); });
    }
    Ask([&] { c.GetRemoteCountWrtRS422PortsAndPlayers(); });
    Ask([&] { c.GetRemoteCountWrtRS422PortsPlayersAndArkuvaneController(); });
    Ask([&] { c.GetMaxActivableRemoteCount(); });
    Ask([&] { c.GetNbPlayAvailableForRemote(); });
    Ask([&] { c.GetHorizontalFrameSize(0); });
    Ask([&] { c.CheckSpecialFX(); });
    Ask([&] { c.ResetAudioToDefault(); });
    Ask([&] { c.SetAudioInputs(0, 200, '1'); });
    Ask([&] { c.SetAudioOutputs(0, 200, 'M', 'Y'); });
    unsigned char pairs[16] = {};
    Ask([&] { c.GetDigitalDolbyPlay(pairs, sizeof pairs); });
    char path[40] = {};
    c.GetPath(path, sizeof path);
    c.GetNetworkType();
}

} // namespace

TEST(ServerConfigurationQueries, RandomBlobsNeverBreakAQueryOrAnEdit)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 60; ++round) {
        Data::DataPointer blob = Data::CreateData();
        for (std::uint8_t& byte : blob->blob)
            byte = static_cast<std::uint8_t>(random());
        // Half the rounds with small counts, which reach deeper into loops.
        if (round % 2 == 0)
            for (std::uint32_t i = 0; i < Data::BlobSize; i += 4)
                blob->blob[i + 1] = blob->blob[i + 2] = blob->blob[i + 3] = 0;
        CConfig c(std::move(blob), CConfig::ServerHardware(), Features());
        // Both codec module generations and an unknown one.
        StoreTestSupport::SetCodecType(c, static_cast<std::uint32_t>(round % 3));
        RunServerConfigQueries(c);
    }
}

}  // namespace ConfigRandomBlobTestsCases
}  // namespace
