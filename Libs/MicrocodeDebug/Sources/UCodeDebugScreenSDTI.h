#pragma once
// The SDTI network between servers: the network debug page (screen id 8,
// "HAL - SDTI", data id 8) drawn by Scrn24, the SDTI user layer (screen id
// 12, data id 9) and the pending transfers with the ring topology (screen id
// 36, data id 32). Their records are larger than one debug block and come in
// chunks (CDebugChunkExchange).
#include "UCodeDebugScreen.h"

#include <cstdint>

constexpr unsigned SDTI_DEBUG_BLOCK_SIZE = 2418;
constexpr unsigned SDTI_USER_RECORD_SIZE = 2369;
constexpr unsigned SDTI_TRANSFER_RECORD_SIZE = 788;

// The network block as last assembled, the page drawn last and the first-call
// mark of the exchange.
extern std::uint8_t GL_SdtiDbg_X[SDTI_DEBUG_BLOCK_SIZE];

// One step of the chunk exchange into GL_SdtiDbg_X.
void ReadDataFromUcForPg24(std::uint8_t* from, std::uint8_t* to);
// Draws the SDTI network page; `infos` may be null (its values then keep
// their placeholders).
void Scrn24(const volatile SDTI_INFOS* infos, std::uint8_t* from, std::uint8_t* to, std::uint8_t repaint);
// A duration in microseconds: ticks x 1,000,000 / frequency, 0 without a
// frequency.
std::uint64_t SdtiTicksToMicroseconds(std::uint64_t ticks, std::uint64_t frequency);

class CUCodeDebugScreenSDTI : public CUCodeDebugScreen {
public:
    explicit CUCodeDebugScreenSDTI(SDTI_INFOS* infos) : CUCodeDebugScreen(8), m_pInfos(infos) {}
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    // Start-up state of the page's statics (tests).
    static void ResetStatics();

private:
    SDTI_INFOS* m_pInfos;
};

class CUCodeDebugScreenSDTIUser : public CUCodeDebugScreen {
public:
    CUCodeDebugScreenSDTIUser() : CUCodeDebugScreen(12) {}
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void ReadDataFromUcode(std::uint8_t* from, std::uint8_t* to);
    void DisplayScreen(std::uint8_t* from, std::uint8_t* to, int full);
    unsigned Scroll() const { return m_Scroll; }
    static const std::uint8_t* Record();
    static void ResetStatics();

private:
    unsigned m_Scroll = 0;
};

class CUCodeDebugScreenSdtiTransfers : public CUCodeDebugScreen {
public:
    CUCodeDebugScreenSdtiTransfers() : CUCodeDebugScreen(36) {}
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void ReadDataFromUc(std::uint8_t* from, std::uint8_t* to);
    const std::uint8_t* Record() const { return m_Record; }

private:
    std::uint8_t m_Record[SDTI_TRANSFER_RECORD_SIZE] = {};
    bool m_Init = true;
};
