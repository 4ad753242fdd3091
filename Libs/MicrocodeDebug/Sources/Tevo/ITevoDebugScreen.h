#pragma once
// Base of the network-proxy pages: the console, the page frame and footer,
// and what every page shares (peer texts made safe to print, the remarks
// column, the machine record of a node, paging over a list).
#include "TevoDebugEngine.h"

#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Node.h>

#include <cstdint>
#include <string>
#include <string_view>

class CScreen;

namespace TevoDebug {

// Key codes the pages take.
inline constexpr unsigned KeyTab = 9, KeyEnter = 13, KeyEsc = 27, KeyShiftTab = 0x4009;
inline constexpr unsigned KeyCtrlUp = 0x210D, KeyCtrlDown = 0x210E, KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;
inline constexpr unsigned KeyCtrlPgUp = 0x2112, KeyCtrlPgDn = 0x2114, KeyCtrlAltL = 0x304C;
inline constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;

// A peer's text as printed: every byte below 0x20 (a NUL, CR or LF among
// them) becomes "?", so it can never move the cursor.
std::string PeerText(std::string_view text);
template <std::uint32_t N>
std::string PeerText(const QRV::Generic::stack_string<N>& text)
{
    return PeerText(text.view());
}

// A node's net number as shown; 0 for the empty node of an id the engine
// does not know.
inline int NetNumberOf(const QRV::Tevo::Node& node)
{
    return node.IsValid() ? static_cast<int>(node.GetNetNumber().Get()) : 0;
}

// "Master; Me", "Master", "Me" or "" for a node id.
const char* Remarks(std::string_view id, std::string_view masterId, std::string_view myId);

// The record of a machine in one snapshot, or an empty record.
const QRV::Tevo::DataModel::LocalMonitoringInfo& MachineOf(const QRV::Tevo::DataModel::NetworkMonitoringInfo& data,
                                                           std::string_view id);

// Screens of `perScreen` entries for `count` entries (0 for none).
std::uint32_t ScreenCount(std::size_t count, std::uint32_t perScreen);
// The page index reduced to the screens there are (0 when none).
std::uint32_t ReducePage(std::uint32_t page, std::size_t count, std::uint32_t perScreen);
// One screen back, from the first to the last (reduced first).
std::uint32_t PreviousPage(std::uint32_t page, std::size_t count, std::uint32_t perScreen);
// Entries shown on the (reduced) page.
std::uint32_t RowsOnPage(std::uint32_t page, std::size_t count, std::uint32_t perScreen);
// Selection stepping over rows + 1 places (0: none); back from none gives the last row.
std::uint32_t PreviousSelection(std::uint32_t selection, std::uint32_t rows);

} // namespace TevoDebug

class ITevoDebugScreen {
public:
    ITevoDebugScreen();
    virtual ~ITevoDebugScreen();
    ITevoDebugScreen(const ITevoDebugScreen&) = delete;
    ITevoDebugScreen& operator=(const ITevoDebugScreen&) = delete;

    // True when the page took the key.
    virtual bool OnKeyPressed(unsigned key) = 0;
    virtual void RenderScreen() = 0;

    // Yellow on blue, row 25 blanked from column 1 to 79, the text at column 2.
    void DisplayFooter(const std::string& text);

protected:
    // The paging and view keys of the pages that list the engine's nodes
    // `perScreen` a screen: true when the key is one of them.
    static bool TakeScrollKey(unsigned key, std::uint32_t& page, std::uint32_t& view, std::uint32_t perScreen);
    // Rows 3-25 blanked in the colour in force, the title in yellow on black
    // at row 3, column 2; then white on black.
    void DrawFrame(const std::string& title);
    // Blanks row `row` from column 2 to 79 (rows 1-25 only).
    void BlankRow(int row);
    void Put(int row, int column, const char* format, ...) __attribute__((format(printf, 4, 5)));

    CScreen* m_pScreen;
};
