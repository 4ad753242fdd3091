#pragma once
// The real shared RAM front end opened on the simulated board and published
// in GL_FeskoInterface_X, as the hub does before it builds any module.
#include "../../Tests/DeviceFixture.h"

#include <ComramDriverApi.h>
#include <WzDriverApi.h>

#include <HwOsBase/ComRam.h>
#include <SysLogDestination.h>
#include <SysLogServer.h>

#include <mutex>

#include <string>
#include <utility>

#include <cstdint>
#include <vector>

namespace MicrocodeTest {

// The log server's own task takes the source's messages every 20 ms; this
// destination, linked to every channel of the process's source, keeps what
// the task delivered so that no line is lost to it.
class CapturedLog : public CSysLogDestination {
public:
    unsigned WriteMessage(CSysLogMessage* message) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_lines.size() < 100000)
            m_lines.emplace_back(message->mChannel_U32, message->GetText());
        return message->mTextLength_U8;
    }
    bool IsReadyForReceiving() const override { return true; }
    void Flush() override {}
    std::vector<std::pair<unsigned, std::string>> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<unsigned, std::string>> m_lines;
};

inline CapturedLog& LogCapture()
{
    // Kept for the whole process: the server's task may deliver until exit.
    static CapturedLog* const capture = [] {
        auto* sink = new CapturedLog;
        CSysLogServer& server = CSysLogServer::GetInstance();
        server.AddDestination(sink);
        server.Link(static_cast<int>(server.GetSourceId(&server.mTavrolixSource)), sink);
        return sink;
    }();
    return *capture;
}

// Takes every message logged so far in the process: what the server's task
// delivered, then what is still in the source, oldest first.
inline std::vector<std::pair<unsigned, std::string>> DrainLog()
{
    CapturedLog& capture = LogCapture();
    std::vector<std::pair<unsigned, std::string>> rest;
    for (int i = 0; i < 100000; ++i) {
        CSysLogMessage message;
        CSysLogServer::GetInstance().mTavrolixSource.ReadMessage(&message);
        if (message.GetText()[0] == '\0')
            break;
        rest.emplace_back(message.mChannel_U32, message.GetText());
    }
    // Taken after the source: a message the task was delivering meanwhile is there.
    std::vector<std::pair<unsigned, std::string>> lines = capture.Take();
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

class MailboxFixture : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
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
