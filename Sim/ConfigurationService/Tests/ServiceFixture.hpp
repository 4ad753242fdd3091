#pragma once

// A stand-in service on sockets in a temporary folder of its own, and
// bounded waits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/EndPointFactory.h"
#include "Qrv/Configuration/RemoteData.hpp"
#include "Qrv/Sim/ConfigurationService.hpp"
#include <QrvTest/TempFolder.h>

namespace Service {

using Clock = std::chrono::steady_clock;

// A bound that only a failure reaches: a loaded machine may hold the service,
// its subscriber or the waiting test for seconds.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and a limit of zero still checks once.
    return condition();
}

struct ServiceTest : ::testing::Test {
    // Declared before the service and so destroyed after it: the folder outlives the sockets and
    // store inside it.
    QrvTest::TempFolder made{"cfgsvc."};
    std::string folder;
    Qrv::Sim::ConfigurationService::Settings settings;
    std::unique_ptr<Qrv::Sim::ConfigurationService> service;

    void SetUp() override
    {
        ASSERT_FALSE(made.Path().empty());
        folder = made.Path();
        settings = {folder + "/configuration.ipc", folder + "/configuration_events.ipc", folder + "/store"};
        StartService();
    }

    void TearDown() override
    {
        service.reset();
    }

    // Tests also call this to restart on the same store. They reset the old service first, since
    // the new one is constructed before the assignment would release the old one, and both use the
    // same paths.
    void StartService()
    {
        service = std::make_unique<Qrv::Sim::ConfigurationService>(settings);
        service->Start();
    }

    Qrv::Common::Messaging::EndPoint Requests() const
    {
        return Qrv::Common::Messaging::EndPointFactory::CreateIPCEndPoint(settings.requestPath);
    }
    Qrv::Common::Messaging::EndPoint Events() const
    {
        return Qrv::Common::Messaging::EndPointFactory::CreateIPCEndPoint(settings.eventPath);
    }
    std::shared_ptr<Qrv::Configuration::RemoteData> Remote(uint32_t timeout = 3000) const
    {
        return std::make_shared<Qrv::Configuration::RemoteData>(Requests(), Events(), timeout);
    }
};

} // namespace Service
