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

    static const char* GetCriticityName(unsigned char criticity);

    unsigned SelectedChannel() const { return mChannel; }
    bool ErrorView() const { return mErrorView; }
    bool Locked() const { return mLock[mChannel]; }
    unsigned ColumnOffset() const { return mErrorView ? mErrorOffset : mOffset[mChannel]; }
    std::string FilePath() const;

private:
    void ReadTail();
    void SelectChannel(unsigned channel);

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
    int mGotoDigits = 0;
    unsigned mGotoNumber = 0;
};
