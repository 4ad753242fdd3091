/*
 * Declares a screen that holds its own copy of the interrupt and transfer tables, so a page can
 * show entries received in earlier blocks. The accessors index these tables without a range check.
 */
#pragma once
// The hardware layer's interrupt statistics and its audio and video
// transfers (screen id 1, "HAL - Misc", data id 1).
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenHAL : public CUCodeDebugScreen {
public:
    static constexpr unsigned Interrupts = 24;
    static constexpr unsigned Transfers = 256;

    struct Interrupt {
        std::uint32_t Hardware = 0, PeriodMin = 0, PeriodMax = 0, Software = 0, Misses = 0, LatencyMin = 0,
                      LatencyMax = 0;
    };
    struct Transfer {
        // False until a record for this entry arrives; the other fields mean nothing before that.
        bool Valid = false;
        std::uint32_t Entry = 0, Link = 0, Number = 0, Address = 0, FieldRef = 0, Counter = 0, Type = 0,
                      Direction = 0, VcntRef = 0, HRef = 0;
    };

    CUCodeDebugScreenHAL();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Category() const { return m_Category; }
    unsigned FirstRow() const { return m_FirstRow; }
    const Interrupt& InterruptAt(unsigned i) const { return m_Interrupts[i]; }
    const Transfer& TransferAt(unsigned i) const { return m_Transfers[i]; }

private:
    void Store();
    void DrawLabels();
    void DrawValues();

    Interrupt m_Interrupts[Interrupts];
    Transfer m_Transfers[Transfers];
    // 0 shows the interrupts, 1 the transfers.
    unsigned m_Category = 0;
    // Moves in steps of 16, one page.
    unsigned m_FirstRow = 0;
    // Starts true so that the first refresh draws the labels.
    bool m_Redraw = true;
};
