// A one-column curses menu inside a step's content window: the item texts
// it owns, the menu and its sub-window.
#pragma once

#include "InstallerWizard/Wizard.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct tagITEM;
struct tagMENU;

namespace Qrv::Tavrolix::InstallerWizard {

class StepMenu {
public:
    struct Entry {
        std::string name;
        std::string description;
        bool selectable = true;
        // Said under the menu when <ENTER> is pressed on an entry that
        // cannot be chosen, so the key is never ignored in silence.
        std::string refusal;
    };

    // Where the menu lies in a content window: its sub-window `rows` x
    // `cols` at (`y`, `x`) showing `visible` entries, and its heading (none
    // when `headingRow` is below 0).
    struct Place {
        int rows;
        int cols;
        int y;
        int x;
        int visible;
        int headingRow = -1;
        int headingCol = 0;
    };
    // The place for a content window of `height` rows and `width` columns.
    using Layout = std::function<Place(int height, int width)>;

    // The list of the disk, package and version choices: up to ten entries
    // from a third of the way down, its heading above them.
    static Place ListPlace(int height, int width);

    StepMenu() = default;
    ~StepMenu();
    StepMenu(const StepMenu&) = delete;
    StepMenu& operator=(const StepMenu&) = delete;

    // Builds and posts the menu in the step's content window, at the place
    // `layout` gives for the window's size, with `heading` above it; the
    // current entry in colour pair 3, entries that cannot be chosen in
    // colour pair 5, marked " > ". Texts too long for the place are cut.
    // Their refusal is written on the rows below the sub-window. After a
    // resize the step posts the menu again, at its new place, on the same
    // entry.
    bool Post(WizardStep& step, const std::vector<Entry>& entries, Layout layout, std::string heading = {});
    void Free();
    // Takes the menu off the window, keeping its entries and current entry.
    void Unpost();
    bool Repost(WizardStep& step);
    // The texts of the entries cut to fit `cols` columns with the mark: the
    // descriptions first, then the names.
    static std::vector<Entry> FitEntries(const std::vector<Entry>& entries, int cols);

    void Down();
    void Up();
    // Index of the current entry; -1 without a menu.
    int Current() const;
    bool IsSelectable(int index) const;
    // Lets the user move through the posted menu with the arrow keys until
    // <ENTER> on an entry that can be chosen (its index) or, when
    // `escapeAllowed`, <ESC> (-1); -1 too once the terminal is gone. The
    // step's content window is refreshed after every key.
    int Choose(WizardStep& step, bool escapeAllowed = true);
    // The same, where the keys '1' up to the `numbered`-th digit (nine at the
    // most) choose their entry at once, posted or not, and `moved` (when
    // set) is told the current entry after each move.
    int ChooseOrNumber(WizardStep& step, bool escapeAllowed, int numbered, const std::function<void(int)>& moved);
    int Count() const { return static_cast<int>(items_.empty() ? 0 : items_.size() - 1); }

private:
    void FreeCurses();

    WizardStep* step_ = nullptr;
    std::vector<Entry> entries_;
    Layout layout_;
    std::string heading_;
    std::deque<std::string> texts_;
    std::vector<tagITEM*> items_;
    std::vector<bool> selectable_;
    std::vector<std::string> refusals_;
    int refusalRow_ = 0;
    int current_ = 0;
    tagMENU* menu_ = nullptr;
    Window* sub_ = nullptr;
};

} // namespace Qrv::Tavrolix::InstallerWizard
