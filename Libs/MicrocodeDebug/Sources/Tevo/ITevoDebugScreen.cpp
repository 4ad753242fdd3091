/*
 * Draws text at fixed places on the CScreen console and does the wrap-around arithmetic for pages
 * and selections. In the pages built on it, DrawFrame comes first because it blanks rows 3 to 25,
 * Put and BlankRow then fill the rows, and DisplayFooter takes row 25 last. The console is a
 * singleton held by pointer and not owned.
 */
#include "ITevoDebugScreen.h"

#include <Screen.h>

#include <cstdarg>
#include <cstdio>

namespace TevoDebug {

std::string PeerText(std::string_view text)
{
    std::string out(text);
    // Where char is signed, a byte of 0x80 or more would be negative without the cast, compare
    // below 0x20 and be replaced too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return out;
}

const char* Remarks(std::string_view id, std::string_view masterId, std::string_view myId)
{
    const bool master = id == masterId;
    const bool me = id == myId;
    if (master && me)
        return "Master; Me";
    if (master)
        return "Master";
    if (me)
        return "Me";
    return "";
}

// Searches by id. The result refers into data or to the static empty record, so a caller must keep
// its snapshot alive while it uses the record.
const QRV::Tevo::DataModel::LocalMonitoringInfo& MachineOf(const QRV::Tevo::DataModel::NetworkMonitoringInfo& data,
                                                           std::string_view id)
{
    static const QRV::Tevo::DataModel::LocalMonitoringInfo empty;
    for (const auto& machine : data.GetInfosOfMachines())
        if (machine.GetNodeId().view() == id)
            return machine;
    return empty;
}

std::uint32_t ScreenCount(std::size_t count, std::uint32_t perScreen)
{
    // Rounds up: 40 entries at 16 a screen give 55 / 16 = 3, and none give 15 / 16 = 0. perScreen
    // must not be 0.
    return static_cast<std::uint32_t>((count + perScreen - 1) / perScreen);
}

std::uint32_t ReducePage(std::uint32_t page, std::size_t count, std::uint32_t perScreen)
{
    const std::uint32_t screens = ScreenCount(count, perScreen);
    return screens == 0 ? 0 : page % screens;
}

std::uint32_t PreviousPage(std::uint32_t page, std::size_t count, std::uint32_t perScreen)
{
    const std::uint32_t screens = ScreenCount(count, perScreen);
    if (screens == 0)
        return 0;
    // Adding screens before taking 1 off keeps the unsigned value from passing below 0: with 3
    // screens, page 0 gives (0 + 3 - 1) % 3 = 2.
    return (page % screens + screens - 1) % screens;
}

std::uint32_t RowsOnPage(std::uint32_t page, std::size_t count, std::uint32_t perScreen)
{
    const std::size_t first = std::size_t(ReducePage(page, count, perScreen)) * perScreen;
    if (first >= count)
        return 0;
    const std::size_t left = count - first;
    return static_cast<std::uint32_t>(left < perScreen ? left : perScreen);
}

std::uint32_t PreviousSelection(std::uint32_t selection, std::uint32_t rows)
{
    const std::uint32_t places = rows + 1;
    // Adding rows is one step back modulo rows + 1: with 3 rows, 0 gives 3 and 2 gives 5 % 4 = 1.
    return (selection % places + rows) % places;
}

} // namespace TevoDebug

ITevoDebugScreen::ITevoDebugScreen() : m_pScreen(&CScreen::getInstance()) {}

ITevoDebugScreen::~ITevoDebugScreen() = default;

bool ITevoDebugScreen::TakeScrollKey(unsigned key, std::uint32_t& page, std::uint32_t& view, std::uint32_t perScreen)
{
    using namespace TevoDebug;
    // Going back needs the node count to wrap to the last screen. Going forward only increments,
    // so page can exceed the last screen until it is reduced.
    switch (key) {
    case KeyCtrlUp:
    case KeyCtrlPgUp: page = PreviousPage(page, Engine().GetNbNodes(), perScreen); return true;
    case KeyCtrlDown:
    case KeyCtrlPgDn: ++page; return true;
    case KeyCtrlLeft: --view; return true;
    case KeyCtrlRight: ++view; return true;
    default: return false;
    }
}

void ITevoDebugScreen::DisplayFooter(const std::string& text)
{
    m_pScreen->setColor(14, 1);
    m_pScreen->clear(25, 1, 25, 79);
    m_pScreen->say(25, 2, TevoDebug::PeerText(text).c_str());
}

void ITevoDebugScreen::DrawFrame(const std::string& title)
{
    m_pScreen->clear(3, 1, 25, 79);
    m_pScreen->setColor(14, 0);
    m_pScreen->say(3, 2, title.c_str());
    m_pScreen->setColor(15, 0);
}

void ITevoDebugScreen::BlankRow(int row)
{
    if (row >= 1 && row <= 25)
        m_pScreen->clear(static_cast<short>(row), 2, static_cast<short>(row), 79);
}

void ITevoDebugScreen::Put(int row, int column, const char* format, ...)
{
    // Text that starts off the screen is dropped; longer text is cut at 255 characters by
    // vsnprintf.
    if (row < 1 || row > 25 || column < 1 || column > 80)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_pScreen->say(static_cast<short>(row), static_cast<short>(column), text);
}
