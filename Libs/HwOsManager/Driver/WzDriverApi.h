#pragma once
// The aggregate driver front end: opens the front ends the application asks
// for and publishes them in GL_FeskoInterface_X for every board subsystem.
// It makes sure the global interrupt-exclusion lock exists.
#include <cstdint>

class ComramDriverApi;
class DspUartDriverApi;
class GenlockDriverApi;
class TimecodeDriverApi;
class CeDspUart;

// Flags of the aggregate.
enum : uint32_t {
    WZDRIVER_TIMECODE = 1,
    WZDRIVER_GENLOCK = 2,
    WZDRIVER_DSPUART = 4,
    WZDRIVER_COMRAM = 8,
};

struct WZDRIVERAPIPARAM {
    uint32_t Flags_U32;     // in, corrected in place (genlock or DSP serial need timecode)
    int32_t BoardType_S32;  // out
    int32_t Status_S32;     // out: 0, or 10000 x step + 15
};
static_assert(sizeof(WZDRIVERAPIPARAM) == 12);

struct WZDRIVER_FESKOINTERFACE {
    ComramDriverApi* pComramDriverApi_O;
    DspUartDriverApi* pDspUartDriverApi_O;
    GenlockDriverApi* pGenlockDriverApi_O;
    TimecodeDriverApi* pTimecodeDriverApi_O;
    CeDspUart* pCeDspUart_O;
    void* pReserved;
};

extern WZDRIVER_FESKOINTERFACE GL_FeskoInterface_X;

class WzDriverApi {
public:
    explicit WzDriverApi(WZDRIVERAPIPARAM* param);
    ~WzDriverApi();
    WzDriverApi(const WzDriverApi&) = delete;
    WzDriverApi& operator=(const WzDriverApi&) = delete;

    // With flags 0 only returns the existing aggregate; a later call with
    // other flags returns the first aggregate unchanged.
    static WzDriverApi* S_GetInstance(unsigned flags);
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();

    int CloseInstance(bool shutdown);
    int GetWzDriverInterface(WZDRIVER_FESKOINTERFACE* out) const;
    int ZoltBoardType() const { return m_zoltBoardType; }
    uint32_t GetInitWzFlag() const { return m_initWzFlag; }
    uint32_t Flags() const { return m_flags; }
    int32_t Status() const { return m_status; }

    static WzDriverApi* S_mpWzDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;

private:
    uint32_t m_flags = 0;
    int32_t m_boardType = -1;
    int32_t m_status = 9;
    ComramDriverApi* m_pComram = nullptr;
    DspUartDriverApi* m_pDspUart = nullptr;
    GenlockDriverApi* m_pGenlock = nullptr;
    TimecodeDriverApi* m_pTimecode = nullptr;
    CeDspUart* m_pCeDspUart = nullptr;
    void* m_pReserved = nullptr;
    uint32_t m_initWzFlag = 0;
    int m_traceFd = -1;
    int m_zoltBoardType = -1;
};
