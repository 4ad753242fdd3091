/*
 * Opens the driver front ends selected by a set of flags and holds them as one aggregate.
 * S_GetInstance() builds it once; the constructor opens timecode, genlock, DSP serial and COMRAM
 * in that order, stops at the first failure and writes the outcome into the caller's parameter
 * block. GetWzDriverInterface() then copies the pointers out. The destructor and CloseInstance()
 * go in the opposite order, so a front end is closed before those opened ahead of it.
 */
#include "WzDriverApi.h"

#include "BrzDriverApi.h"
#include "CeDspUart.h"
#include "ComramDriverApi.h"
#include "DeviceLog.h"
#include "DspUartDriverApi.h"
#include "GenlockDriverApi.h"
#include "TimecodeDriverApi.h"
#include "ZoltLinuxTools.h"

#include <HwOsBase/GlobalIntLock.h>

#include <unistd.h>

WZDRIVER_FESKOINTERFACE GL_FeskoInterface_X = {};
WzDriverApi* WzDriverApi::S_mpWzDriverApiInstance_O = nullptr;
bool WzDriverApi::S_mDoDeviceShutdown_B = false;

WzDriverApi::WzDriverApi(WZDRIVERAPIPARAM* param)
{
    // The object then keeps its defaults: no front ends and status 9.
    if (param == nullptr)
        return;
    // The lock lives until the process ends: the real-time thread may still
    // enter it after the aggregate is gone.
    ZoltCreateGlobalLock();
    m_boardType = Qrv::ZoltLinuxTools::GetZoltBoardType();
    m_zoltBoardType = m_boardType;
    param->BoardType_S32 = m_boardType;
    // Flags 2 become 3 here and 4 become 5, in the caller's block as well.
    if ((param->Flags_U32 & (WZDRIVER_GENLOCK | WZDRIVER_DSPUART)) != 0)
        param->Flags_U32 |= WZDRIVER_TIMECODE;

    const uint32_t flags = param->Flags_U32;
    // The failing step's number: the count of steps passed, where the
    // genlock step counts before its call and the DSP serial step for two.
    int step = 0;
    int failedStep = 0;
    if ((flags & WZDRIVER_TIMECODE) != 0) {
        ++step;
        m_pTimecode = TimecodeDriverApi::S_GetInstance();
        if (m_pTimecode == nullptr)
            failedStep = step;
    }
    if (failedStep == 0 && (flags & WZDRIVER_GENLOCK) != 0) {
        ++step;
        m_pGenlock = GenlockDriverApi::S_GetInstance();
        if (m_pGenlock == nullptr)
            failedStep = step;
    }
    if (failedStep == 0 && (flags & WZDRIVER_DSPUART) != 0) {
        m_pDspUart = DspUartDriverApi::S_GetInstance();
        if (m_pDspUart == nullptr)
            failedStep = step + 1;
        else {
            step += 2;
            m_pCeDspUart = new CeDspUart(m_pDspUart);
        }
    }
    if (failedStep == 0 && (flags & WZDRIVER_COMRAM) != 0) {
        m_pComram = ComramDriverApi::S_GetInstance();
        if (m_pComram == nullptr)
            failedStep = step + 1;
    }
    // With all four flags, timecode fails as 10015, genlock as 20015, DSP serial as 30015 and
    // COMRAM as 50015, since the DSP step counts for two. With COMRAM alone the count is still 0,
    // so its failure gives 10015.
    param->Status_S32 = failedStep == 0 ? 0 : 10000 * failedStep + 15;
    const bool failed = failedStep != 0;

    m_flags = param->Flags_U32;
    m_status = param->Status_S32;
    if (failed)
        Qrv::Device::LogText(LOG_ERR, "In WzDriverApi() - a driver front end failed (status %d)", m_status);
}

WzDriverApi::~WzDriverApi()
{
    // The serial port manager goes first, closing its ports.
    if (GL_FeskoInterface_X.pCeDspUart_O == m_pCeDspUart)
        GL_FeskoInterface_X.pCeDspUart_O = nullptr;
    // It was built on m_pDspUart, so it is deleted before that front end is released below.
    delete m_pCeDspUart;
    m_pCeDspUart = nullptr;
    BrzDriverApi::S_ReleaseInstance(S_mDoDeviceShutdown_B);
    ComramDriverApi::S_ReleaseInstance(S_mDoDeviceShutdown_B);
    DspUartDriverApi::S_ReleaseInstance(S_mDoDeviceShutdown_B);
    GenlockDriverApi::S_ReleaseInstance(S_mDoDeviceShutdown_B);
    TimecodeDriverApi::S_ReleaseInstance(S_mDoDeviceShutdown_B);
    if (m_traceFd >= 0)
        ::close(m_traceFd);
}

WzDriverApi* WzDriverApi::S_GetInstance(unsigned flags)
{
    if (flags == 0 || S_mpWzDriverApiInstance_O != nullptr)
        return S_mpWzDriverApiInstance_O;
    WZDRIVERAPIPARAM param{flags, -1, 0};
    S_mpWzDriverApiInstance_O = new WzDriverApi(&param);
    // A partly opened aggregate is not kept: the release deletes it and clears the pointer, so the
    // caller gets null and a later call can try again.
    if (param.Status_S32 != 0)
        S_ReleaseInstance(true);
    return S_mpWzDriverApiInstance_O;
}

void WzDriverApi::S_ReleaseInstance(bool shutdown)
{
    // Stored before the delete, because the destructor passes it on to each front end.
    S_mDoDeviceShutdown_B = shutdown;
    delete S_mpWzDriverApiInstance_O;
    S_mpWzDriverApiInstance_O = nullptr;
}

int WzDriverApi::S_ForceUnload()
{
    BrzDriverApi::S_ForceUnload();
    ComramDriverApi::S_ForceUnload();
    DspUartDriverApi::S_ForceUnload();
    GenlockDriverApi::S_ForceUnload();
    TimecodeDriverApi::S_ForceUnload();
    return 0;
}

int WzDriverApi::CloseInstance(bool shutdown)
{
    // Closes the front ends but keeps the objects and pointers; the serial port manager is left
    // alone.
    if (m_pComram != nullptr)
        m_pComram->CloseInstance(shutdown);
    if (m_pDspUart != nullptr)
        m_pDspUart->CloseInstance(shutdown);
    if (m_pGenlock != nullptr)
        m_pGenlock->CloseInstance(shutdown);
    if (m_pTimecode != nullptr)
        m_pTimecode->CloseInstance(shutdown);
    return 0;
}

int WzDriverApi::GetWzDriverInterface(WZDRIVER_FESKOINTERFACE* out) const
{
    if (out == nullptr)
        return 22;
    out->pComramDriverApi_O = m_pComram;
    out->pDspUartDriverApi_O = m_pDspUart;
    out->pGenlockDriverApi_O = m_pGenlock;
    out->pTimecodeDriverApi_O = m_pTimecode;
    out->pCeDspUart_O = m_pCeDspUart;
    out->pReserved = m_pReserved;
    return m_status;
}
