#pragma once
// Reading back what a process logged, for tests: the log server's own task
// takes the source's messages every 20 ms, so a test that only reads the
// source loses whatever the task took first. The capture destination, linked
// to every channel of the process's source, keeps what the task delivered.
#include "SysLogDestination.h"
#include "SysLogServer.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace SysLogCapture {

using Lines = std::vector<std::pair<unsigned, std::string>>;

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
    Lines Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_lock;
    Lines m_lines;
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

// Takes every message logged so far in the process, oldest first: what the
// server's task delivered, then what is still in the source, delivered here
// under the server's lock as the task delivers (a message read apart from
// the task could come after one the task took later).
inline Lines DrainLog()
{
    CapturedLog& capture = LogCapture();
    CSysLogServer& server = CSysLogServer::GetInstance();
    server.Flush(server.GetSourceId(&server.mTavrolixSource), 100000);
    return capture.Take();
}

} // namespace SysLogCapture
