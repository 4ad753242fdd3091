// The text user interface of the installer: curses mode for the life of
// the program, and the frame every step draws.
#pragma once

#include <chrono>
#include <deque>
#include <future>
#include <string>
#include <utility>
#include <vector>

struct _win_st;

namespace Qrv::Tavrolix::InstallerWizard {

using Window = ::_win_st;

class StepMenu;

// Handler of the stop signals (SIGINT, SIGTERM, SIGHUP): notes the stop and
// returns, the screen kept. A running step finishes (a running command, an
// Install.sh among them, is waited for); key reads then end at once (ERR),
// so each step returns and the wizard quits in order.
void finish(int signal);
// Whether a stop signal came.
bool Interrupted();
// The first stop signal that came; 0 while none did.
int StopSignal();
// "SIGTERM" and the like.
std::string StopSignalName(int signal);

// Takes the character set of the terminal from the environment's locale,
// before curses starts: UTF-8 where it gives none (the C locale), so that a
// name beyond ASCII (a package's entry, its file name) is shown as the
// characters it is, not as the bytes of them ("M-C~D").
void UseTheTerminalsCharacters();

class Wizard {
public:
    Wizard();
    virtual ~Wizard();
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;
    virtual int Start() = 0;
};

class WizardStep {
public:
    WizardStep();
    WizardStep(const char* title, const char* bottomText);
    virtual ~WizardStep();
    WizardStep(const WizardStep&) = delete;
    WizardStep& operator=(const WizardStep&) = delete;

    // Shows the step; whether it completed.
    virtual bool Run() = 0;
    virtual const char* GetTitle() const;
    virtual const char* GetBottomText() const;
    virtual void SetTitle(const char* title);
    virtual void SetBottomText(const char* text);
    virtual void CreateWindow();
    virtual void DestroyWindow();

    // Text shown after every step's title, such as the mark of a dry run;
    // empty: none.
    static void SetTitleMarker(std::string marker);
    static const std::string& TitleMarker();

    // Prints `text` centred over `width` columns (0: 80) from column `col`,
    // on `row` (0: the window's cursor row), with the attributes on.
    static void PrintInMiddle(Window* win, int row, int col, int width, const char* text, unsigned long attributes);

    // Splits `text` into lines of at most `width` columns, breaking between
    // words (a word longer than a line is cut).
    static std::vector<std::string> WrapText(const std::string& text, int width);
    // Writes `text` from (`row`, `col`) of the content window, wrapped
    // between words at the window's right edge less `col`; the next free row.
    // Each text written this way (and by WriteCentred and Say) is wrapped
    // once and kept with its rows (the latest thousand texts at least), so
    // that a resize draws the step again whole, wrapped anew to the new
    // width; text written below an earlier one moves with it.
    int WriteWrapped(int row, int col, const std::string& text, unsigned long attributes = 0);
    // The same, each line centred in the content window.
    int WriteCentred(int row, const std::string& text, unsigned long attributes = 0);
    // Writes `text` from column 3, `gap` rows below the last text written;
    // when the window is full the texts scroll up. The next free row.
    int Say(const std::string& text, int gap = 1, unsigned long attributes = 0);
    // Empties the content window and forgets its texts.
    void ClearContent();
    // Draws the step again at the terminal's size: frame, title and bottom
    // line, its texts, its menus and pop-up, then OnRelayout; below 80 x 24,
    // only the notice of the size needed. ReadKey does it on a resize, and
    // the pop-up's animation when the size changed during the work.
    void Relayout();
    // What a terminal smaller than the frame needs (80 x 24) is shown
    // instead of the step: this line (empty when it is large enough).
    static std::string TooSmallNotice(int columns, int lines);
    // Whether that notice covers the step now.
    bool Covered() const { return cover_ != nullptr; }
    // Menus posted in the content window are posted again by Relayout.
    void AttachMenu(StepMenu* menu);
    void DetachMenu(StepMenu* menu);

    void ShowProgressPopup(const char* text, int dots);
    void UpdateProgressPopup();
    void HideProgressPopup();

    // Runs `work` on a worker thread while the pop-up animates, one dot a
    // second; returns its result. Only this (main) thread draws.
    template <typename Work>
    auto RunWithProgress(const char* text, Work&& work)
    {
        ShowProgressPopup(text, 5);
        auto future = std::async(std::launch::async, std::forward<Work>(work));
        while (future.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
            UpdateProgressPopup();
        }
        HideProgressPopup();
        return future.get();
    }

    // Drops every key typed so far and not yet read. Each wait for the
    // operator's answer begins with it (WaitForKey, WaitForYesNo, a menu, the
    // network form, a text page, the start menu), and so does the end of the
    // size notice: a screen, form or question takes only keys typed once it
    // is shown, never those typed while a step worked or while the notice
    // covered the step.
    static void DropTypedKeys();
    // Reads one key from the content window (the standard screen without
    // one); ERR once reads keep failing (the terminal is gone) or SIGINT
    // came. A resize is not a key: the step is drawn again and the read goes
    // on; keys typed while the notice covers the step are not the step's.
    int ReadKey();
    // Waits for the key; false when the terminal is gone.
    bool WaitForKey(int key);
    // 'Y' or 'N', read in either case; 0 when the terminal is gone.
    int WaitForYesNo();

    Window* FrameWindow() const { return frame_; }
    Window* ContentWindow() const { return content_; }
    Window* TitleWindow() const { return titleWin_; }
    Window* BottomWindow() const { return bottom_; }
    Window* PopupWindow() const { return popup_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

protected:
    void DrawTitle();
    void DrawBottom();
    // What a step draws besides its texts and menus, drawn again after a
    // resize; windows of its own inside the content window are deleted in
    // BeforeRelayout (the content window goes) and made again in OnRelayout.
    virtual void BeforeRelayout() {}
    virtual void OnRelayout() {}
    // The frame and its title, content and bottom windows at the current
    // terminal size; DestroyFrame deletes them.
    void CreateFrame();
    void DestroyFrame();
    // On a terminal too small for the frame, covers the step with the
    // notice and gives true; otherwise takes a cover away.
    bool CoverIfTooSmall();
    // Where keys are read: the cover while there is one, else the content
    // window (the standard screen without one).
    Window* InputWindow() const;

    Window* frame_ = nullptr;
    Window* content_ = nullptr;
    Window* titleWin_ = nullptr;
    Window* bottom_ = nullptr;
    Window* popup_ = nullptr;
    std::string title_;
    std::string bottomText_;
    std::string popupText_;
    int width_ = 0;
    int height_ = 0;
    int popupDots_ = 0;
    int popupPosition_ = 0;

private:
    // A text written into the content window, with its rows at the width
    // it was last wrapped to.
    struct Written {
        int row;
        int col; // -1: centred
        std::string text;
        unsigned long attributes;
        bool belowPrevious; // placed `gap` rows below the text before it
        int gap;
        int start = 0; // its first row, unscrolled
        std::vector<std::string> rows;
    };
    struct Line {
        int row; // unscrolled
        int col;
        std::string text;
        unsigned long attributes;
    };
    // Texts kept for a resize: the latest ones, far more rows than any
    // terminal shows; older ones are forgotten in batches.
    static constexpr size_t kKeptTexts = 1000;
    // Wraps the text at the content window's width, below `end` when it
    // follows the text before it.
    void Wrap(Written& written, int width, int end) const;
    // Its rows as lines of the content window, `width` columns wide.
    std::vector<Line> LinesOf(const Written& written, int width) const;
    // Kept in row order; lines of one row in the order written.
    void AddLines(const std::vector<Line>& lines);
    // Every kept text wrapped again at the content window's width.
    void WrapAll();
    void ForgetOldTexts();
    // Scrolled so that the lowest row is visible.
    int Shift() const;
    void DrawLine(const Line& line);
    // The lines of rows `from` to `to` (excluded), unscrolled.
    void DrawRows(int from, int to);
    int Record(Written written);
    void ForgetTexts();

    // A terminal too small for the frame: one window over the whole screen
    // saying so, until it is made large enough again. Keys meanwhile are
    // not the step's.
    void Cover();
    void Uncover();
    // Follows a change of the terminal's size noticed by curses while no
    // key is read (a step working under its pop-up).
    void FollowResize();

    std::deque<Written> written_;
    std::vector<Line> lines_; // in row order, each row's texts in the order written
    int end_ = 0;             // the row below the last text, unscrolled
    int lowest_ = -1;         // the lowest row of any text, unscrolled
    int shift_ = 0;
    // The terminal size the frame was laid out for.
    int laidColumns_ = 0;
    int laidLines_ = 0;
    bool popupShown_ = false;
    Window* cover_ = nullptr;
    std::vector<StepMenu*> menus_;
};

} // namespace Qrv::Tavrolix::InstallerWizard
