// The first screen of every pass of the main loop: the install or the
// maintenance menu, with the versions sub-menu and the start countdown.
#pragma once

#include "InstallerWizard/Wizard.h"

#include <chrono>
#include <deque>
#include <string>
#include <vector>

struct tagITEM;
struct tagMENU;

namespace Qrv::Tavrolix::InstallerWizard {

class StartStep : public WizardStep {
public:
    // Menu entry chosen by `key` as a typed number, 0 when none (yet): with
    // ten entries or more, a digit that begins a number waits in `pending`
    // (-1: none) for a second digit or <ENTER>.
    static int TypedEntryNumber(int& pending, int key, int count);
    // Action codes the main loop acts on.
    enum Action {
        NoAction = -1,
        Install = 0,
        StartCurrentVersion = 1,
        FormatAndInstall = 2,
        Versions = 3,
        ChangeActiveVersion = 4,
        DeleteSpecificVersion = 5,
        DeleteAllUnusedVersions = 6,
        ClearConfigurationLines = 7,
        HardwareMaintenance = 8,
        ResetBios = 9,
        ExitToShell = 10,
        SupportContact = 11,
        Licenses = 12,
        Shutdown = 13,
    };

    StartStep();
    ~StartStep() override;

    // True when a selection was read; false only when the terminal cannot
    // show the menu or deliver keys.
    bool Run() override;
    void CreateWindow() override;
    void DestroyWindow() override;

    void CreateInstallMenu();
    void CreateBootMenu();
    void CreateVersionSubMenu();
    void DisplayMenu();
    void ReadMenuSelection(bool countdown, bool escape);

    int GetAction() const { return chosenAction_; }
    bool IsMaintenance() const { return maintenance_; }
    void SetMaintenance(bool on) { maintenance_ = on; }
    void SetCountdown(bool on) { countdown_ = on; }
    void SetShowRevisions(bool on) { showRevisions_ = on; }
    bool ShowRevisions() const { return showRevisions_; }
    void SetMaintenanceTools(bool on) { maintenanceTools_ = on; }
    void SetBiosAvailable(bool on) { bios_ = on; }
    void SetMessage(const char* message) { message_ = message ? message : ""; }
    // A line of the program's own under the menu (what its start found and
    // did), below the message.
    void SetNotice(const std::string& notice) { notice_ = notice; }
    // The countdown's clock: how long one of its seconds lasts (a real second
    // unless a test host installs a faster clock).
    void SetCountdownSecond(std::chrono::milliseconds second) { countdownSecond_ = second; }

private:
    struct Entry {
        const char* text;
        int action;
    };
    void BuildMenu(const std::vector<Entry>& entries);
    // Builds the main menu from `entries` followed by the entries it always
    // ends with (the tools the settings enable, shell, contact, licenses,
    // shutdown).
    void BuildMainMenu(std::vector<Entry> entries);
    void FreeMenu();
    void PrintCountdown(int seconds);
    // The message and the notice, under the menu.
    void PrintMessages();
    // After a terminal resize: the frame, title, menu (its current entry
    // kept), message and bottom line drawn again whole, to the new size.
    void Redraw(bool countdown, int remaining);

    bool maintenance_;
    bool countdown_ = false;
    std::chrono::milliseconds countdownSecond_{1000};
    bool showRevisions_ = false;
    bool maintenanceTools_ = false;
    bool bios_ = false;
    std::string message_;
    std::string notice_;
    int entryCount_ = 0;
    int chosenAction_ = NoAction;
    int rememberedIndex_ = -1;
    std::vector<int> actions_;
    std::vector<tagITEM*> items_;
    std::deque<std::string> itemTexts_;
    tagMENU* menu_ = nullptr;
    Window* menuSub_ = nullptr;
    bool firstDisplay_ = true;
    bool versionMenu_ = false; // the versions sub-menu is shown
    bool unusable_ = false; // no frame (terminal too small) or no input
    std::string startEntry_;
    bool startEntryBuilt_ = false;
};

} // namespace Qrv::Tavrolix::InstallerWizard
