#pragma once
// The log viewer: the last lines of one channel's log or error file, with
// colours by criticity, the channel's threshold and the column offset on the
// status line. It follows the end of the file while locked.
#include "Debug.h"

#include <cstdint>
#include <string>

class CSysLogServer;

class CLogViewerScreen : public CDebug {
public:
    static constexpr int Rows = 21;
    static constexpr int BufferSize = 5019;

    explicit CLogViewerScreen(CSysLogServer& server);
    void v_debugScreen(bool full) override;
    void v_key(unsigned short key) override;
    void DumpWin2();
    // The viewer for one chosen channel on another screen, with a state of
    // its own; with full the channel is taken and that state reset.
    void Specific_v_debugScreen(unsigned channel, bool full);
    void Specific_v_key(short key);

    static const char* GetCriticityName(unsigned char criticity);

    unsigned SelectedChannel() const { return mChannel; }
    bool ErrorView() const { return mErrorView; }
    bool Locked() const { return mLock[mChannel]; }
    unsigned ColumnOffset() const { return mErrorView ? mErrorOffset : mOffset[mChannel]; }
    std::string FilePath() const;

    // Moves the unlocked view: 0 start, 1 line down, 2 page down, 3 line up,
    // 4 page up. A move beyond either end leaves the view as it is.
    void Navigate(int operation);

private:
    void ReadTail();
    // Lines of `text` read at file position `base`: complete lines only.
    void Parse(const std::string& text, long base, bool fromStart);
    void SelectChannel(unsigned channel);
    // Exchanges the viewer's state with the specific mode's.
    void SwapSpecific();
    void RestoreFromSpecific();

    CSysLogServer& mServer;
    unsigned mChannel = 65;
    bool mErrorView = false;
    bool mLock[350];
    std::uint16_t mOffset[350];
    std::uint16_t mErrorOffset = 0;
    unsigned mLoadedChannel = 0xFFFFFFFF;
    bool mLoadedError = false;
    bool mReload = true;
    long mLastSize = -1;
    std::string mLines[Rows]; // bottom row last
    long mPos[Rows] = {};     // file position of each row's line
    struct SpecificState {
        unsigned channel = 65;
        bool errorView = false;
        bool lock = true;
        std::uint16_t offset = 39;
        std::uint16_t errorOffset = 0;
    } mSpecific;
    int mGotoDigits = 0;
    unsigned mGotoNumber = 0;
};
