#pragma once
// The newer parts of the microcode's audio-video core, one small screen
// each: the reader interface (screen id 28, data id 22), the samples cache
// (29, data id 23) and the preload engine (30, data id 24). A block begins
// with a kind word; the screen copies what the kind carries and draws the
// view the operator chose with Ctrl+Left and Ctrl+Right. Keys reach the
// microcode only as command numbers.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenAvCore : public CUCodeDebugScreen {
public:
    static constexpr unsigned KeyCtrlLeft = 0x210F;
    static constexpr unsigned KeyCtrlRight = 0x2110;
    static constexpr unsigned KeyPgUp = 274;
    static constexpr unsigned KeyPgDn = 276;

    struct Profile {
        std::uint32_t Min = 0, Mean = 0, Max = 0, Current = 0, Hits = 0;
    };

    explicit CUCodeDebugScreenAvCore(UCODE_DEBUG_SCREEN_ID id) : CUCodeDebugScreen(id) {}
    void V_Refresh(int full) override;

    unsigned View() const { return m_View; }

protected:
    virtual void fetch_datas() = 0;
    virtual void layout_general_infos(bool full) = 0;
    virtual void layout_profiling_infos(bool full) { (void)full; }
    // Five words per record from word `word`.
    static void FetchProfiles(Profile* profiles, unsigned count, unsigned word);
    // Labels (from scratch) and values of a profiling table on rows 5 on.
    void LayoutProfiles(bool full, const char* const* names, const Profile* profiles, unsigned count, int nameWidth);

    unsigned m_View = 0;
    bool m_Redraw = true;
};

class CUCodeDebugScreenReaderInterface : public CUCodeDebugScreenAvCore {
public:
    static constexpr unsigned Channels = 17;
    struct Channel {
        std::uint8_t E = 0;
        std::uint32_t TrackIn = 0, TrackOut = 0, Lower = 0, Upper = 0;
        std::uint8_t S = 0, D = 0, TO = 0, UR = 0;
        bool Active = false;
        std::uint32_t PTag = 0, PFlags = 0;
        std::uint64_t AFlags = 0;
    };

    CUCodeDebugScreenReaderInterface();
    void V_Key(unsigned key) override;

private:
    void fetch_datas() override;
    void fetch_general_infos();
    void fetch_profiling_infos();
    void layout_general_infos(bool full) override;
    void layout_profiling_infos(bool full) override;

    std::uint32_t m_Inst = 0, m_Rid = 0, m_Mach = 0, m_Track = 0, m_Lower = 0, m_Upper = 0, m_MissMe = 0,
                  m_HotSpot = 0, m_Mask = 0, m_MissAll = 0;
    std::uint8_t m_Fbr[2] = {};
    Channel m_Channels[Channels];
    Profile m_Profiles[4];
};

class CUCodeDebugScreenSamplesCache : public CUCodeDebugScreenAvCore {
public:
    CUCodeDebugScreenSamplesCache();
    void V_Key(unsigned key) override;

private:
    void fetch_datas() override;
    void fetch_general_infos();
    void fetch_profiling_infos();
    void layout_general_infos(bool full) override;
    void layout_profiling_infos(bool full) override;

    std::uint32_t m_Items = 0, m_ItemsLocked = 0, m_Max = 0, m_Samples = 0, m_SamplesLocked = 0;
    Profile m_Profiles[12];
};

class CUCodeDebugScreenPreloadEngine : public CUCodeDebugScreenAvCore {
public:
    CUCodeDebugScreenPreloadEngine();
    void V_Key(unsigned key) override;

private:
    void fetch_datas() override;
    void fetch_general_infos();
    void layout_general_infos(bool full) override;

    std::uint32_t m_Ur = 0;
    std::uint32_t m_Queues[2][3] = {};
    std::uint32_t m_Resources[4] = {};
};
