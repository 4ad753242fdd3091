/*
 * Drives a form one pass at a time: ProcessStateMachine() handles one state per call, and
 * ShowDialog() repeats it until the form closes. While running, V_BgTask() takes at most one
 * device event, passes it to the key or remote handler and repaints. Exit() just records a request
 * and a result; the running pass reports the request, and the next pass asks V_OnFormExit()
 * whether to close. The device must be set, or taken over from the previous form, before the
 * running state is reached.
 */
#include "Form.h"

#include "Assertion.h"

#include <Core/System/Os/RootedPath.h>
#include <HwOsBase/RemoteAccessHook.h>
#include <Wyx/WyxSync.h>

#include <chrono>
#include <string>
#include <thread>

CHwqProfiler* CForm::S_mpProfiler_O = nullptr;
unsigned int CForm::S_mNbInstances_U32 = 0;
#define FORM_BENCH(id) CHwqBench bench_(CForm::S_mpProfiler_O, id)
#define REPORT() AssertionFailed(__FILE__, __LINE__)

CForm::CForm(unsigned int height, unsigned int width, unsigned int backColor, unsigned int foreColor)
    : CControl(0, 0, "", 0, 1, backColor, foreColor), m_Height_U32(height), m_Width_U32(width)
{
    ++S_mNbInstances_U32;
    // The OS layer keys the event from the folder part of the name, which is
    // not rooted there: root it here. Without that folder, forms run without
    // abort.
    const std::string name = Jvx::Os::RootedPath(AbortEventFolder) + "/1";
    m_pAbortEvent = Wyx_CreateEvent(false, name.c_str());
    CreateFormResource();
    ShrinkInvisibleControls(0);
    // The form starts hidden, and V_Paint() returns early until the loading pass shows it.
    SetVisible(0);
}

CForm::~CForm()
{
    WIDGET_LAST_INSTANCE(CForm);
    if (m_pAbortEvent != nullptr)
        Wyx_CloseEvent(m_pAbortEvent);
}

unsigned int CForm::V_GetType()
{
    FORM_BENCH(0);
    return CONTROL_TYPE_FORM;
}
bool CForm::V_AddControl(CControl* child)
{
    FORM_BENCH(1);
    return CControl::V_AddControl(child);
}
bool CForm::V_RemoveControl(CControl* child)
{
    FORM_BENCH(2);
    return CControl::V_RemoveControl(child);
}

// Tab and Shift+Tab move the focus and are not passed on to the base class.
int CForm::V_KeyPressed(int key)
{
    FORM_BENCH(3);
    if (key == KEY_TAB)
        SwitchFocus(0);
    else if (key == (KEY_SHIFT | KEY_TAB))
        SwitchFocus(1);
    else
        CControl::V_KeyPressed(key);
    Repaint();
    return 0;
}

int CForm::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    FORM_BENCH(4);
    return CControl::V_OnRemoteEvent(event);
}

int CForm::V_Refresh()
{
    FORM_BENCH(5);
    CControl::V_Refresh();
    return 0;
}

int CForm::V_Paint(CTargetDevice* device)
{
    FORM_BENCH(6);
    if (!ShouldRepaint() || device == nullptr || !m_Visible)
        return 0;
    CHECK_DEVICE(device->VirtualScreenOn());
    // Cleared before the children paint, so the check after them finds a cursor only if one of
    // them asked for it during this pass.
    ShowCursor(0);
    CHECK_DEVICE(device->HideCursor());
    CHECK_DEVICE(device->ClearScreen(m_ForeColor_U32, m_BackColor_U32, GetTopOnScreen(), GetLeftOnScreen(),
                                     m_Height_U32, m_Width_U32));
    CControl::V_Paint(device);
    if (IsCursorVisible()) {
        CHECK_DEVICE(device->GotoXY(GetCursorLeft(), GetCursorTop()));
        CHECK_DEVICE(device->ShowCursor());
    }
    const int r = CHECK_DEVICE(device->VirtualScreenOff());
    // Not reached by the early return at the top, so a hidden form or one without a device is not
    // marked as painted.
    RepaintDone();
    return r;
}

void CForm::V_OnGetFocus() { FORM_BENCH(7); }
void CForm::V_OnLooseFocus() { FORM_BENCH(8); }

// Returns true once an exit was requested. Without a device that is all it does, apart from the
// report.
bool CForm::V_BgTask()
{
    FORM_BENCH(16);
    if (m_pDevice == nullptr) {
        REPORT();
        return m_ExitRequested != 0;
    }
    TARGET_DEVICE_EVENT event{};
    if (m_pDevice->GetEvent(&event) == 1) {
        // Set for events of kinds that are dropped below too, so ShowDialog() goes on emptying the
        // queue without sleeping.
        m_EventTaken_B = true;
        if (event.Type_U32 == TARGET_DEVICE_EVENT_CONSOLE && event.Console.Kind_U32 == 0)
            V_KeyPressed(event.Console.Key_U16);
        else if (event.Type_U32 == TARGET_DEVICE_EVENT_REMOTE)
            V_OnRemoteEvent(&event.Remote);
    }
    V_Paint(m_pDevice);
    return m_ExitRequested != 0;
}

void CForm::V_OnFormLoad()
{
    FORM_BENCH(17);
    if (m_pDevice != nullptr)
        m_pDevice->SetSize(m_Height_U32, m_Width_U32);
}

int CForm::V_OnFormExit() { return FORM_EXIT_CLOSE; }

// Stores the size; the device learns it in V_OnFormLoad() or SetTargetDevice().
int CForm::SetSize(unsigned int height, unsigned int width)
{
    FORM_BENCH(9);
    m_Height_U32 = height;
    m_Width_U32 = width;
    return 1;
}

unsigned int CForm::GetHeight()
{
    FORM_BENCH(10);
    return m_Height_U32;
}

unsigned int CForm::GetWidth()
{
    FORM_BENCH(11);
    return m_Width_U32;
}

void CForm::SetLocation(FORM_LOCATION location)
{
    FORM_BENCH(12);
    m_Location_E = location;
}

FORM_LOCATION CForm::GetLocation()
{
    FORM_BENCH(13);
    return m_Location_E;
}

int CForm::SetTargetDevice(CTargetDevice* device, int resize)
{
    FORM_BENCH(14);
    m_pDevice = device;
    if (device == nullptr || !resize)
        return 0;
    CHECK_DEVICE(device->SetSize(m_Height_U32, m_Width_U32));
    CHECK_DEVICE(device->ClearScreen(m_ForeColor_U32, m_BackColor_U32));
    return CHECK_DEVICE(device->HideCursor());
}

CTargetDevice* CForm::GetpTargetDevice()
{
    FORM_BENCH(15);
    return m_pDevice;
}

// Draws nothing itself: the next ProcessStateMachine() call does the loading. A previous form's
// device replaces the one set here, even if it is null.
void CForm::Show(CForm* previous)
{
    if (previous != nullptr) {
        m_pDevice = previous->m_pDevice;
        m_pPrevious = previous;
    }
    m_State_E = STATE_LOADING;
}

DIALOG_RESULT CForm::ShowDialog(CForm* previous)
{
    // The device has no key to wait on: a pass that found no event while the
    // form runs sleeps a tick before asking again, instead of spinning.
    constexpr auto kIdleTick = std::chrono::milliseconds(1);
    Show(previous);
    while (m_State_E != STATE_CLOSED) {
        m_EventTaken_B = false;
        ProcessStateMachine();
        if (m_State_E == STATE_RUNNING && !m_EventTaken_B)
            std::this_thread::sleep_for(kIdleTick);
    }
    // One more pass in the closed state hides the form, repaints the previous one and hands out
    // the result.
    return static_cast<DIALOG_RESULT>(ProcessStateMachine());
}

void CForm::Exit(DIALOG_RESULT result)
{
    m_ExitRequested = 1;
    m_DialogResult_E = result;
}

int CForm::ProcessStateMachine()
{
    const bool aborted = m_pAbortEvent != nullptr && Wyx_WaitForEvent(m_pAbortEvent, 0) == WYX_WAIT_OK;
    int result = 0;
    switch (m_State_E) {
    case STATE_LOADING:
        m_DialogResult_E = DIALOG_RESULT_NONE;
        // Cleared before V_OnFormLoad(), so an Exit() made in that handler counts, while one made
        // before loading is dropped.
        m_ExitRequested = 0;
        m_State_E = STATE_RUNNING;
        SetVisible(1);
        Repaint();
        V_OnFormLoad();
        break;
    case STATE_RUNNING:
        if (V_BgTask())
            m_State_E = STATE_EXITING;
        break;
    case STATE_EXITING:
        if (aborted) {
            V_Paint(m_pDevice);
            m_State_E = STATE_CLOSED;
        } else {
            const int answer = V_OnFormExit();
            V_Paint(m_pDevice);
            // Any other answer leaves the state at exiting, so V_OnFormExit() is asked again on
            // the next pass.
            if (answer == FORM_EXIT_CLOSE) {
                m_State_E = STATE_CLOSED;
            } else if (answer == FORM_EXIT_STAY) {
                m_State_E = STATE_RUNNING;
                // Without this the next running pass would see the old request and leave again at
                // once.
                m_ExitRequested = 0;
            }
        }
        break;
    // The closed state is the one that returns the dialog result; passes in the other states
    // return 0. The pointer is cleared so that the previous form is repaired once.
    default:
        if (m_pPrevious != nullptr) {
            m_pPrevious->Repaint();
            m_pPrevious = nullptr;
        }
        SetVisible(0);
        m_State_E = STATE_CLOSED;
        result = m_DialogResult_E;
        break;
    }
    if (m_Location_E != FORM_LOCATION_LOCAL_ONLY) {
        if (REMOTE_ACCESS_BG_TASK task = RemoteAccessGetBgTask())
            task();
    }
    // Done after the switch, so an abort seen during the loading pass is not wiped by the reset
    // there, and it replaces a result given to Exit().
    if (aborted) {
        m_ExitRequested = 1;
        m_DialogResult_E = DIALOG_RESULT_ABORT;
    }
    return result;
}

bool CForm::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}
