#include "InstallerWizard/StepMenu.h"

#include <curses.h>
#include <menu.h>

namespace Qrv::Tavrolix::InstallerWizard {

StepMenu::~StepMenu()
{
    Free();
}

bool StepMenu::Post(Window* win, const std::vector<Entry>& entries, int rows, int cols, int y, int x, int visible)
{
    Free();
    if (win == nullptr) {
        return false;
    }
    for (const auto& e : entries) {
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
    refusalRow_ = y + rows;
    items_.push_back(nullptr);
    menu_ = new_menu(items_.data());
    if (menu_ == nullptr) {
        return false;
    }
    set_menu_fore(menu_, COLOR_PAIR(3));
    set_menu_grey(menu_, COLOR_PAIR(5));
    set_menu_win(menu_, win);
    sub_ = derwin(win, rows, cols, y, x);
    set_menu_sub(menu_, sub_);
    set_menu_format(menu_, visible, 1);
    set_menu_mark(menu_, " > ");
    post_menu(menu_);
    wrefresh(win);
    return true;
}

void StepMenu::Free()
{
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
    Window* win = step.ContentWindow();
    // The rows below the menu hold the refusal of an entry that cannot be chosen.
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
    for (;;) {
        const int key = step.ReadKey();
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
                refusalEnd = step.WriteWrapped(refusalRow_, 3, refusals_[static_cast<size_t>(current)]);
            }
        } else if (key - '1' >= 0 && key - '1' < numbered && key - '1' < 9) {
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
