#pragma once
// The stand-in configuration service on the system's endpoints under a
// file root of the test, the process's shared configuration under names of
// its own, and the recorded critical messages of the configuration logger.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BridgeFixture.h"
#include "Core/System/Os/IpcName.h"
#include "Dependencies/ProcessLockGuard.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "ParameterStore/SharedConfiguration.h"
#include "Qrv/Sim/ConfigurationService.hpp"
#include <QrvTest/IpcPrefix.h>
#include <QrvTest/ReleasedFolder.h>

namespace BridgeTest {

class ServiceTest : public ::testing::Test
{
protected:
    using Service = ::Qrv::Sim::ConfigurationService;
    using Bridge = ::Qrv::Tavrolix::Configuration::IPConfigurationBridge;

    static void SetUpTestSuite() { QrvTest::UseIpcPrefix("qrvbridge"); }
    // Everything made under the prefix: the live configuration, its lock and
    // the lock's holder record.
    static void TearDownTestSuite() { QrvTest::RemoveIpcObjects(); }

    void SetUp() override
    {
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        std::filesystem::create_directories(root + "/tmp");
        std::filesystem::create_directories(root + "/mnt/APPS/data/setup");
        setenv("QRV_ROOT", root.c_str(), 1);
        service = std::make_unique<Service>(Service::DefaultSettings());
        service->Start();
        Bridge::ResetForTests();
        log = std::make_unique<RecordedLog>();
    }
    void TearDown() override
    {
        Bridge::SetMergerSource(nullptr);
        Bridge::ResetForTests();
        log.reset();
        service.reset();
        unsetenv("QRV_ROOT");
    }

    // Removed after the teardown, once the configuration lines the test
    // saved have their old copies freed.
    QrvTest::ReleasedFolder rootFolder{"qrv-bridge-"};
    std::string root;
    std::unique_ptr<Service> service;
    std::unique_ptr<RecordedLog> log;
};

} // namespace BridgeTest
