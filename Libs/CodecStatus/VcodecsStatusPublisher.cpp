/*
 * Builds slash-separated text keys for codec status values, writes them into the monitoring
 * editor's data and commits that data to the configuration service. The publish methods put
 * module, port, receiver or stream numbers into a key and hand it to Set, which writes under the
 * shared editor mutex. CommitUpdates is called after a round of publications and sends what they
 * gathered. The editor is made on first use and kept, and all publishers share it together with
 * the back-off state. After a failed attempt, publications are dropped until a commit obtains the
 * editor.
 */
#include "VcodecsStatusPublisher.h"

#include <SysLogServer.h>

#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

namespace {

using Qrv::Tavrolix::Monitoring::ServerMonitoring;

constexpr unsigned LogChannel = 65;

// The commit state of the whole process, shared by every publisher.
struct CommitState {
    // The last commit attempt failed to reach the configuration service.
    bool isCommunicationBreakDown = false;
    // Commit calls still to skip before the next attempt.
    std::uint16_t delay = 0;
    // The editor could not be made (the service did not answer at its first
    // use): publications set nothing until a commit attempt asks again.
    std::atomic<bool> editorUnavailable{false};
    // The editor once made: it lives as long as the process.
    std::mutex editorLock;
    // Owning reference behind the raw pointer below. It is not reset once set, which is what lets
    // callers of Editor keep a plain pointer.
    std::shared_ptr<Qrv::Monitoring::MonitoringEditor> held;
    std::atomic<Qrv::Monitoring::MonitoringEditor*> editor{nullptr};
};

// The function-local static is built on first call, and the language makes that safe when several
// threads arrive together.
CommitState& State()
{
    static CommitState state;
    return state;
}

void Log(const char* text)
{
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 0, 0, "%s", text);
}

// The process's editor, or null while it cannot be made. A publication does
// not ask again once a first attempt failed: each attempt waits for the
// service's time-out, and the commit's back-off paces the retries.
Qrv::Monitoring::MonitoringEditor* Editor(bool ask)
{
    CommitState& state = State();
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished editor, without taking the lock.
    if (auto* editor = state.editor.load(std::memory_order_acquire))
        return editor;
    // The flag protects no other data, so relaxed order is enough. A stale read costs at most one
    // extra attempt or one dropped publication.
    if (!ask && state.editorUnavailable.load(std::memory_order_relaxed))
        return nullptr;
    // An exception derived from std::exception ends like a null editor, so callers have a single
    // failure case to handle.
    try {
        auto editor = ServerMonitoring::GetMonitoringEditor();
        state.editorUnavailable.store(editor == nullptr, std::memory_order_relaxed);
        if (editor == nullptr)
            return nullptr;
        // Two threads can both find no editor and get here, so the lock keeps their two-step
        // stores from mixing. The owner is stored before the raw pointer, so a published pointer
        // already has its owner.
        std::lock_guard<std::mutex> lock(state.editorLock);
        state.held = editor;
        state.editor.store(editor.get(), std::memory_order_release);
        return editor.get();
    } catch (const std::exception&) {
        state.editorUnavailable.store(true, std::memory_order_relaxed);
        return nullptr;
    }
}

// A key of literal pieces and decimal numbers, built in place.
class Key {
public:
    Key& operator<<(const char* piece)
    {
        const std::size_t n = std::strlen(piece);
        // A piece that does not fit is left out whole and the length stays unchanged; the buffer
        // is not overrun.
        if (m_length + n < sizeof m_text) {
            std::memcpy(m_text + m_length, piece, n);
            m_length += n;
        }
        return *this;
    }
    Key& operator<<(unsigned int number)
    {
        // With too little room to_chars reports an error instead of writing past the end. The
        // length then stays put, so the number is left out of the text.
        auto result = std::to_chars(m_text + m_length, m_text + sizeof m_text, number);
        if (result.ec == std::errc())
            m_length = static_cast<std::size_t>(result.ptr - m_text);
        return *this;
    }
    std::string Text() const { return std::string(m_text, m_length); }

private:
    // Not null-terminated: m_length alone marks the end. The longest key built here, an ancillary
    // stream's valid mask with three ten-digit numbers, takes 92 characters.
    char m_text[160];
    std::size_t m_length = 0;
};

const char* Port(unsigned int port)
{
    // Any port other than 0 maps to the second name. The piece brings its own slash because it
    // directly follows the module number.
    return port == 0 ? "/C" : "/D";
}

} // namespace

// Without an editor the value is dropped, not queued, so it appears only when it is published
// again. The mutex is taken after the editor is obtained, so a slow first creation does not hold
// up other users of the mutex.
void CVcodecsStatusPublisher::Set(const std::string& key, const std::string& value)
{
    auto* editor = Editor(false);
    if (editor == nullptr)
        return;
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    editor->GetData().Set(key, value);
}

// The break-down flag and the delay are plain fields with no lock, so calls must not overlap.
void CVcodecsStatusPublisher::CommitUpdates()
{
    CommitState& state = State();
    if (state.isCommunicationBreakDown) {
        // After a failure sets the delay to 10, the next ten calls count it down to 0 and return
        // at once; the eleventh tries again.
        if (state.delay != 0) {
            --state.delay;
            return;
        }
        Log("ConfigurationServer communication retry");
    }
    // No editor counts as a service that did not answer.
    int answer = 2;
    // Asking with true ignores the unavailable flag, so this is where publications can get their
    // editor back after a failed creation.
    if (auto* editor = Editor(true)) {
        std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
        answer = editor->Commit();
        // Answer 1 is handled by an update and one more commit. A second 1 is not retried and
        // counts below as a service that was reached.
        if (answer == 1) {
            editor->Update();
            answer = editor->Commit();
        }
    }
    // Reached with no editor, or when the first or the second commit answers 2. A failed retry
    // starts the full delay again.
    if (answer == 2) {
        state.isCommunicationBreakDown = true;
        state.delay = 10;
        Log("ConfigurationServer communication break down");
    } else {
        state.isCommunicationBreakDown = false;
    }
}

// Clears the back-off and the unavailable flag but keeps an editor already made, so later tests go
// on using the same one.
void CVcodecsStatusPublisher::ResetCommitStateForTests()
{
    CommitState& state = State();
    state.isCommunicationBreakDown = false;
    state.delay = 0;
    state.editorUnavailable.store(false);
}

// ------------------------------------------------------------ SDI

void CVcodecsStatusPublisher::PublishSDIInputCRCErrors(unsigned int m, unsigned int i, const std::string& value)
{
    // Module 0, input 3 gives "SDI/Module/0/input/3/crc_errors". Text copies the characters out
    // before the temporary Key ends with the statement.
    Set((Key() << "SDI/Module/" << m << "/input/" << i << "/crc_errors").Text(), value);
}

void CVcodecsStatusPublisher::PublishSDIInputPVidErrors(unsigned int m, unsigned int i, const std::string& value)
{
    Set((Key() << "SDI/Module/" << m << "/input/" << i << "/pvid_errors").Text(), value);
}

// ------------------------------------------------------------ SFP ports

#define QRV_SFP_KEY(Operation, piece)                                                                                \
    void CVcodecsStatusPublisher::Operation(unsigned int m, unsigned int port, const std::string& value)            \
    {                                                                                                                \
        Set((Key() << "IP/Module/" << m << Port(port) << piece).Text(), value);                                      \
    }
// Each line expands to one method with its own last key piece. Module 1, port 0 gives
// "IP/Module/1/C/crc_errors" here; the receiver macro further down puts "/input/" and the receiver
// number in place of the port.
QRV_SFP_KEY(PublishSFPPortCRCErrors, "/crc_errors")
QRV_SFP_KEY(PublishSFPPortPacketOkCounter, "/packet_ok_counter")
QRV_SFP_KEY(PublishSFPPortOverflowErrors, "/overflow_errors")
QRV_SFP_KEY(PublishSFPPortPauseFrameCounter, "/pause_frame_counter")
QRV_SFP_KEY(PublishSFPPortHpsRxOverflowErrors, "/hps_rx_overflow_errors")
QRV_SFP_KEY(PublishSFPPortRxBandwidth, "/rx_bytes_per_sec")
QRV_SFP_KEY(PublishSFPPortTxBandwidth, "/tx_bytes_per_sec")
QRV_SFP_KEY(PublishSFPPortMacAddress, "/mac_address")
QRV_SFP_KEY(PublishSFPPortDHCPLeaseChange, "/dhcp_lease_change")
QRV_SFP_KEY(PublishSFPPortDHCPIPAddress, "/dhcp_ip_address")
QRV_SFP_KEY(PublishSFPPortDHCPSubnetMask, "/dhcp_subnet_mask")
QRV_SFP_KEY(PublishSFPPortDHCPDefaultGateway, "/dhcp_default_gateway")
#undef QRV_SFP_KEY

// ------------------------------------------------------------ receivers

#define QRV_RECEIVER_KEY(Operation, piece)                                                                           \
    void CVcodecsStatusPublisher::Operation(unsigned int m, unsigned int i, const std::string& value)               \
    {                                                                                                                \
        Set((Key() << "IP/Module/" << m << "/input/" << i << piece).Text(), value);                                  \
    }
QRV_RECEIVER_KEY(PublishVideoIPReceiverManagementLogicRunCount, "/video/management_logic_run_count")
QRV_RECEIVER_KEY(PublishVideoIPReceiverManagementLogicStatus, "/video/management_logic_status")
QRV_RECEIVER_KEY(PublishVideoIPReceiverState, "/video/receiver_state")
QRV_RECEIVER_KEY(PublishVideoIPReceiverMeanDelay, "/video/receiver_mean_delay")
QRV_RECEIVER_KEY(PublishVideoIPReceiverInputStreamsValidMask, "/video/receiver_input_streams_valid_mask")
QRV_RECEIVER_KEY(PublishVideoIPReceiverInputStreamsDeltaUs, "/video/receiver_input_streams_delta_us")
QRV_RECEIVER_KEY(PublishAudioIPReceiverManagementLogicRunCount, "/audio/management_logic_run_count")
QRV_RECEIVER_KEY(PublishAudioIPReceiverManagementLogicStatus, "/audio/management_logic_status")
QRV_RECEIVER_KEY(PublishAudioIPReceiverState, "/audio/receiver_state")
QRV_RECEIVER_KEY(PublishAudioIPReceiverMeanDelay, "/audio/receiver_mean_delay")
QRV_RECEIVER_KEY(PublishAudioIPReceiverInputStreamsValidMask, "/audio/receiver_input_streams_valid_mask")
QRV_RECEIVER_KEY(PublishAudioIPReceiverInputStreamsDeltaSamples, "/audio/receiver_input_streams_delta_samples")
QRV_RECEIVER_KEY(PublishMetadatasIPReceiverManagementLogicRunCount, "/ancillary/management_logic_run_count")
QRV_RECEIVER_KEY(PublishMetadatasIPReceiverManagementLogicStatus, "/ancillary/management_logic_status")
QRV_RECEIVER_KEY(PublishMetadatasIPReceiverState, "/ancillary/receiver_state")
#undef QRV_RECEIVER_KEY

void CVcodecsStatusPublisher::PublishMetadatasIPReceiverInputStreamsValidMask(unsigned int m, unsigned int i,
                                                                              unsigned int s, const std::string& value)
{
    // The stream number sits inside the last piece, which the receiver macro cannot express.
    // Module 0, receiver 2, stream 1 gives
    // "IP/Module/0/input/2/ancillary/receiver_input_streams_1_valid_mask".
    Set((Key() << "IP/Module/" << m << "/input/" << i << "/ancillary/receiver_input_streams_" << s << "_valid_mask")
            .Text(),
        value);
}

void CVcodecsStatusPublisher::PublishMetadatasIPReceiverInputStreamsDeltaUs(unsigned int m, unsigned int i,
                                                                            unsigned int s, const std::string& value)
{
    Set((Key() << "IP/Module/" << m << "/input/" << i << "/ancillary/receiver_input_streams_" << s << "_delta_us")
            .Text(),
        value);
}

// ------------------------------------------------------------ PTP

void CVcodecsStatusPublisher::PublishPTPGMClockID(unsigned int m, const std::string& value)
{
    // PTP keys carry only the module number, so a module has one set of them whatever its ports
    // and receivers.
    Set((Key() << "IP/Module/" << m << "/PTP/gm_clock_id").Text(), value);
}

void CVcodecsStatusPublisher::PublishPTPClockValue(unsigned int m, const std::string& value)
{
    Set((Key() << "IP/Module/" << m << "/PTP/clock_value").Text(), value);
}

void CVcodecsStatusPublisher::PublishPTPStatus(unsigned int m, const std::string& value)
{
    Set((Key() << "IP/Module/" << m << "/PTP/status").Text(), value);
}

void CVcodecsStatusPublisher::PublishPTPLocked(unsigned int m, const std::string& value)
{
    Set((Key() << "IP/Module/" << m << "/PTP/locked").Text(), value);
}
