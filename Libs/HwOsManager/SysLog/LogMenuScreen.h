#pragma once
// The log managing menu: every channel with its threshold in two columns
// (microcode channels left, application channels right), a threshold popup,
// thresholds for all channels, save and reload of the thresholds file, file
// extraction and deletion, and logging on and off.
#include "Debug.h"

#include <cstdint>
#include <string>

class CSysLogServer;

class CLogMenuScreen : public CDebug {
public:
    static constexpr int RowsPerColumn = 17;
    static constexpr std::uint8_t NoCursor = 255;

    explicit CLogMenuScreen(CSysLogServer& server);
    void v_debugScreen(bool) override { UpdateLogMenu(); }
    void v_key(unsigned short key) override { ProcessLogMenuKey(static_cast<short>(key)); }

    void UpdateLogMenu();
    void ProcessLogMenuKey(short key);
    void DisplayKeyInfo();
    void InitInfoKeys() { mInfoCount = 0; }
    void SetInfoKeys(const char* key, const char* text);

    // The channel under the cursor, or -1.
    int CursorChannel() const;
    bool PopupOpen() const { return mPopup; }
    int PopupChoice() const { return mChoice; }
    bool ConfirmDelete() const { return mConfirm; }
    const std::string& Message() const { return mMessage; }

private:
    void Show(const char* message);
    void ClosePopup();
    void MoveDown();
    void MoveUp();
    void SetAll(unsigned char threshold);

    CSysLogServer& mServer;
    unsigned mFirstLeft = 0;   // 0 to 39
    unsigned mFirstRight = 0;  // 0 to 197, added to 64
    std::uint8_t mCursor = NoCursor;
    bool mPopup = false;
    int mChoice = 0;
    bool mAllChannels = false;
    bool mConfirm = false;
    std::string mMessage;
    std::uint32_t mMessageStamp = 0;
    bool mKeyInfoHidden = true;
    bool mRedraw = true;
    struct InfoKey {
        char key[16];
        char text[45];
    };
    InfoKey mInfo[11] = {};
    int mInfoCount = 0;
};
