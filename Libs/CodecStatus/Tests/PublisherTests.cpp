// The status publisher: the key of every value, the commit against the
// stand-in configuration service, its back-off while the service cannot be
// reached, and the editor mutex it shares with the other users of the
// monitoring editor.
#include "CodecTestSupport.h"

#include <SysLogCapture.h>
#include <QrvTest/TempFolder.h>

#include <atomic>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PublisherTestsCases {

namespace {

using namespace CodecTest;
using P = CVcodecsStatusPublisher;

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        P::ResetCommitStateForTests();
        ASSERT_NE(BindEditor(), nullptr);
        SysLogCapture::DrainLog();
    }
    void TearDown() override
    {
        // The service is up again for the next test, its documents kept.
        ServiceEnvironment::Service().Start();
    }

    // Starts the stopped service; the requests sent while it was down may
    // still arrive once the client reconnects: waited for, boundedly.
    static void StartAgain(int sentWhileDown)
    {
        auto& service = ServiceEnvironment::Service();
        const int before = service.Requests();
        service.Start();
        WaitFor([&] { return service.Requests() >= before + sentWhileDown; }, std::chrono::milliseconds(1500));
    }

    static unsigned Logged(const std::string& text)
    {
        unsigned n = 0;
        for (auto& [channel, line] : SysLogCapture::DrainLog())
            if (channel == 65 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(PublisherTest, EveryOperationWritesItsKey)
{
    struct Row {
        std::function<void(P&, const std::string&)> publish;
        const char* key;
    };
    const Row rows[] = {
        {[](P& p, const std::string& v) { p.PublishSDIInputCRCErrors(2, 3, v); }, "SDI/Module/2/input/3/crc_errors"},
        {[](P& p, const std::string& v) { p.PublishSDIInputPVidErrors(0, 1, v); }, "SDI/Module/0/input/1/pvid_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortCRCErrors(3, 1, v); }, "IP/Module/3/D/crc_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortCRCErrors(3, 0, v); }, "IP/Module/3/C/crc_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortCRCErrors(3, 2, v); }, "IP/Module/3/D/crc_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortPacketOkCounter(1, 0, v); }, "IP/Module/1/C/packet_ok_counter"},
        {[](P& p, const std::string& v) { p.PublishSFPPortOverflowErrors(1, 1, v); }, "IP/Module/1/D/overflow_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortPauseFrameCounter(1, 0, v); },
         "IP/Module/1/C/pause_frame_counter"},
        {[](P& p, const std::string& v) { p.PublishSFPPortHpsRxOverflowErrors(7, 1, v); },
         "IP/Module/7/D/hps_rx_overflow_errors"},
        {[](P& p, const std::string& v) { p.PublishSFPPortRxBandwidth(1, 0, v); }, "IP/Module/1/C/rx_bytes_per_sec"},
        {[](P& p, const std::string& v) { p.PublishSFPPortTxBandwidth(1, 1, v); }, "IP/Module/1/D/tx_bytes_per_sec"},
        {[](P& p, const std::string& v) { p.PublishSFPPortMacAddress(1, 0, v); }, "IP/Module/1/C/mac_address"},
        {[](P& p, const std::string& v) { p.PublishSFPPortDHCPLeaseChange(1, 0, v); }, "IP/Module/1/C/dhcp_lease_change"},
        {[](P& p, const std::string& v) { p.PublishSFPPortDHCPIPAddress(1, 1, v); }, "IP/Module/1/D/dhcp_ip_address"},
        {[](P& p, const std::string& v) { p.PublishSFPPortDHCPSubnetMask(1, 0, v); }, "IP/Module/1/C/dhcp_subnet_mask"},
        {[](P& p, const std::string& v) { p.PublishSFPPortDHCPDefaultGateway(1, 1, v); },
         "IP/Module/1/D/dhcp_default_gateway"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverManagementLogicRunCount(4, 3, v); },
         "IP/Module/4/input/3/video/management_logic_run_count"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverManagementLogicStatus(4, 3, v); },
         "IP/Module/4/input/3/video/management_logic_status"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverState(4, 3, v); },
         "IP/Module/4/input/3/video/receiver_state"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverMeanDelay(4, 3, v); },
         "IP/Module/4/input/3/video/receiver_mean_delay"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverInputStreamsValidMask(4, 3, v); },
         "IP/Module/4/input/3/video/receiver_input_streams_valid_mask"},
        {[](P& p, const std::string& v) { p.PublishVideoIPReceiverInputStreamsDeltaUs(4, 3, v); },
         "IP/Module/4/input/3/video/receiver_input_streams_delta_us"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverManagementLogicRunCount(5, 15, v); },
         "IP/Module/5/input/15/audio/management_logic_run_count"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverManagementLogicStatus(5, 15, v); },
         "IP/Module/5/input/15/audio/management_logic_status"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverState(5, 15, v); },
         "IP/Module/5/input/15/audio/receiver_state"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverMeanDelay(5, 15, v); },
         "IP/Module/5/input/15/audio/receiver_mean_delay"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverInputStreamsValidMask(5, 15, v); },
         "IP/Module/5/input/15/audio/receiver_input_streams_valid_mask"},
        {[](P& p, const std::string& v) { p.PublishAudioIPReceiverInputStreamsDeltaSamples(5, 15, v); },
         "IP/Module/5/input/15/audio/receiver_input_streams_delta_samples"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverManagementLogicRunCount(0, 2, v); },
         "IP/Module/0/input/2/ancillary/management_logic_run_count"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverManagementLogicStatus(0, 2, v); },
         "IP/Module/0/input/2/ancillary/management_logic_status"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverState(0, 2, v); },
         "IP/Module/0/input/2/ancillary/receiver_state"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverInputStreamsValidMask(0, 2, 1, v); },
         "IP/Module/0/input/2/ancillary/receiver_input_streams_1_valid_mask"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverInputStreamsDeltaUs(0, 2, 1, v); },
         "IP/Module/0/input/2/ancillary/receiver_input_streams_1_delta_us"},
        {[](P& p, const std::string& v) { p.PublishMetadatasIPReceiverInputStreamsValidMask(0, 2, 0, v); },
         "IP/Module/0/input/2/ancillary/receiver_input_streams_0_valid_mask"},
        {[](P& p, const std::string& v) { p.PublishPTPGMClockID(6, v); }, "IP/Module/6/PTP/gm_clock_id"},
        {[](P& p, const std::string& v) { p.PublishPTPClockValue(6, v); }, "IP/Module/6/PTP/clock_value"},
        {[](P& p, const std::string& v) { p.PublishPTPStatus(6, v); }, "IP/Module/6/PTP/status"},
        {[](P& p, const std::string& v) { p.PublishPTPLocked(6, v); }, "IP/Module/6/PTP/locked"},
    };
    P publisher;
    int n = 0;
    for (const Row& row : rows) {
        const std::string value = "value " + std::to_string(++n);
        row.publish(publisher, value);
        EXPECT_EQ(Local(row.key), value) << row.key;
    }
    publisher.CommitUpdates();
    EXPECT_EQ(Published().Get("IP/Module/6/PTP/locked"), "value " + std::to_string(n));
    EXPECT_EQ(Published().Get("IP/Module/3/D/crc_errors"), "value 5");
}

TEST_F(PublisherTest, ASecondSetBeforeTheCommitWins)
{
    P publisher;
    publisher.PublishSFPPortCRCErrors(3, 1, "0x0000002a");
    publisher.PublishSFPPortCRCErrors(3, 1, "0x0000002b");
    publisher.CommitUpdates();
    EXPECT_EQ(Published().Get("IP/Module/3/D/crc_errors"), "0x0000002b");
}

// Service down: the first call logs the break down, ten calls send
// nothing, the eleventh logs the retry and commits.
TEST_F(PublisherTest, BacksOffForTenCallsWhileTheServiceIsDown)
{
    auto& service = ServiceEnvironment::Service();
    P publisher;
    service.Stop();
    publisher.PublishPTPStatus(2, "searching");
    publisher.CommitUpdates();
    EXPECT_EQ(Logged("ConfigurationServer communication break down"), 1u);

    StartAgain(1);
    const int requests = service.Requests();
    for (int i = 0; i < 10; ++i)
        publisher.CommitUpdates();
    EXPECT_EQ(service.Requests(), requests);
    EXPECT_EQ(Logged("ConfigurationServer communication"), 0u);

    publisher.CommitUpdates();
    EXPECT_EQ(Logged("ConfigurationServer communication retry"), 1u);
    EXPECT_EQ(Published().Get("IP/Module/2/PTP/status"), "searching");
    // Back in step: the next change goes out at once.
    publisher.PublishPTPStatus(2, "locked");
    publisher.CommitUpdates();
    EXPECT_EQ(Published().Get("IP/Module/2/PTP/status"), "locked");
}

TEST_F(PublisherTest, EachFailedRetryBacksOffAgain)
{
    auto& service = ServiceEnvironment::Service();
    P publisher;
    service.Stop();
    publisher.PublishPTPLocked(2, "1");
    publisher.CommitUpdates();
    for (int i = 0; i < 10; ++i)
        publisher.CommitUpdates();
    publisher.CommitUpdates();
    unsigned brokeDown = 0, retried = 0;
    for (auto& [channel, line] : SysLogCapture::DrainLog()) {
        brokeDown += line.find("ConfigurationServer communication break down") != std::string::npos ? 1 : 0;
        retried += line.find("ConfigurationServer communication retry") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(brokeDown, 2u);
    EXPECT_EQ(retried, 1u);
    // The failed retry started another count of ten.
    StartAgain(2);
    const int requests = service.Requests();
    for (int i = 0; i < 10; ++i)
        publisher.CommitUpdates();
    EXPECT_EQ(service.Requests(), requests);
    publisher.CommitUpdates();
    EXPECT_EQ(Published().Get("IP/Module/2/PTP/locked"), "1");
}

// The service holds a newer revision: the editor takes the service's
// document and commits once more; the values set since are set again by
// the next publication.
TEST_F(PublisherTest, NewerRevisionUpdatesAndCommitsOnceMore)
{
    auto& service = ServiceEnvironment::Service();
    P publisher;
    publisher.PublishSDIInputCRCErrors(1, 1, "0x00000001");
    publisher.CommitUpdates();
    service.InterposeSet("Monitoring", R"({"IP/Multiviewer/input/0/state":"ok"})", "other client");
    publisher.PublishSDIInputCRCErrors(1, 1, "0x00000002");
    const int requests = service.Requests();
    publisher.CommitUpdates();
    // set (refused), get, and the second commit found nothing to send.
    EXPECT_EQ(service.Requests(), requests + 2);
    EXPECT_EQ(Logged("ConfigurationServer communication"), 0u);
    EXPECT_EQ(Published().Get("IP/Multiviewer/input/0/state"), "ok");
    EXPECT_EQ(Local("IP/Multiviewer/input/0/state"), "ok");
    EXPECT_EQ(Local("SDI/Module/1/input/1/crc_errors"), "");
    publisher.PublishSDIInputCRCErrors(1, 1, "0x00000002");
    publisher.CommitUpdates();
    EXPECT_EQ(Published().Get("SDI/Module/1/input/1/crc_errors"), "0x00000002");
    EXPECT_EQ(Published().Get("IP/Multiviewer/input/0/state"), "ok");
}

// Nothing changed since the last successful commit: the retry sends
// nothing and the break down is over.
TEST_F(PublisherTest, NothingChangedSendsNothingAndClearsTheBreakDown)
{
    auto& service = ServiceEnvironment::Service();
    P publisher;
    publisher.PublishPTPClockValue(4, "0x0000000000000001");
    publisher.CommitUpdates();
    service.Stop();
    publisher.PublishPTPClockValue(4, "0x0000000000000002");
    publisher.CommitUpdates();
    EXPECT_EQ(Logged("ConfigurationServer communication break down"), 1u);
    // Back to what the service holds.
    publisher.PublishPTPClockValue(4, "0x0000000000000001");
    StartAgain(1);
    for (int i = 0; i < 10; ++i)
        publisher.CommitUpdates();
    const int requests = service.Requests();
    publisher.CommitUpdates();
    EXPECT_EQ(Logged("ConfigurationServer communication retry"), 1u);
    EXPECT_EQ(service.Requests(), requests);
    // Cleared: the next call commits without waiting (a second round when
    // the set sent while the service was down reached it late and the first
    // commit met its newer revision).
    for (int round = 0; round < 2; ++round) {
        publisher.PublishPTPClockValue(4, "0x0000000000000003");
        publisher.CommitUpdates();
    }
    EXPECT_EQ(Published().Get("IP/Module/4/PTP/clock_value"), "0x0000000000000003");
    EXPECT_EQ(Logged("ConfigurationServer communication"), 0u);
}

TEST_F(PublisherTest, PublicationWaitsForTheEditorMutex)
{
    std::atomic<bool> done{false};
    std::unique_lock<std::mutex> held(ServerMonitoring::EditorMutex());
    std::thread publisher([&] {
        P p;
        p.PublishPTPGMClockID(5, "0x00000000000000aa");
        p.CommitUpdates();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    held.unlock();
    publisher.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(Published().Get("IP/Module/5/PTP/gm_clock_id"), "0x00000000000000aa");
}

// The service is not there when the process first asks for the editor: no
// exception, the break-down path, and the keys arrive once it is up. Runs
// in a process of its own (the editor is made once per process).
TEST(PublisherFirstUse, ServiceMissingAtTheEditorsFirstUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [] {
        auto& service = ServiceEnvironment::Service();
        service.Stop();
        ::setenv("QRV_ROOT", ServiceEnvironment::Root().c_str(), 1);
        SysLogCapture::DrainLog();
        P publisher;
        bool ok = true;
        try {
            publisher.PublishSDIInputCRCErrors(0, 0, "0x00000005");
            publisher.CommitUpdates();
        } catch (...) {
            ok = false;
        }
        unsigned brokeDown = 0, retried = 0;
        auto count = [&] {
            for (auto& [channel, line] : SysLogCapture::DrainLog()) {
                brokeDown += line.find("communication break down") != std::string::npos ? 1 : 0;
                retried += line.find("communication retry") != std::string::npos ? 1 : 0;
            }
        };
        count();
        ok = ok && brokeDown == 1;
        service.Start();
        for (int i = 0; i < 11; ++i)
            publisher.CommitUpdates();
        count();
        ok = ok && retried == 1 && brokeDown == 1;
        publisher.PublishSDIInputCRCErrors(0, 0, "0x00000006");
        publisher.CommitUpdates();
        ok = ok && Published().Get("SDI/Module/0/input/0/crc_errors") == "0x00000006";
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
    };
    // The child's own root (its service's) goes with the process's.
    const QrvTest::TemporaryFolderIn childRoots(ServiceEnvironment::Root());
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

} // namespace

}  // namespace PublisherTestsCases
}  // namespace
