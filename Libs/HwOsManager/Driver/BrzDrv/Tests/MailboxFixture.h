#pragma once
// The real shared RAM front end opened on the simulated board and published
// in GL_FeskoInterface_X, as the hub does before it builds any module.
#include "../../Tests/DeviceFixture.h"

#include <ComramDriverApi.h>
#include <WzDriverApi.h>

#include <HwOsBase/ComRam.h>
#include <SysLogServer.h>

#include <string>
#include <utility>

#include <cstdint>
#include <vector>

namespace MicrocodeTest {

// Takes every message out of the process's log source (no log server task
// runs in these tests): channel and text, oldest first.
inline std::vector<std::pair<unsigned, std::string>> DrainLog()
{
    std::vector<std::pair<unsigned, std::string>> lines;
    for (int i = 0; i < 100000; ++i) {
        CSysLogMessage message;
        CSysLogServer::GetInstance().mTavrolixSource.ReadMessage(&message);
        if (message.GetText()[0] == '\0')
            break;
        lines.emplace_back(message.mChannel_U32, message.GetText());
    }
    return lines;
}

class MailboxFixture : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // The tests read the log lines themselves: the log server's own task
        // must not take them first.
        auto& server = CSysLogServer::GetInstance();
        server.RemoveSource(&server.mTavrolixSource);
        comram = ComramDriverApi::S_GetInstance();
        ASSERT_NE(comram, nullptr);
        GL_FeskoInterface_X.pComramDriverApi_O = comram;
    }
    void TearDown() override
    {
        board.Stop();
        GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
        ComramDriverApi::S_ReleaseInstance(false);
        BoardFixture::TearDown();
    }
    std::vector<std::uint8_t> ZoneZeroCommands() const
    {
        std::vector<std::uint8_t> out;
        for (auto& [zone, cmd] : board.PostedCommands())
            if (zone == COMRAM_MAILBOX_OFFSET)
                out.push_back(cmd);
        return out;
    }
    std::uint8_t* Window() { return reinterpret_cast<std::uint8_t*>(board.Comram()); }
    ComramDriverApi* comram = nullptr;
};

} // namespace MicrocodeTest
