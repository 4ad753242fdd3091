#pragma once
// A hexadecimal view of the 32 KB shared RAM window, 256 bytes a page
// (screen id 10, "HAL - COMRAM", no mailbox data).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenCOMRAM : public CUCodeDebugScreen {
public:
    static constexpr std::uint32_t PageSize = 256;
    static constexpr std::uint32_t LastPage = 0x7F00;

    // The window is found through the shared RAM driver unless given.
    explicit CUCodeDebugScreenCOMRAM(const volatile std::uint8_t* window = nullptr);
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    std::uint32_t PageOffset() const { return m_Offset; }

private:
    const volatile std::uint8_t* m_pWindow;
    std::uint32_t m_Offset = 0;
};
