/*
 * Shows a numbered curses menu and turns the user's keys, or the end of a countdown, into one
 * action left in chosenAction_. Run draws the main menu, which depends on maintenance_, reads a
 * selection and, if that is Versions, does the same with a sub menu. The menu builders fill
 * items_, itemTexts_ and actions_ together, and DisplayMenu then posts them; an entry has the same
 * index in items_ and actions_. A resize destroys the window and rebuilds whichever menu was
 * showing, so menu_ and content_ may be replaced or become null while keys are read.
 */
#include "InstallerWizard/StartStep.h"

#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/InstallWizard.h"

#include <curses.h>
#include <menu.h>

#include <algorithm>
#include <string>
#include <utility>

namespace Qrv::Tavrolix::InstallerWizard {

namespace {

// The number of timed-out reads before the automatic start; each one lasts countdownSecond_, so
// the real duration is the product of the two.
constexpr int kCountdownSeconds = 7;

} // namespace

StartStep::StartStep() : maintenance_(InstallWizard::IsRunningFromDisk()) {}

StartStep::~StartStep()
{
    FreeMenu();
}

// The order matters: the menu library refuses to free an item that still belongs to a menu, and
// items point into itemTexts_, so the menu goes first, then the items, then the texts. Pointers
// are reset, so a second call finds nothing to free.
void StartStep::FreeMenu()
{
    if (menu_ != nullptr) {
        unpost_menu(menu_);
        free_menu(menu_);
        menu_ = nullptr;
    }
    if (menuSub_ != nullptr) {
        delwin(menuSub_);
        menuSub_ = nullptr;
    }
    for (ITEM* item : items_) {
        if (item != nullptr) {
            free_item(item);
        }
    }
    items_.clear();
    itemTexts_.clear();
    actions_.clear();
    entryCount_ = 0;
}

// new_item keeps the pointers it is given and does not copy the text, so itemTexts_ has to own
// both strings of an item, and its elements must not move when more are added. Entry 1 uses texts
// 0 and 1, entry 3 uses texts 4 and 5.
void StartStep::BuildMenu(const std::vector<Entry>& entries)
{
    FreeMenu();
    int number = 1;
    for (const auto& e : entries) {
        itemTexts_.push_back(std::to_string(number++));
        const std::string& num = itemTexts_.back();
        itemTexts_.push_back(e.text);
        items_.push_back(new_item(num.c_str(), itemTexts_.back().c_str()));
        actions_.push_back(e.action);
    }
    // new_menu expects a list that ends with null. entryCount_ leaves this terminator out, so it
    // is the bound to use for indexes and typed numbers.
    items_.push_back(nullptr);
    entryCount_ = static_cast<int>(entries.size());
}

// Adds the shared entries after those of the caller. The install menu has 4 + 4 = 8 entries, or 10
// with both optional ones, and only then does a typed 1 have to wait for a possible second digit.
void StartStep::BuildMainMenu(std::vector<Entry> entries)
{
    if (maintenanceTools_) {
        entries.push_back({"Hardware maintenance", HardwareMaintenance});
    }
    if (bios_) {
        entries.push_back({"Reset bios (QP873 only)", ResetBios});
    }
    entries.push_back({"Exit to shell", ExitToShell});
    entries.push_back({"Support contact", SupportContact});
    entries.push_back({"Licenses", Licenses});
    entries.push_back({"Shutdown", Shutdown});
    BuildMenu(entries);
}

void StartStep::CreateInstallMenu()
{
    std::vector<Entry> entries = {
        {"Install Tavrolix", Install},
        {"Format and Install Tavrolix", FormatAndInstall},
        {"Versions", Versions},
        {"Clear configuration lines", ClearConfigurationLines},
    };
    BuildMainMenu(std::move(entries));
}

void StartStep::CreateBootMenu()
{
    // The version is read once and the text kept, because this method runs again on every resize.
    if (!startEntryBuilt_) {
        startEntryBuilt_ = true;
        const auto current = InstallerLib::InstallPackage::GetCurrentLinuxVersion();
        startEntry_ = std::string("Start version ") + current.GetVersion(showRevisions_);
    }
    std::vector<Entry> entries = {
        {startEntry_.c_str(), StartCurrentVersion},
        {"Versions", Versions},
        {"Clear Configuration lines", ClearConfigurationLines},
    };
    BuildMainMenu(std::move(entries));
}

void StartStep::CreateVersionSubMenu()
{
    if (maintenance_) {
        BuildMenu({{"Change active version", ChangeActiveVersion},
                   {"Delete specific version", DeleteSpecificVersion},
                   {"Delete all unused versions", DeleteAllUnusedVersions}});
    } else {
        BuildMenu({{"Delete specific version", DeleteSpecificVersion},
                   {"Delete all unused versions", DeleteAllUnusedVersions}});
    }
}

void StartStep::DisplayMenu()
{
    if (content_ == nullptr) {
        return;
    }
    menu_ = new_menu(items_.data());
    if (menu_ == nullptr) {
        return;
    }
    set_menu_fore(menu_, COLOR_PAIR(3));
    set_menu_win(menu_, content_);
    // Placed from the content window, so that it exists at every size: its
    // right edge never passes the window's.
    const int y = std::max(0, (getmaxy(content_) - 13) / 2);
    const int x = std::max(0, (getmaxx(content_) - 34) / 2);
    // In a content window of 25 rows and 60 columns, y is 6 and x is 13, which gives 11 rows and
    // 60 - 13 - 2 = 45 columns. The limits of at least 1 matter because derwin reads a size of 0
    // as "up to the edge".
    menuSub_ = derwin(content_, std::max(1, std::min(11, getmaxy(content_) - y)), std::max(1, getmaxx(content_) - x - 2), y, x);
    set_menu_sub(menu_, menuSub_);
    set_menu_format(menu_, 10, 1);
    set_menu_mark(menu_, " > ");
    post_menu(menu_);
    wrefresh(content_);
}

void StartStep::CreateWindow()
{
    versionMenu_ = false;
    WizardStep::CreateWindow();
    SetTitle(maintenance_ ? "Tavrolix Maintenance" : "Tavrolix Install and Rescue");
    PrintMessages();
    if (maintenance_) {
        CreateBootMenu();
    } else {
        CreateInstallMenu();
    }
    DisplayMenu();
    // The index comes from an earlier display, so it is checked against the menu just built before
    // it is used.
    if (menu_ != nullptr && rememberedIndex_ >= 0 && rememberedIndex_ < entryCount_) {
        set_current_item(menu_, items_[static_cast<size_t>(rememberedIndex_)]);
    }
    SetBottomText("<ENTER> or number to select the operation.");
    if (content_ != nullptr) {
        wrefresh(content_);
    }
}

// The menu and its sub window live inside the content window, so they are released before it.
void StartStep::DestroyWindow()
{
    FreeMenu();
    WizardStep::DestroyWindow();
}

// Rebuilds everything for the new terminal size, keeping the highlighted entry, the texts and the
// countdown. The base class's CreateWindow is called on purpose: the one of this class would go
// back to the main menu and clear versionMenu_.
void StartStep::Redraw(bool countdown, int remaining)
{
    // Too small a terminal cannot hold the frame: it says so until a
    // resize makes room again, which draws the menu.
    if (CoverIfTooSmall()) {
        return;
    }
    const int index = menu_ != nullptr ? item_index(current_item(menu_)) : -1;
    const std::string title = title_;
    const std::string bottom = bottomText_;
    FreeMenu();
    WizardStep::DestroyWindow();
    // Makes the next refresh repaint the whole screen, so that nothing drawn at the old size
    // remains.
    clearok(curscr, TRUE);
    width_ = COLS - 4;
    height_ = LINES - 2;
    WizardStep::CreateWindow();
    SetTitle(title.c_str());
    if (versionMenu_) {
        CreateVersionSubMenu();
    } else {
        PrintMessages();
        if (maintenance_) {
            CreateBootMenu();
        } else {
            CreateInstallMenu();
        }
    }
    DisplayMenu();
    if (menu_ != nullptr && index >= 0 && index < entryCount_) {
        set_current_item(menu_, items_[static_cast<size_t>(index)]);
    }
    SetBottomText(bottom.c_str());
    if (content_ != nullptr && countdown) {
        PrintCountdown(remaining);
        // A new window starts with blocking reads, so the countdown's timeout has to be set again.
        wtimeout(content_, static_cast<int>(countdownSecond_.count()));
    }
    if (content_ != nullptr) {
        wrefresh(content_);
    }
}

// The two texts use rows 15 and 17; row 16 between them belongs to the countdown.
void StartStep::PrintMessages()
{
    if (content_ == nullptr) {
        return;
    }
    if (!message_.empty()) {
        PrintInMiddle(content_, 15, 0, COLS - 8, message_.c_str(), A_BOLD | COLOR_PAIR(4));
    }
    if (!notice_.empty()) {
        PrintInMiddle(content_, 17, 0, COLS - 8, notice_.c_str(), A_BOLD | COLOR_PAIR(4));
    }
}

void StartStep::PrintCountdown(int seconds)
{
    if (Covered()) {
        // The count goes on; it is shown again once the terminal is large
        // enough.
        return;
    }
    wattron(content_, A_BOLD | COLOR_PAIR(4));
    mvwprintw(content_, 16, (width_ - 34) / 2, "Automatically start in %d seconds", seconds);
    wattroff(content_, A_BOLD | COLOR_PAIR(4));
    wrefresh(content_);
}

// Returns an entry number from 1, or 0 when the key completes none; pending is -1 when no digit
// waits. With 10 entries, 1 waits: a following 0 gives 10, <ENTER> gives 1, and 5 drops both
// because 15 is too large. A 2 is returned at once, since 20 could not be valid.
int StartStep::TypedEntryNumber(int& pending, int key, int count)
{
    const bool digit = key >= '0' && key <= '9';
    if (pending >= 0) {
        const int first = pending;
        pending = -1;
        if (key == 10) {
            return first >= 1 && first <= count ? first : 0;
        }
        if (digit && first * 10 + (key - '0') <= count) {
            return first * 10 + (key - '0');
        }
        return 0;
    }
    if (!digit) {
        return 0;
    }
    const int typed = key - '0';
    // With ten entries or more, a digit that begins a valid number waits
    // for the next key.
    if (typed >= 1 && typed * 10 <= count) {
        pending = typed;
        return 0;
    }
    return typed >= 1 && typed <= count ? typed : 0;
}

// Leaves the choice in chosenAction_. NoAction means an interrupt, Escape or a terminal that
// cannot be used, and unusable_ marks the last of these.
void StartStep::ReadMenuSelection(bool countdown, bool escape)
{
    chosenAction_ = NoAction;
    if (content_ == nullptr || menu_ == nullptr) {
        unusable_ = true;
        return;
    }
    int failedReads = 0;
    int pendingDigit = -1;
    int remaining = kCountdownSeconds;
    // A key typed while the step before ran neither stops the countdown nor chooses.
    DropTypedKeys();
    if (countdown) {
        PrintCountdown(remaining);
        wtimeout(content_, static_cast<int>(countdownSecond_.count()));
    }
    for (;;) {
        // Keys are read from the notice that covers the menu while the
        // terminal is too small; they choose nothing then.
        Window* input = InputWindow();
        if (Covered()) {
            // Over whatever was drawn since.
            touchwin(input);
        }
        wtimeout(input, countdown ? static_cast<int>(countdownSecond_.count()) : -1);
        const int key = wgetch(input);
        if (Interrupted()) {
            // SIGINT: nothing is chosen, and the wizard ends.
            return;
        }
        if (key == KEY_RESIZE) {
            // Not a key of the user's: the countdown goes on.
            Redraw(countdown, remaining);
            if (content_ == nullptr || menu_ == nullptr) {
                unusable_ = true;
                return;
            }
            continue;
        }
        if (Covered() && key != ERR) {
            // Someone is there: the countdown stops, and nothing is chosen.
            countdown = false;
            continue;
        }
        if (key == 27 && escape) {
            return;
        }
        if (countdown) {
            // During the countdown a failed read is one tick, so it must be handled before the
            // check that counts failures. The seventh tick brings remaining to 0 and starts the
            // current version.
            if (key == ERR) {
                --remaining;
                PrintCountdown(remaining);
                if (remaining <= 0) {
                    chosenAction_ = StartCurrentVersion;
                    return;
                }
                continue;
            }
            // The first real key blanks the countdown row and stops the count for good. It is not
            // swallowed: it goes on to the code below and can already choose an entry.
            wattron(content_, COLOR_PAIR(2));
            mvwprintw(content_, 16, (width_ - 34) / 2, "%33s", "");
            wattroff(content_, COLOR_PAIR(2));
            wtimeout(content_, -1);
            countdown = false;
        }
        if (key == ERR) {
            // A blocking read that keeps failing: the terminal is gone.
            if (++failedReads >= 100) {
                unusable_ = true;
                return;
            }
            continue;
        }
        failedReads = 0;
        // Typed numbers come before <ENTER> on the highlighted entry, so 1 followed by <ENTER>
        // chooses entry 1 wherever the highlight is. An arrow key drops a waiting digit and still
        // moves the highlight.
        const int number = TypedEntryNumber(pendingDigit, key, entryCount_);
        if (number > 0) {
            chosenAction_ = actions_[static_cast<size_t>(number - 1)];
        } else if (pendingDigit >= 0) {
            // Waits for a second digit or <ENTER>.
        } else if (key == KEY_DOWN) {
            menu_driver(menu_, REQ_DOWN_ITEM);
        } else if (key == KEY_UP) {
            menu_driver(menu_, REQ_UP_ITEM);
        } else if (key == 10) {
            const int index = item_index(current_item(menu_));
            if (index >= 0 && index < entryCount_) {
                chosenAction_ = actions_[static_cast<size_t>(index)];
            }
        }
        wrefresh(content_);
        if (chosenAction_ != NoAction) {
            return;
        }
    }
}

// False means only that the terminal could not show the menu or read keys. An interrupt or Escape
// gives true with NoAction, so the caller has to look at the action as well.
bool StartStep::Run()
{
    unusable_ = false;
    CreateWindow();
    const bool countdown = maintenance_ && countdown_ && firstDisplay_;
    ReadMenuSelection(countdown, false);
    if (menu_ != nullptr) {
        // Taken before the sub menu replaces the main one, so the next display returns to this
        // entry. A resize may have left no menu, hence the check.
        rememberedIndex_ = item_index(current_item(menu_));
    }
    firstDisplay_ = false;
    if (chosenAction_ == Versions) {
        FreeMenu();
        CreateVersionSubMenu();
        // Tells Redraw to rebuild the sub menu, not the main one, if the terminal is resized from
        // here on.
        versionMenu_ = true;
        DisplayMenu();
        SetTitle("Versions");
        SetBottomText("<ESC> return to the main menu, <ENTER> or number to select the operation");
        // Reading resets chosenAction_ first, so Escape leaves NoAction and not the Versions
        // action that led here.
        ReadMenuSelection(false, true);
    }
    InstallWizard::log(0, ("StartStep selected item: " + std::to_string(chosenAction_)).c_str());
    DestroyWindow();
    if (unusable_) {
        InstallWizard::log(3, "StartStep: the terminal cannot show the menu or read keys");
        return false;
    }
    return true;
}

} // namespace Qrv::Tavrolix::InstallerWizard
