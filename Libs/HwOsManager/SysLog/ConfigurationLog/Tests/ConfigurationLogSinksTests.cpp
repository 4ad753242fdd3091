// The configuration logger's lines reach the system log's channel 65 with
// the criticity of their sink.
#include "ConfigurationLogSinks.h"

#include "IPConfiguration/Logger.h"
#include "SysLogDestination.h"
#include "SysLogServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigurationLogSinksTestsCases {

namespace {

using Line = std::tuple<unsigned, unsigned, std::string>; // channel, criticity, text

class Recorder : public CSysLogDestination {
public:
    unsigned WriteMessage(CSysLogMessage* message) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.emplace_back(message->mChannel_U32, message->mCriticity_U8, message->GetText());
        return message->mTextLength_U8;
    }
    bool IsReadyForReceiving() const override { return true; }
    void Flush() override {}
    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<Line> m_lines;
};

TEST(ConfigurationLogSinks, LinesReachChannel65WithTheirCriticity)
{
    const QrvTest::TempFolder root("qrv-cfglog-");
    ASSERT_FALSE(root.Path().empty());
    ::setenv("QRV_ROOT", root.Path().c_str(), 1);

    CSysLogServer& server = CSysLogServer::GetInstance();
    // Kept for the process: the server's task may deliver until exit.
    static Recorder* const recorder = new Recorder;
    server.AddDestination(recorder);
    server.Link(static_cast<int>(server.GetSourceId(&server.mTavrolixSource)), recorder);

    // Debug lines pass the channel's threshold only when the operator lets them.
    server.SetThreshold(65, 3);

    using Qrv::Tavrolix::Configuration::Log;
    Qrv::Tavrolix::Configuration::InstallConfigurationLogSinks();
    Log().Critical("bridge: line 3 not rebuilt");
    Log().Normal("bridge: line 3 rebuilt");
    Log().Debug("bridge: 12 values compared");
    // Nothing to say: no record.
    Log().Normal(nullptr);
    Log().Debug("");
    Log().Normal("bridge: done");

    const std::vector<Line> expected = {{65, 1, "bridge: line 3 not rebuilt"},
                                        {65, 2, "bridge: line 3 rebuilt"},
                                        {65, 3, "bridge: 12 values compared"},
                                        {65, 2, "bridge: done"}};
    std::vector<Line> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        seen.clear();
        for (const Line& line : recorder->Lines())
            if (std::get<0>(line) == 65 && std::get<2>(line).rfind("bridge", 0) == 0 &&
                std::get<2>(line).find("Exiting") == std::string::npos)
                seen.push_back(line);
        if (seen.size() >= 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(seen, expected);
}

} // namespace

}  // namespace ConfigurationLogSinksTestsCases
}  // namespace
