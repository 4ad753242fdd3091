#pragma once
// The root control of a screen of widgets: owns the tree-wide state, holds the
// drawing device and runs the screen as a small state machine (load, run,
// exit with a dialog result, close). Any form can be aborted from another
// process through a named event.
#include "Widgets.h"

struct WYX_EVENT;

enum DIALOG_RESULT : std::int32_t {
    DIALOG_RESULT_NONE = 0,
    DIALOG_RESULT_ABORT = 2,
};

enum FORM_LOCATION : std::int32_t {
    FORM_LOCATION_LOCAL_ONLY = 0,
    FORM_LOCATION_DEFAULT = 1,
};

// Answers of V_OnFormExit.
enum : int {
    FORM_EXIT_CLOSE = 6,
    FORM_EXIT_STAY = 7,
};

class CForm : public CControl {
public:
    enum State : std::int32_t {
        STATE_CLOSED = 0,
        STATE_RUNNING = 1,
        STATE_LOADING = 2,
        STATE_EXITING = 3,
    };

    // Name of the abort event, below the file root.
    static constexpr const char* AbortEventFolder = "/mnt/APPS/bin/snmpsrv";

    CForm(unsigned int height, unsigned int width, unsigned int backColor, unsigned int foreColor);
    ~CForm() override;

    unsigned int V_GetType() override;
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Refresh() override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;
    virtual bool V_BgTask();
    virtual void V_OnFormLoad();
    virtual int V_OnFormExit();

    int SetSize(unsigned int height, unsigned int width);
    unsigned int GetHeight();
    unsigned int GetWidth();
    void SetLocation(FORM_LOCATION location);
    FORM_LOCATION GetLocation();
    int SetTargetDevice(CTargetDevice* device, int resize);
    CTargetDevice* GetpTargetDevice();

    void Show(CForm* previous);
    DIALOG_RESULT ShowDialog(CForm* previous);
    void Exit(DIALOG_RESULT result);
    DIALOG_RESULT GetDialogResult() const { return m_DialogResult_E; }
    State GetState() const { return m_State_E; }
    int ProcessStateMachine();

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;

private:
    DIALOG_RESULT m_DialogResult_E = DIALOG_RESULT_NONE;
    int m_ExitRequested = 0;
    unsigned int m_Height_U32;
    unsigned int m_Width_U32;
    CTargetDevice* m_pDevice = nullptr;
    FORM_LOCATION m_Location_E = FORM_LOCATION_DEFAULT;
    CForm* m_pPrevious = nullptr;
    State m_State_E = STATE_LOADING;
    WYX_EVENT* m_pAbortEvent = nullptr;
    // Set by a pass of the background task that took an event from the device.
    bool m_EventTaken_B = false;
};
