#pragma once
// The network-proxy debug screen (screen id 9, "HAL - Tevo"): eight pages
// about the server network as the proxy at 169.254.0.6 sees it, fed by the
// host engine and by the monitoring cache, which a refresh thread owned by
// the screen keeps fresh every 500 ms for the screen's whole life.
#include "ITevoDebugScreen.h"
#include "UCodeDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <memory>
#include <string>

class CUCodeDebugScreenTevo : public CUCodeDebugScreen {
public:
    static constexpr UCODE_DEBUG_SCREEN_ID ScreenId = 9;
    static constexpr unsigned PageCount = 8;
    static constexpr const char* DefaultEndpoint = "tcp://169.254.0.6:15001";

    // Connects the monitoring cache to the endpoint (over 32 characters:
    // std::length_error, and no thread is started), then starts the refresh
    // thread. The engine access in force is the thread's for its life.
    explicit CUCodeDebugScreenTevo(const std::string& endpoint);
    // Stops and joins the refresh thread (at most the exchange in progress),
    // then closes the cache's client.
    ~CUCodeDebugScreenTevo() override;

    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned CurrentPage() const;
    ITevoDebugScreen& Page(unsigned index);
    bool DataAvailable() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};
