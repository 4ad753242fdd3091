/*
 * Redraws the whole page at each call from two sources: the orchestrator data of the storage
 * unit's snapshot, and the debug words of the KJ4 board. Both groups of SFP counters share one
 * table and one column order, so a column added to one must be added to the other and to the
 * heading.
 */
#include "YQ4ZuqDebugScreen.h"

#include <Screen.h>

void YQ4ZuqDebugScreen::RenderScreen()
{
    const auto orchestrator = GetYQ4Data()->GetOrchestrator();
    const auto* debug = GetKJ4Data();
    CScreen& s = m_Screen;

    // The frame's lower borders and the footer are blanked on this page.
    s.setColor(15, 0);
    s.clear(3, 1, 25, 79);
    s.setColor(14, 0);
    s.say(3, 2, "ZUQ hardware info");
    s.setColor(15, 0);
    s.say(4, 2, "              CRC     Overflow      Gen      #Packet    #Pause   Link State");
    const auto& sfps = orchestrator.Zuq.SFPs;
    // Rows past the screen's last are dropped by the console.
    for (std::size_t i = 0; i < sfps.size() && 5 + i <= static_cast<std::size_t>(CScreen::Rows); ++i) {
        const auto& sfp = sfps[i];
        s.sayVar(static_cast<short>(5 + i), 2, "YQ4 SFP %d 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X", static_cast<int>(i),
                 sfp.CrcError, sfp.OverflowError, sfp.GenError, sfp.PacketCounter, sfp.PauseCoutner, sfp.LinkStatus);
    }
    for (unsigned j = 0; j < 2; ++j) {
        // Each KJ4 SFP has its own run of SfpCounters words, and the first six are printed in the
        // heading's order. Rows 7 and 8 follow two unit SFPs on rows 5 and 6.
        const unsigned w = YQ4_DEBUG_OUT::Kj4Sfp0 + YQ4_DEBUG_OUT::SfpCounters * j;
        s.sayVar(static_cast<short>(7 + j), 2, "KJ4 SFP %d 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X", static_cast<int>(j),
                 debug->Word(w), debug->Word(w + 1), debug->Word(w + 2), debug->Word(w + 3), debug->Word(w + 4),
                 debug->Word(w + 5));
    }
    // The temperature is held in thousandths of a degree: 45250 shows as 45.25.
    const float celsius = static_cast<float>(orchestrator.Zuq.FpgaTemperature) / 1000.0f;
    s.sayVar(10, 2, "YQ4 FPGA Temperature (C) : %6.2f", static_cast<double>(celsius));
    s.setColor(14, 0);
    s.say(12, 2, "KJ4 Commands");
    s.setColor(15, 0);
    s.sayVar(13, 2, " Pending %d - Free %d", static_cast<int>(debug->Word(YQ4_DEBUG_OUT::Kj4CommandsPending)),
             static_cast<int>(debug->Word(YQ4_DEBUG_OUT::Kj4CommandsFree)));
}
