// The text user interface of the installer: curses mode for the life of
// the program, and the frame every step draws.
#pragma once

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

struct _win_st;

namespace Qrv::Tavrolix::InstallerWizard {

using Window = ::_win_st;

// SIGINT handler: leaves curses mode and returns.
void finish(int);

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
    int WriteWrapped(int row, int col, const std::string& text);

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

    // Reads one key from the content window (the standard screen without
    // one); ERR once reads keep failing (the terminal is gone).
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
};

} // namespace Qrv::Tavrolix::InstallerWizard
