/*
 * Supplies the storage-unit pages with their data: a bound snapshot ahead of the shared one, and
 * the given debug record ahead of a zeroed one. The bound pointer is one atomic shared by the
 * whole class, so binding affects all pages at once.
 */
#include "IYQ4DebugScreen.h"

#include <QRV/STRV/Api/SystemSnapshot.h>
#include <Screen.h>

std::atomic<QRV::STRV::Api::Management::System*> IYQ4DebugScreen::S_mpSnapshot{nullptr};

IYQ4DebugScreen::IYQ4DebugScreen(YQ4_DEBUG_OUT const volatile* debugOut)
    : m_Screen(CScreen::getInstance()), m_pDebugOut(debugOut)
{
}

QRV::STRV::Api::Management::System* IYQ4DebugScreen::GetYQ4Data()
{
    if (auto* bound = S_mpSnapshot.load())
        return bound;
    return QRV::STRV::Api::Management::SharedSystem();
}

void IYQ4DebugScreen::BindSnapshot(QRV::STRV::Api::Management::System* snapshot) { S_mpSnapshot.store(snapshot); }

YQ4_DEBUG_OUT const volatile* IYQ4DebugScreen::GetKJ4Data() const
{
    if (m_pDebugOut != nullptr)
        return m_pDebugOut;
    static YQ4_DEBUG_OUT zero;
    for (auto& b : zero.Bytes)
        b = 0;
    return &zero;
}

std::string IYQ4DebugScreen::PeerText(const std::string& text, std::size_t width)
{
    std::string shown = text.substr(0, width);
    // The cast keeps bytes from 0x80 up unchanged; as a signed char they would be negative and
    // become '?'.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return shown;
}
