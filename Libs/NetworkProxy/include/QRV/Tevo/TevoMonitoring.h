#pragma once
// The host's client of the proxy's monitoring service: one process-wide cache
// of the network's monitoring record, refreshed by an exchange that carries
// this host's messaging statistics and a pending key for the microcode side.
// Debug pages derive from it to reach the cache.
#include <QRV/Generic/Threading.h>
#include <QRV/SockApi/Cmd.h>
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/DataModel/Monitoring.h>

#include <atomic>
#include <cstdint>
#include <string>

class ITevoMonitoring {
public:
    static constexpr unsigned ReceiveSize = 0x80000;

    ITevoMonitoring() = default;
    virtual ~ITevoMonitoring();

    // Throws std::length_error for more than 32 characters, leaving the client as it was.
    static void SetEndpoint(const std::string& endpoint);
    static void Shutdown();
    // True when a reply with data came. A reply that throws while it is read
    // (a text longer than its field) fails the refresh and changes nothing.
    static bool RefreshData();
    static QRV::Tevo::DataModel::NetworkMonitoringInfo GetData();
    static void SetMessagingInfo(QRV::Tevo::DataModel::ServiceInfo info);
    static QRV::Tevo::DataModel::ServiceInfo GetMessagingInfo();
    // A later key replaces one not sent yet.
    static void SendKeyToUCode(unsigned int key);
    static unsigned int GetKeyToUCode();
    static bool ShouldResetStats();

    // The decode path of a reply: the record read from the whole data (what
    // could be read) and the reset flag from its last byte. False when the
    // read throws or meets a text item longer than its field (the record was
    // not read); `info` is then not to be used.
    static bool DecodeReply(const std::uint8_t* data, std::uint32_t size,
                            QRV::Tevo::DataModel::NetworkMonitoringInfo& info, bool& resetStats);

private:
    static QRV::Generic::Mutex Mutex_O;
    static QRV::SockApi::CmdClient Client_O;
    static QRV::Tevo::DataModel::NetworkMonitoringInfo Data_O;
    static QRV::Tevo::DataModel::ServiceInfo MessagingInfo_O;
    static std::uint32_t Key_U32;
    static std::atomic<bool> ResetStats_B;
    // Keeps SetEndpoint, Shutdown and RefreshData apart; never Mutex_O.
    static QRV::Generic::Mutex ClientMutex_O;
};
