/*
 * Shows the unit's log channels and changes the level of the selected one. Selection keys step a
 * counter that is wrapped at drawing, while Space and Shift+Space send the change at once from the
 * key handler. The drawing and the change both read the channel list afresh, and the new level
 * shows once the snapshot reports it.
 */
#include "YQ4LogDebugScreen.h"

#include <Screen.h>

void YQ4LogDebugScreen::OnKeyPressed(unsigned key)
{
    switch (key) {
    case KeyTab: ++m_Selection; break;
    case KeyShiftTab: --m_Selection; break;
    case KeyEsc: m_Selection = 0; break;
    case KeySpace: UpdateLogChannel(+1); break;
    case KeyShiftSpace: UpdateLogChannel(-1); break;
    default: break;
    }
}

void YQ4LogDebugScreen::UpdateLogChannel(int delta)
{
    auto* snapshot = GetYQ4Data();
    const auto channels = snapshot->GetLogs().GetItems();
    // The selection as the next drawing reduces it.
    const int selection = Wrap(m_Selection, static_cast<int>(channels.size()) + 1);
    if (selection == 0 || static_cast<std::size_t>(selection - 1) >= channels.size())
        return;
    QRV::STRV::Data::LogChannel channel = channels[static_cast<std::size_t>(selection - 1)];
    channel.Level = static_cast<std::uint32_t>(static_cast<std::int64_t>(channel.Level) + delta);
    try {
        (void)snapshot->ChangeLogChannel(channel);
    } catch (...) {
        // Not reported: the list keeps showing the unit's levels.
    }
}

void YQ4LogDebugScreen::RenderScreen()
{
    const auto channels = GetYQ4Data()->GetLogs().GetItems();
    CScreen& s = m_Screen;
    s.setColor(14, 0);
    s.say(3, 2, "Log channels");
    s.setColor(15, 0);
    s.say(4, 2, " TAB/SHIFT_TAB : Select channel - SPACE/SHIFT_SPACE : Change criticity");
    s.say(7, 2, " Name                Criticity");
    // The extra state is 0, no selection; an empty list therefore leaves 0 as the one possible
    // value.
    m_Selection = Wrap(m_Selection, static_cast<int>(channels.size()) + 1);
    // Rows past the screen's last are dropped by the console.
    for (std::size_t i = 0; i < channels.size() && 8 + i <= static_cast<std::size_t>(CScreen::Rows); ++i) {
        const short row = static_cast<short>(8 + i);
        s.sayVar(row, 2, " %-16.16s", PeerText(channels[i].Name, 16).c_str());
        if (m_Selection == static_cast<int>(i) + 1)
            s.setBackgroundColor(7);
        s.sayVar(row, 24, "%s", QRV::STRV::Data::LogChannel::LevelName(channels[i].Level));
        // Ends the highlight after the level, or the next row's name would be drawn on it too.
        s.setBackgroundColor(0);
    }
}
