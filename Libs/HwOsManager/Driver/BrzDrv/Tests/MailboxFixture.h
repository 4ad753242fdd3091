#pragma once
// The real shared RAM front end opened on the simulated board and published
// in GL_FeskoInterface_X, as the hub does before it builds any module.
#include "../../Tests/DeviceFixture.h"

#include <ComramDriverApi.h>
#include <GivenUpPosts.h>
#include <WzDriverApi.h>

#include <HwOsBase/ComRam.h>
#include <SysLogCapture.h>

#include <mutex>

#include <string>
#include <utility>

#include <cstdint>
#include <vector>

namespace MicrocodeTest {

// Log lines are read back through the process's capture destination.
using SysLogCapture::DrainLog;

class MailboxFixture : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // A fresh board, as from a reset: no post of an earlier test is in
        // work on it.
        CGivenUpPosts::ClearAll();
        // The capture is linked before anything logs: a line the log server's
        // task delivers before a test's first DrainLog is kept, not lost.
        SysLogCapture::LogCapture();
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
