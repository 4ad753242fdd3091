/*
 * Drives a form through loading, running, exiting and closed, either one ProcessStateMachine call
 * at a time or with ShowDialog, which returns once the form has closed. TestForm counts the load
 * and exit hooks and turns Enter into dialog result 5, while the device supplies keys and records
 * drawing calls. QRV_ROOT is set before a form is made, because the abort event's file lies below
 * that folder. Other cases cover an abort from a forked process, processor use while waiting, the
 * background task and a form without a device.
 */
#include "Form.h"
#include "WidgetTestSupport.h"

#include <HwOsBase/RemoteAccessHook.h>
#include <Wyx/WyxSync.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FormTestsCases {

namespace {
// A file root of its own with the abort event's folder, for the test's life.
struct FormRoot {
    // Must stay ahead of root, which is initialised from its path.
    QrvTest::TempFolder folder{"forms"};
    std::filesystem::path root = folder.Path();
    FormRoot()
    {
        std::filesystem::create_directories(root / "mnt/APPS/bin/snmpsrv");
        setenv("QRV_ROOT", root.c_str(), 1);
    }
    // The body runs before the folder member is destroyed, so the variable does not outlive the
    // folder it names.
    ~FormRoot() { unsetenv("QRV_ROOT"); }
    std::string EventName() const { return (root / "mnt/APPS/bin/snmpsrv/1").string(); }
};

struct TestForm : CForm {
    TestForm() : CForm(25, 80, 0, 15) {}
    int loads = 0;
    int exitAnswer = FORM_EXIT_CLOSE;
    int exitQuestions = 0;
    void V_OnFormLoad() override
    {
        ++loads;
        // Gives the first field focus at load, which is why the first Tab in the dialog test
        // already leads to the second field.
        SetFocus(0);
        CForm::V_OnFormLoad();
    }
    // Gains one entry for each key, taken after the base class has handled it.
    std::vector<CControl*> focusAfterKey;
    int V_OnFormExit() override
    {
        ++exitQuestions;
        return exitAnswer;
    }
    int V_KeyPressed(int key) override
    {
        // Enter requests the exit and still goes on to the base class, so it leaves an entry in
        // focusAfterKey like other keys.
        if (key == KEY_ENTER)
            Exit(static_cast<DIALOG_RESULT>(5));
        const int r = CForm::V_KeyPressed(key);
        focusAfterKey.push_back(GetFocusedControl());
        return r;
    }
};

TARGET_DEVICE_EVENT Key(int key)
{
    TARGET_DEVICE_EVENT e{};
    e.Type_U32 = TARGET_DEVICE_EVENT_CONSOLE;
    e.Console.Key_U16 = static_cast<std::uint16_t>(key);
    return e;
}

// The background task is a plain function without arguments, so its count has to live outside the
// test.
int g_passes = 0;
void CountPass() { ++g_passes; }
} // namespace

TEST(Form, LoadRunExitClose)
{
    FormRoot fr;
    TestForm form;
    RecordingDevice dev;
    form.SetTargetDevice(&dev, 0);
    EXPECT_EQ(form.V_GetType(), 11u);
    EXPECT_FALSE(form.IsVisible());
    EXPECT_EQ(form.GetState(), CForm::STATE_LOADING);
    EXPECT_EQ(form.ProcessStateMachine(), 0);
    EXPECT_TRUE(form.IsVisible());
    EXPECT_EQ(form.loads, 1);
    // With 0 as the second argument of SetTargetDevice the device is just sized, and the loading
    // pass draws nothing. ShowDialogTabsAndRepaints passes 1 and also gets a clear and a hidden
    // cursor.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"size 25x80"}));

    dev.events.push_back(Key('a'));
    form.ProcessStateMachine();
    EXPECT_TRUE(dev.events.empty());
    // Exit is a request that later passes carry out: one pass enters EXITING, the next closes the
    // form, and from then on a pass returns the result, 5.
    form.Exit(static_cast<DIALOG_RESULT>(5));
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_EXITING);
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_CLOSED);
    EXPECT_EQ(form.ProcessStateMachine(), 5);
    EXPECT_FALSE(form.IsVisible());
    EXPECT_EQ(form.ProcessStateMachine(), 5) << "a closed form stays closed";
}

TEST(Form, ExitAnswerSevenKeepsRunning)
{
    FormRoot fr;
    TestForm form;
    RecordingDevice dev;
    form.SetTargetDevice(&dev, 0);
    // This answer cancels the exit: the first pass enters EXITING, the second asks once and puts
    // the form back to RUNNING.
    form.exitAnswer = FORM_EXIT_STAY;
    form.ProcessStateMachine();
    form.Exit(static_cast<DIALOG_RESULT>(3));
    form.ProcessStateMachine();
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_RUNNING);
    EXPECT_EQ(form.exitQuestions, 1);
    form.exitAnswer = 9;
    form.Exit(static_cast<DIALOG_RESULT>(3));
    // The first of these passes just enters EXITING and each of the other two asks once, so the
    // count goes from 1 to 3.
    form.ProcessStateMachine();
    form.ProcessStateMachine();
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_EXITING) << "other answers ask again";
    EXPECT_EQ(form.exitQuestions, 3);
}

TEST(Form, ShowDialogTabsAndRepaints)
{
    FormRoot fr;
    TestForm form;
    CEditableText f1(0, 0, "", 3, 1, 1, 0, 7), f2(5, 0, "", 3, 1, 1, 0, 7), f3(10, 0, "", 3, 1, 1, 0, 7);
    for (auto* f : {&f1, &f2, &f3})
        form.V_AddControl(f);
    RecordingDevice dev;
    form.SetTargetDevice(&dev, 1);
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"size 25x80", "clear 15,0", "cursor off"}));
    // Focus starts on f1, so three Tabs give f2, f3 and f1 again, Shift+Tab goes back to f3, and z
    // and Enter leave it there.
    for (int k : {int(KEY_TAB), int(KEY_TAB), int(KEY_TAB), KEY_SHIFT | KEY_TAB, int('z'), int(KEY_ENTER)})
        dev.events.push_back(Key(k));
    // Drops the calls made by SetTargetDevice, so that the count below covers the dialog alone.
    dev.calls.clear();
    EXPECT_EQ(form.ShowDialog(nullptr), 5);
    EXPECT_EQ(form.focusAfterKey, (std::vector<CControl*>{&f2, &f3, &f1, &f3, &f3, &f3}));
    EXPECT_EQ(form.GetFocusedControl(), nullptr) << "a closed form is hidden";
    char text[4] = {};
    f3.GetText(text, sizeof text);
    EXPECT_EQ(std::string(text), "z");
    // Every key repaints the whole form area in one batched update.
    int batches = 0;
    for (std::size_t i = 0; i < dev.calls.size(); ++i)
        if (dev.calls[i] == "von") {
            ++batches;
            EXPECT_EQ(dev.calls[i + 1], "cursor off");
            EXPECT_EQ(dev.calls[i + 2], "clear 15,0 0,0 25x80");
        }
    EXPECT_GE(batches, 6);

    // Nothing is painted while the repaint flag is clear.
    dev.calls.clear();
    form.RepaintDone();
    form.Show(nullptr);
    form.ProcessStateMachine();
    // Cleared again directly before the last pass, so that a flag set by Show or by the pass
    // before cannot cause painting.
    form.RepaintDone();
    form.ProcessStateMachine();
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"size 25x80"}));
}

namespace {
// A device whose key comes only after a delay.
class LateKeyDevice : public RecordingDevice {
public:
    explicit LateKeyDevice(std::chrono::milliseconds delay) : due(std::chrono::steady_clock::now() + delay) {}
    int GetEvent(TARGET_DEVICE_EVENT* e) override
    {
        // Counts the empty polls too; the number appears in the failure message of the sleep test.
        ++asked;
        if (sent || std::chrono::steady_clock::now() < due)
            return 0;
        sent = true;
        *e = Key(KEY_ENTER);
        return 1;
    }
    long asked = 0;

private:
    std::chrono::steady_clock::time_point due;
    bool sent = false;
};

double ThreadCpuSeconds()
{
    timespec t{};
    // This clock covers the calling thread alone, so work done by other threads does not spoil the
    // comparison with the time waited.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
} // namespace

// Waiting for a key does not spin: 200 ms without a key cost far less than
// the time waited, and the key still closes the dialog.
TEST(Form, ShowDialogSleepsWhileNoKeyComes)
{
    FormRoot fr;
    TestForm form;
    // The key is due 200 ms after the device is made: the clock starts first.
    const auto start = std::chrono::steady_clock::now();
    LateKeyDevice dev(std::chrono::milliseconds(200));
    form.SetTargetDevice(&dev, 0);
    const double cpuStart = ThreadCpuSeconds();
    EXPECT_EQ(form.ShowDialog(nullptr), 5);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 0.2);
    // A spinning loop is on the processor all the time it runs (and a busy
    // machine only shares it out); a sleeping one a few per cent of it.
    EXPECT_LT(cpu, 0.2 * wall) << "cpu " << cpu << " s in " << wall << " s, " << dev.asked << " polls";
}

TEST(Form, AbortFromAnotherProcess)
{
    FormRoot fr;
    TestForm form;
    RecordingDevice dev;
    form.SetTargetDevice(&dev, 0);
    // One pass loads the form and the second runs it, so the abort meets a running form.
    form.ProcessStateMachine();
    form.ProcessStateMachine();
    const std::string name = fr.EventName();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child shares nothing with the form but the event's name, a path below the test's
        // root.
        WYX_EVENT* e = Wyx_CreateEvent(false, name.c_str());
        const int rc = e != nullptr && Wyx_SetEvent(e) == WYX_WAIT_OK ? 0 : 1;
        // Leaves without the exit handlers and stream flushing of the test program, which the
        // child inherited through the fork.
        _exit(rc);
    }
    int status = 0;
    // Waiting for the child to end guarantees that the event is already set when the next pass
    // looks at it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // This pass notices the event and records the abort result; the next two enter EXITING and
    // CLOSED, after which a pass returns 2.
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetDialogResult(), DIALOG_RESULT_ABORT);
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_EXITING);
    form.ProcessStateMachine();
    EXPECT_EQ(form.GetState(), CForm::STATE_CLOSED);
    EXPECT_EQ(form.ProcessStateMachine(), 2);
}

TEST(Form, NoAbortFolderMeansNoAbort)
{
    const QrvTest::TempFolder root("forms");
    ASSERT_FALSE(root.Path().empty());
    setenv("QRV_ROOT", root.Path().c_str(), 1);
    {
        // Form and device end with this inner scope, while QRV_ROOT still names the folder.
        TestForm form;
        RecordingDevice dev;
        form.SetTargetDevice(&dev, 0);
        dev.events.push_back(Key(KEY_ENTER));
        EXPECT_EQ(form.ShowDialog(nullptr), 5);
    }
    unsetenv("QRV_ROOT");
}

TEST(Form, RemoteAccessPassOnlyWhenSetAndLocated)
{
    FormRoot fr;
    TestForm form;
    RecordingDevice dev;
    form.SetTargetDevice(&dev, 0);
    g_passes = 0;
    form.ProcessStateMachine();
    EXPECT_EQ(g_passes, 0);
    RemoteAccessSetBgTask(CountPass);
    form.ProcessStateMachine();
    EXPECT_EQ(g_passes, 1);
    // The task is still set here, yet a form that is local only does not run it, so the count
    // stays at 1.
    form.SetLocation(FORM_LOCATION_LOCAL_ONLY);
    form.ProcessStateMachine();
    EXPECT_EQ(g_passes, 1);
    // The task is set for the whole program, so leaving it in place would let later tests call
    // CountPass.
    RemoteAccessSetBgTask(nullptr);
}

TEST(Form, RunningWithoutDeviceIsReported)
{
    FormRoot fr;
    TestForm form;
    form.ProcessStateMachine();
    // Made after the loading pass, so that the one report counted comes from the running pass.
    AssertCounter asserts;
    form.ProcessStateMachine();
    EXPECT_EQ(asserts.Count(), 1);
}

}  // namespace FormTestsCases
}  // namespace
