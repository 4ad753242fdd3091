/*
 * Draws a one-column curses menu in a step's content window and reads the user's choice from it.
 * Post stores the entries, layout and heading and attaches the menu to the step; Repost builds the
 * curses objects from that stored state, so it can run again for a new window. Unpost saves the
 * current entry and drops just the curses objects, while Free also forgets the entries and
 * detaches from the step. To keep the user's entry across a rebuild, Unpost must come before
 * Repost, which reads the saved index and not the live menu.
 */
#include "InstallerWizard/StepMenu.h"

#include <curses.h>
#include <menu.h>

#include <algorithm>

namespace Qrv::Tavrolix::InstallerWizard {

StepMenu::~StepMenu()
{
    Free();
}

// Centres a block of 13 rows by 34 columns. A window of 24 x 80 gives y 5, x 23, 11 rows, 55
// columns and the heading on row 3; with 20 rows, y is 3 and the heading moves up to row 1.
StepMenu::Place StepMenu::ListPlace(int height, int width)
{
    Place place {};
    place.y = std::max(0, (height - 13) / 2);
    place.x = std::max(0, (width - 34) / 2);
    place.rows = std::max(1, std::min(11, height - place.y));
    place.cols = std::max(1, width - place.x - 2);
    place.visible = std::min(10, place.rows);
    place.headingRow = place.y > 4 ? 3 : std::max(0, place.y - 2);
    place.headingCol = place.x;
    return place;
}

std::vector<StepMenu::Entry> StepMenu::FitEntries(const std::vector<Entry>& entries, int cols)
{
    // The mark (" > ") and one blank between name and description.
    constexpr int kMark = 3;
    size_t name = 0;
    size_t description = 0;
    for (const auto& e : entries) {
        name = std::max(name, e.name.size());
        description = std::max(description, e.description.size());
    }
    // With 20 columns, names up to 10 and descriptions up to 30 characters, room is 20 - 3 - 1 =
    // 16: names keep 10, descriptions are cut to 6. Names of 30 would be cut to 15, leaving one
    // column for the description.
    const int room = std::max(2, cols - kMark - (description > 0 ? 1 : 0));
    std::vector<Entry> fitted = entries;
    if (static_cast<int>(name + description) <= room) {
        return fitted;
    }
    const size_t nameRoom = std::min(name, static_cast<size_t>(std::max(1, room - 1)));
    const size_t descriptionRoom = static_cast<size_t>(std::max(0, room - static_cast<int>(nameRoom)));
    for (auto& e : fitted) {
        if (e.name.size() > nameRoom) {
            e.name.resize(nameRoom);
        }
        if (e.description.size() > descriptionRoom) {
            e.description.resize(descriptionRoom);
        }
    }
    return fitted;
}

// A false result leaves the entries stored, so Repost can be tried again once the step has a
// window.
bool StepMenu::Post(WizardStep& step, const std::vector<Entry>& entries, Layout layout, std::string heading)
{
    Free();
    step_ = &step;
    entries_ = entries;
    layout_ = std::move(layout);
    heading_ = std::move(heading);
    current_ = 0;
    step.AttachMenu(this);
    return Repost(step);
}

bool StepMenu::Repost(WizardStep& step)
{
    FreeCurses();
    Window* win = step.ContentWindow();
    if (win == nullptr || !layout_) {
        return false;
    }
    // Placed from the window it lives in, so it exists at every size.
    Place place = layout_(getmaxy(win), getmaxx(win));
    // Clamped because derwin fails for a sub-window that reaches outside its parent. y and x are
    // settled first, as the limits of rows and cols depend on them.
    place.y = std::max(0, std::min(place.y, getmaxy(win) - 1));
    place.x = std::max(0, std::min(place.x, getmaxx(win) - 1));
    place.rows = std::max(1, std::min(place.rows, getmaxy(win) - place.y));
    place.cols = std::max(1, std::min(place.cols, getmaxx(win) - place.x));
    place.visible = std::max(1, std::min(place.visible, place.rows));
    if (!heading_.empty() && place.headingRow >= 0) {
        mvwaddnstr(win, place.headingRow, place.headingCol, heading_.c_str(), std::max(0, getmaxx(win) - place.headingCol));
    }
    for (const auto& e : FitEntries(entries_, place.cols)) {
        // The curses items keep pointers to these strings, not copies. A deque leaves its elements
        // in place as it grows; a vector could move them and leave earlier items dangling.
        texts_.push_back(e.name);
        const std::string& name = texts_.back();
        texts_.push_back(e.description);
        ITEM* item = new_item(name.c_str(), texts_.back().c_str());
        if (item != nullptr && !e.selectable) {
            item_opts_off(item, O_SELECTABLE);
        }
        items_.push_back(item);
        selectable_.push_back(e.selectable);
        refusals_.push_back(e.refusal);
    }
    refusalRow_ = place.y + place.rows;
    // new_menu expects a null pointer at the end of the array; Count() subtracts it again.
    items_.push_back(nullptr);
    menu_ = new_menu(items_.data());
    if (menu_ == nullptr) {
        return false;
    }
    set_menu_fore(menu_, COLOR_PAIR(3));
    set_menu_grey(menu_, COLOR_PAIR(5));
    set_menu_win(menu_, win);
    sub_ = derwin(win, place.rows, place.cols, place.y, place.x);
    set_menu_sub(menu_, sub_);
    set_menu_format(menu_, place.visible, 1);
    set_menu_mark(menu_, " > ");
    if (current_ > 0 && current_ < Count()) {
        set_current_item(menu_, items_[static_cast<size_t>(current_)]);
    }
    post_menu(menu_);
    wrefresh(win);
    return sub_ != nullptr;
}

void StepMenu::Unpost()
{
    current_ = std::max(0, Current());
    FreeCurses();
}

void StepMenu::FreeCurses()
{
    // The order matters: a posted menu cannot be freed, an item cannot be freed while a menu holds
    // it, and the texts must outlive the items that point to them.
    if (menu_ != nullptr) {
        unpost_menu(menu_);
        free_menu(menu_);
        menu_ = nullptr;
    }
    if (sub_ != nullptr) {
        delwin(sub_);
        sub_ = nullptr;
    }
    for (ITEM* item : items_) {
        if (item != nullptr) {
            free_item(item);
        }
    }
    items_.clear();
    texts_.clear();
    selectable_.clear();
    refusals_.clear();
}

void StepMenu::Free()
{
    FreeCurses();
    if (step_ != nullptr) {
        step_->DetachMenu(this);
        step_ = nullptr;
    }
    entries_.clear();
    layout_ = nullptr;
    heading_.clear();
    current_ = 0;
}

void StepMenu::Down()
{
    if (menu_ != nullptr) {
        menu_driver(menu_, REQ_DOWN_ITEM);
    }
}

void StepMenu::Up()
{
    if (menu_ != nullptr) {
        menu_driver(menu_, REQ_UP_ITEM);
    }
}

int StepMenu::Current() const
{
    if (menu_ == nullptr || Count() == 0) {
        return -1;
    }
    return item_index(current_item(menu_));
}

bool StepMenu::IsSelectable(int index) const
{
    return index >= 0 && index < static_cast<int>(selectable_.size()) && selectable_[static_cast<size_t>(index)];
}

int StepMenu::Choose(WizardStep& step, bool escapeAllowed)
{
    return ChooseOrNumber(step, escapeAllowed, 0, nullptr);
}

int StepMenu::ChooseOrNumber(WizardStep& step, bool escapeAllowed, int numbered,
                             const std::function<void(int)>& moved)
{
    // The rows below the menu hold the refusal of an entry that cannot be
    // chosen. The window is asked for at each use: a resize makes a new one
    // (and the refusal goes with the old).
    Window* win = step.ContentWindow();
    int refusalEnd = refusalRow_; // past the last row written
    const auto clearRefusal = [&] {
        if (win != nullptr) {
            for (int row = refusalRow_; row < refusalEnd && row < getmaxy(win); ++row) {
                wmove(win, row, 0);
                wclrtoeol(win);
            }
        }
        refusalEnd = refusalRow_;
    };
    WizardStep::DropTypedKeys();
    for (;;) {
        const int key = step.ReadKey();
        // ReadKey can return after the window was replaced. The new one shows no refusal, so its
        // end goes back to refusalRow_, which Repost may have changed.
        if (step.ContentWindow() != win) {
            win = step.ContentWindow();
            refusalEnd = refusalRow_;
        }
        if (key == ERR || (key == 27 && escapeAllowed)) {
            return -1;
        }
        if (key != 10) {
            clearRefusal();
        }
        int chosen = -1;
        if (key == KEY_DOWN) {
            Down();
            if (moved) {
                moved(Current());
            }
        } else if (key == KEY_UP) {
            Up();
            if (moved) {
                moved(Current());
            }
        } else if (key == 10) {
            const int current = Current();
            if (IsSelectable(current)) {
                chosen = current;
            } else if (current >= 0 && !refusals_[static_cast<size_t>(current)].empty() && win != nullptr) {
                clearRefusal();
                int row = refusalRow_;
                for (const std::string& line :
                     WizardStep::WrapText(refusals_[static_cast<size_t>(current)], getmaxx(win) - 6)) {
                    mvwaddstr(win, row++, 3, line.c_str());
                }
                refusalEnd = row;
            }
        } else if (key - '1' >= 0 && key - '1' < numbered && key - '1' < 9) {
            // With `numbered` at 2, '1' gives 0 and '2' gives 1, while '3' is ignored. The digit
            // is not checked with IsSelectable, so callers must number only entries that can be
            // chosen.
            chosen = key - '1';
        }
        if (win != nullptr) {
            wrefresh(win);
        }
        if (chosen >= 0) {
            return chosen;
        }
    }
}

} // namespace Qrv::Tavrolix::InstallerWizard
