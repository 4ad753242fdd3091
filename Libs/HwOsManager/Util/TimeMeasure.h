#pragma once
// The runtime's profiler: three call-tree tables of named measures
// (background, inside the real-time interrupt, clocked), the two video
// interrupts and the other interrupt work measured whole and subtracted from
// what they interrupted, and the four longest periods for which the global
// lock was held, per class of thread. Shown on the "Time Measure" debug screen
// and written to "time.log".
#include "Debug.h"
#include "TscTimer.h"

#include <HwOsBase/RelaxedFigure.h>

#include <cstdint>

struct TASKMEASURE {
    char name[28];
    std::uint32_t calls;
    std::uint32_t startTime;
    std::uint32_t minTime;
    std::uint32_t maxTime;
    std::uint32_t lastTime;
    std::uint64_t totalTime;
    std::uint32_t excludedTime;
    std::int16_t level;
    std::int16_t parent;
};

struct INTSTATISTIC {
    std::uint32_t calls;
    std::uint32_t minTime;
    std::uint32_t maxTime;
    std::uint32_t lastTime;
    std::uint64_t totalTime;
};

struct DISENASTATE {
    std::uint32_t duration;
    char file[32];
    std::int32_t line;
    std::int32_t priority;
};

struct ELAPSEDSTATISTIC {
    std::int64_t last;
    std::int64_t minTime;
    std::int64_t maxTime;
};

class CTimeMeasure : public CDebug {
public:
    static constexpr int BkgSize = 140;
    static constexpr int IntSize = 100;
    static constexpr int ClkSize = 20;
    static constexpr int LockEntries = 4;
    static constexpr std::uint32_t NoMin = 0xFFFFFFFFu;

    // The records change under the global lock; the count and the record
    // open are also peeked at without it, by a thread deciding whether to
    // measure at all.
    struct Table {
        TASKMEASURE* records;
        int size;
        RelaxedFigure<std::int16_t> count;
        RelaxedFigure<std::int16_t> current;
    };

    CTimeMeasure();
    ~CTimeMeasure() override;
    CTimeMeasure(const CTimeMeasure&) = delete;
    CTimeMeasure& operator=(const CTimeMeasure&) = delete;

    void v_key(unsigned short key) override { ecranKey(key); }
    void v_debugScreen(bool full) override;

    void startBkg(const char* name, bool first);
    void endBkg();
    void startInInt(const char* name);
    void endInInt();
    void startInClocked(const char* name);
    void endInClocked();
    void start(const char* name);
    void end();
    void startIntVid(bool blanking);
    void endIntVid(bool keepMinMax);
    void startInt();
    void endInt(bool keepMinMax);

    void Disable(unsigned kind, const char* file, int line);
    void Enable(unsigned kind);
    void GetMaxIntTime(const DISENASTATE** normal, const DISENASTATE** realTime) const;
    // The two tables of GetMaxIntTime, copied under the global lock (for a
    // screen: the tables change under the lock while the threads run).
    void CopyMaxIntTime(DISENASTATE (&normal)[LockEntries], DISENASTATE (&realTime)[LockEntries]) const;
    std::uint64_t GetTimeStart(unsigned slot);
    std::uint64_t GetTimeStop(unsigned slot);
    std::uint64_t getTimer();
    void reset();
    void raz(bool redraw);
    void logInfo();

    void ecranBkg();
    void ecranUpdate();
    void ecranKey(unsigned short key);

    // Read access for the hub's pages and for tests.
    const Table& Background() const { return mTables[0]; }
    const Table& Interrupt() const { return mTables[1]; }
    const Table& Clocked() const { return mTables[2]; }
    const INTSTATISTIC& Blanking() const { return mIntStat[0]; }
    const INTSTATISTIC& SendCmd() const { return mIntStat[1]; }
    const INTSTATISTIC& Others() const { return mIntStat[2]; }
    const ELAPSEDSTATISTIC& BlankingPeriod() const { return mBlankingPeriod; }
    const ELAPSEDSTATISTIC& SendCmdOffset() const { return mSendCmdOffset; }
    bool Measuring() const { return mMeasuring.load(); }
    bool Frozen() const { return mFrozen.load(); }
    bool ElapsedView() const { return mElapsedView.load(); }
    std::int16_t ScrollPosition() const { return mScroll; }
    std::int16_t DepthLimit() const { return mDepthLimit; }

    // Seam: the scheduling priority of the calling thread (0 for a normal
    // thread), which classes a lock period; null restores the real one.
    using PriorityReader = int (*)();
    static void SetPriorityReader(PriorityReader reader);

private:
    // What a screen page or the report shows, copied under the global lock:
    // the real-time, clocked and background threads change the tables under
    // it, so a page is drawn from one consistent copy without holding it.
    struct Snapshot {
        TASKMEASURE records[3][BkgSize];
        std::int16_t counts[3];
        INTSTATISTIC intStat[3];
        ELAPSEDSTATISTIC blankingPeriod;
        ELAPSEDSTATISTIC sendCmdOffset;
        DISENASTATE longest[2][LockEntries];
    };
    void TakeSnapshot(Snapshot& copy) const;
    void Counts(std::int16_t (&counts)[3]) const;

    void StartIn(Table& table, const char* name);
    void EndIn(Table& table);
    void Exclude(std::uint32_t duration);
    std::uint32_t Now();
    void ClearLocked();
    void DrawRows(bool full);

    TASKMEASURE mBkg[BkgSize];
    TASKMEASURE mInt[IntSize];
    TASKMEASURE mClk[ClkSize];
    Table mTables[3];
    INTSTATISTIC mIntStat[3];
    ELAPSEDSTATISTIC mBlankingPeriod;
    ELAPSEDSTATISTIC mSendCmdOffset;

    // Under the global lock; the two "in" flags are also peeked at before it.
    std::uint32_t mVidStart = 0;
    bool mVidBlanking = false;
    RelaxedFigure<bool> mInVid = false;
    std::uint32_t mVidExcluded = 0;
    std::uint64_t mBlankingStamp = 0;
    std::uint32_t mIntStart = 0;
    RelaxedFigure<bool> mInInt = false;

    std::uint64_t mLockStamp = 0;
    const char* mLockPath = nullptr;
    char mLockFile[32] = {};
    std::int32_t mLockLine = 0;
    DISENASTATE mLongest[2][LockEntries];

    // Switched by the screen's keys and the background task, read by every
    // measured thread before it takes the lock.
    RelaxedFigure<bool> mActive = true;
    RelaxedFigure<bool> mMeasuring = false;
    RelaxedFigure<bool> mBkgStarted = false;
    RelaxedFigure<bool> mFrozen = false;
    RelaxedFigure<bool> mElapsedView = false;
    // The screen's own state (the screen's thread alone).
    std::int16_t mScroll = 0;
    std::int16_t mDrawnCounts[3] = {};
    std::int16_t mDepthLimit = 5;

    CTscTimer* mpTimer;
    std::uint64_t mSlots[2] = {};
};

// The published time measure; null until the driving application sets it.
extern CTimeMeasure* gpMeasure;
