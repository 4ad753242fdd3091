#pragma once
// A simulated board with the aggregate opened for the DSP serial ports, its
// port manager published as the application does, and the device operations
// behind a layer that can rewrite the driver's buffer-status answers.
#include "../../Driver/Tests/DeviceFixture.h"
#include "SerialTestSupport.h"

#include <Monitoring.h>
#include <WzDriverApi.h>

namespace SerialTest {

class SerialFixture : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        Qrv::Device::InstallDeviceOps(&ops);
        aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
        ASSERT_NE(aggregate, nullptr);
        ASSERT_EQ(aggregate->GetWzDriverInterface(&GL_FeskoInterface_X), 0);
        manager = GL_FeskoInterface_X.pCeDspUart_O;
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        GL_pMonitoring_O = nullptr;
        WzDriverApi::S_ReleaseInstance(false);
        GL_FeskoInterface_X = {};
        BoardFixture::TearDown();
    }

    MangledOps ops{board};
    WzDriverApi* aggregate = nullptr;
    CeDspUart* manager = nullptr;
};

} // namespace SerialTest
