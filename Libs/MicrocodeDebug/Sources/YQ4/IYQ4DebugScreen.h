#pragma once
// Base of the storage-unit debug pages: the console, the microcode's debug
// record, the way to the storage-unit snapshot and the drawing helpers the
// pages share. A page's key handler only records requests; the page carries
// them out at its next drawing.
#include "YQ4DebugOut.h"

#include <QRV/STRV/Api/System.h>

#include <atomic>
#include <cstdint>
#include <string>

class CScreen;

class IYQ4DebugScreen {
public:
    explicit IYQ4DebugScreen(YQ4_DEBUG_OUT const volatile* debugOut);
    virtual ~IYQ4DebugScreen() = default;
    IYQ4DebugScreen(const IYQ4DebugScreen&) = delete;
    IYQ4DebugScreen& operator=(const IYQ4DebugScreen&) = delete;

    virtual void OnKeyPressed(unsigned key) = 0;
    virtual void RenderScreen() = 0;

    // The storage-unit snapshot the hub's storage thread refreshes (the
    // process-wide one), or the one bound with BindSnapshot; never null.
    static QRV::STRV::Api::Management::System* GetYQ4Data();
    // Binds the snapshot the pages read (tests, tools); null goes back to
    // the process-wide one.
    static void BindSnapshot(QRV::STRV::Api::Management::System* snapshot);

    // The record given at construction or, without one, a record of 14 zero
    // words (cleared at every such call).
    YQ4_DEBUG_OUT const volatile* GetKJ4Data() const;

    // Console keys the pages take.
    static constexpr unsigned KeyTab = 9, KeyEsc = 27, KeySpace = 32, KeyShiftTab = 0x4009,
                              KeyShiftSpace = 0x4020, KeyCtrlUp = 0x210D, KeyCtrlDown = 0x210E,
                              KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110, KeyCtrlPageUp = 0x2112,
                              KeyCtrlPageDown = 0x2114;

    // A text from the storage unit made fit for one field: bytes below 0x20
    // (a CR or LF among them) become '?', and at most `width` characters are
    // kept.
    static std::string PeerText(const std::string& text, std::size_t width);

    // Runs one command on a management channel of its own to the endpoint,
    // opened and closed around it; false when it failed or threw (the pages
    // report nothing: the next snapshot shows the state).
    template <typename Command>
    static bool WithCommandChannel(const std::string& endpoint, Command command)
    {
        try {
            QRV::STRV::Api::Management::Cmd channel(endpoint);
            return command(channel);
        } catch (...) {
            return false;
        }
    }

protected:
    // A value stepped by the keys reduced into 0 .. count - 1 (0 without
    // any): stepping back from the first gives the last.
    static int Wrap(int value, int count) { return count > 0 ? ((value % count) + count) % count : 0; }
    // Arguments as the formats take them: a 32-bit field prints as the unit
    // sent it into a "%d" place; a 64-bit quantity prints whole.
    static int I32(std::uint32_t value) { return static_cast<int>(value); }
    static unsigned long long U64(std::uint64_t value) { return static_cast<unsigned long long>(value); }

    CScreen& m_Screen;

private:
    YQ4_DEBUG_OUT const volatile* m_pDebugOut;
    static std::atomic<QRV::STRV::Api::Management::System*> S_mpSnapshot;
};
