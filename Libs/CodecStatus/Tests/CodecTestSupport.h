#pragma once
// What the codec status tests share: the stand-in configuration service of
// the test program (one per process, on a file root of its own, stopped and
// started by the tests that need it), the images of the microcode's status
// records, and the toolbox fixture with the monitoring editor bound to that
// service.
#include "ToolboxFixture.h"

#include <GV4IPStreamingStatusCache.h>
#include <MMapSerializer.h>
#include <UcodeApiCodecRecords.h>
#include <VCodecStatusCache.h>
#include <VcodecsManagement.h>
#include <VcodecsStatusPublisher.h>

#include <Qrv/Monitoring/Deserializer.hpp>
#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Sim/ConfigurationService.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>
#include <QrvTest/IpcPrefix.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace CodecTest {

using Bytes = std::vector<std::uint8_t>;
using Qrv::Tavrolix::Monitoring::ServerMonitoring;

// ---------------------------------------------------------------- service

class ServiceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The store the feed tests open is the process's own, never the
        // server's shared memories.
        QrvTest::UseIpcPrefix("qrvcodec");
        std::string pattern = (std::filesystem::temp_directory_path() / "qrv-codec-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        s_root = pattern;
        std::filesystem::create_directories(s_root + "/tmp");
        s_settings = {s_root + "/tmp/configuration.ipc", s_root + "/tmp/configuration_events.ipc", ""};
        s_service = std::make_unique<Qrv::Sim::ConfigurationService>(s_settings);
        s_service->Start();
    }
    void TearDown() override
    {
        s_service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(s_root, ignored);
        QrvTest::RemoveIpcObjects();
    }

    static Qrv::Sim::ConfigurationService& Service() { return *s_service; }
    static const std::string& Root() { return s_root; }
    // A stopped service is made anew on the same endpoints (its documents
    // start empty again, as after a restart without a store).
    static void Restart()
    {
        s_service.reset();
        s_service = std::make_unique<Qrv::Sim::ConfigurationService>(s_settings);
        s_service->Start();
    }

private:
    static inline std::string s_root;
    static inline Qrv::Sim::ConfigurationService::Settings s_settings;
    static inline std::unique_ptr<Qrv::Sim::ConfigurationService> s_service;
};

// Makes the process's editor on the service's endpoints, whatever root the
// caller's fixture put in QRV_ROOT: the editor keeps its first endpoints.
inline std::shared_ptr<Qrv::Monitoring::MonitoringEditor> BindEditor()
{
    const char* current = std::getenv("QRV_ROOT");
    const std::string saved = current != nullptr ? current : "";
    ::setenv("QRV_ROOT", ServiceEnvironment::Root().c_str(), 1);
    std::shared_ptr<Qrv::Monitoring::MonitoringEditor> editor;
    try {
        editor = ServerMonitoring::GetMonitoringEditor();
    } catch (const std::exception&) {
    }
    if (current != nullptr)
        ::setenv("QRV_ROOT", saved.c_str(), 1);
    else
        ::unsetenv("QRV_ROOT");
    return editor;
}

// The service's "Monitoring" document as keys and values.
inline Qrv::Monitoring::Data Published()
{
    Qrv::Monitoring::Data data;
    const auto document = ServiceEnvironment::Service().GetDocument("Monitoring");
    if (!document.payload.empty())
        Qrv::Monitoring::Deserializer().Deserialize(document.payload, data);
    return data;
}

// The local monitoring data of the process's editor, read under its mutex.
inline std::string Local(const std::string& key)
{
    auto editor = BindEditor();
    if (editor == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    return editor->GetData().Get(key);
}

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// ---------------------------------------------------------------- images

template <class Record>
Bytes Image(const Record& record)
{
    Bytes bytes(sizeof record);
    MMapSerializer::ToByte(record, 0, bytes.data(), static_cast<unsigned>(bytes.size()));
    return bytes;
}

// Interfaces of a module whose every value is distinct: port p, field f
// (0 CRC ... 7 Tx rate) holds base + 16 p + f.
inline UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS Interfaces(std::uint32_t module, std::uint32_t base,
                                                                  const char* mac0 = "00:11:22:33:44:55",
                                                                  const char* mac1 = "00:11:22:33:44:56")
{
    UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS r{};
    r.moduleIndex = module;
    UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS* ports[] = {&r.f4.f0, &r.f4.f60};
    const char* macs[] = {mac0, mac1};
    for (std::uint32_t p = 0; p < 2; ++p) {
        auto& port = *ports[p];
        const std::uint32_t b = base + 16 * p;
        port.crcErrors = b + 0;
        port.overflowErrors = b + 1;
        port.genericErrors = b + 2;
        port.packetOkCounter = b + 3;
        port.pauseFrameCounter = b + 4;
        port.hpsRxOverflowErrors = b + 5;
        port.rxBytesPerSec = b + 6;
        port.txBytesPerSec = b + 7;
        port.macAddress = 0x001122334455ull + p;
        std::strncpy(port.macAddressFormatted, macs[p], sizeof port.macAddressFormatted);
    }
    return r;
}

template <class Record>
Record Receivers(std::uint32_t module, std::uint8_t status, std::int32_t delta)
{
    Record r{};
    r.moduleIndex = module;
    std::uint8_t n = 0;
    for (auto& receiver : r.f4.f0) {
        receiver.managementLogicRunCount = static_cast<std::uint8_t>(10 + n);
        receiver.managementLogicStatus = static_cast<std::uint8_t>(n % 4);
        receiver.receiverStatus = status;
        receiver.receiverMeanDelay = 1000u + n;
        receiver.receiverInputStreamsValidMask = 3;
        receiver.receiverInputStreamsDelta = delta - n;
        ++n;
    }
    return r;
}

inline UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS Metadatas(std::uint32_t module, std::uint8_t status)
{
    UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS r{};
    r.moduleIndex = module;
    std::uint8_t n = 0;
    for (auto& receiver : r.f4.f0) {
        receiver.managementLogicRunCount = static_cast<std::uint8_t>(20 + n);
        receiver.managementLogicStatus = 3;
        receiver.receiverStatus = status;
        receiver.f3.receiverInputStreamsValidMask = 1;
        receiver.f3.receiverInputStreamsDelta = -5 - n;
        receiver.f8.receiverInputStreamsValidMask = 2;
        receiver.f8.receiverInputStreamsDelta = 7 + n;
        ++n;
    }
    return r;
}

inline UCODE_API_VCODEC_READ_GV4_PTP_STATUS Ptp(std::uint32_t module, std::uint64_t clock, std::uint64_t master,
                                                std::uint8_t status, std::uint8_t locked)
{
    UCODE_API_VCODEC_READ_GV4_PTP_STATUS r{};
    r.moduleIndex = module;
    r.f4.clockValue = clock;
    r.f4.grandMasterClockId = master;
    r.f4.status = status;
    r.f4.locked = locked;
    return r;
}

inline UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS SdiRecord(std::uint32_t module, std::uint32_t crc, std::uint32_t pvid)
{
    UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS r{};
    r.moduleIndex = module;
    for (std::uint32_t i = 0; i < 4; ++i) {
        r.f4.f0[i].crcErrors = crc + i;
        r.f4.f0[i].pvidErrors = pvid + i;
    }
    return r;
}

// ---------------------------------------------------------------- fixture

// The toolbox on the simulated board with its microcode answering (the
// real time-stamp counter: a test of time-outs installs the counting one), the
// editor bound to the program's service, and the commit state and module
// singleton as a process starts with them.
class CodecFixture : public MicrocodeTest::ToolboxFixture {
protected:
    void SetUp() override
    {
        ToolboxFixture::SetUp();
        board.Start();
        CVcodecsStatusPublisher::ResetCommitStateForTests();
        BindEditor();
    }
    void TearDown() override
    {
        CVcodecsManagement::Shutdown();
        ToolboxFixture::TearDown();
    }

    // The codec commands (209 to 228) posted to the board so far, in order.
    std::vector<std::uint8_t> CodecCommands() const
    {
        std::vector<std::uint8_t> out;
        for (auto& [zone, command] : board.PostedCommands())
            if (command >= 209 && command <= 228)
                out.push_back(command);
        return out;
    }
};

} // namespace CodecTest
