#include "InstallerWizard/Wizard.h"

#include <curses.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

namespace Qrv::Tavrolix::InstallerWizard {

void finish(int)
{
    endwin();
}

Wizard::Wizard()
{
    std::signal(SIGINT, finish);
    initscr();
    start_color();
    raw();
    noecho();
    keypad(stdscr, TRUE);
}

Wizard::~Wizard()
{
    endwin();
}

WizardStep::WizardStep() : WizardStep("", "") {}

WizardStep::WizardStep(const char* title, const char* bottomText)
    : title_(title ? title : ""), bottomText_(bottomText ? bottomText : ""), width_(COLS - 4), height_(LINES - 2)
{
}

WizardStep::~WizardStep()
{
    if (popup_ != nullptr) {
        delwin(popup_);
    }
    if (frame_ != nullptr) {
        WizardStep::DestroyWindow();
    }
}

const char* WizardStep::GetTitle() const
{
    return title_.c_str();
}

const char* WizardStep::GetBottomText() const
{
    return bottomText_.c_str();
}

void WizardStep::SetTitle(const char* title)
{
    title_ = title ? title : "";
    if (titleWin_ != nullptr) {
        wclear(titleWin_);
        DrawTitle();
        wrefresh(titleWin_);
    }
}

void WizardStep::SetBottomText(const char* text)
{
    bottomText_ = text ? text : "";
    if (bottom_ != nullptr) {
        wclear(bottom_);
        DrawBottom();
        wrefresh(bottom_);
    }
}

namespace {
std::string& Marker()
{
    static std::string marker;
    return marker;
}
} // namespace

void WizardStep::SetTitleMarker(std::string marker)
{
    Marker() = std::move(marker);
}

const std::string& WizardStep::TitleMarker()
{
    return Marker();
}

void WizardStep::DrawTitle()
{
    const std::string text = Marker().empty() ? title_ : title_ + "   " + Marker();
    PrintInMiddle(titleWin_, 0, 0, width_, text.c_str(), COLOR_PAIR(1));
}

void WizardStep::DrawBottom()
{
    mvwhline(bottom_, 0, 0, 0, width_);
    wattron(bottom_, COLOR_PAIR(2));
    mvwprintw(bottom_, 1, 0, "%s", GetBottomText());
    wattroff(bottom_, COLOR_PAIR(2));
}

void WizardStep::CreateWindow()
{
    curs_set(0);
    init_pair(1, COLOR_BLACK, COLOR_WHITE);
    init_pair(2, COLOR_WHITE, COLOR_BLACK);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    init_pair(4, COLOR_YELLOW, COLOR_BLACK);
    init_pair(5, COLOR_CYAN, COLOR_BLACK);
    init_pair(6, COLOR_RED, COLOR_BLACK);

    frame_ = newwin(height_, width_, (LINES - height_) / 2, (COLS - width_) / 2);
    if (frame_ == nullptr) {
        return;
    }
    titleWin_ = derwin(frame_, 1, width_, 0, 0);
    if (titleWin_ != nullptr) {
        wbkgdset(titleWin_, COLOR_PAIR(1));
        wclear(titleWin_);
        DrawTitle();
    }
    content_ = derwin(frame_, height_ - 3, width_, 1, 0);
    if (content_ != nullptr) {
        keypad(content_, TRUE);
        touchwin(content_);
    }
    bottom_ = derwin(frame_, 2, width_, height_ - 2, 0);
    if (bottom_ != nullptr) {
        DrawBottom();
    }
    wrefresh(frame_);
    if (titleWin_ != nullptr) {
        wrefresh(titleWin_);
    }
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    if (bottom_ != nullptr) {
        wrefresh(bottom_);
    }
}

void WizardStep::DestroyWindow()
{
    for (Window** w : {&titleWin_, &content_, &bottom_, &frame_}) {
        if (*w != nullptr) {
            wclear(*w);
            wrefresh(*w);
            delwin(*w);
            *w = nullptr;
        }
    }
}

void WizardStep::PrintInMiddle(Window* win, int row, int col, int width, const char* text, unsigned long attributes)
{
    if (win == nullptr) {
        win = stdscr;
    }
    if (text == nullptr) {
        text = "";
    }
    int y = row;
    if (row == 0) {
        int x = 0;
        getyx(win, y, x);
        (void)x;
    }
    if (width == 0) {
        width = 80;
    }
    const int len = static_cast<int>(std::strlen(text));
    const int x = col + (width - len) / 2;
    if (wmove(win, y, x) != ERR) {
        wattron(win, static_cast<attr_t>(attributes));
        waddstr(win, text);
        wattroff(win, static_cast<attr_t>(attributes));
    }
    refresh();
}

std::vector<std::string> WizardStep::WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    width = std::max(width, 1);
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(' ', i);
        if (start == std::string::npos) {
            break;
        }
        size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string word = text.substr(start, end - start);
        i = end;
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, static_cast<size_t>(width)));
            word.erase(0, static_cast<size_t>(width));
        }
        if (word.empty()) {
            continue;
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

int WizardStep::WriteWrapped(int row, int col, const std::string& text)
{
    if (content_ == nullptr) {
        return row;
    }
    for (const std::string& line : WrapText(text, getmaxx(content_) - 2 * col)) {
        mvwaddstr(content_, row++, col, line.c_str());
    }
    return row;
}

void WizardStep::ShowProgressPopup(const char* text, int dots)
{
    if (popup_ != nullptr) {
        delwin(popup_);
        popup_ = nullptr;
    }
    popupText_ = text ? text : "";
    popupDots_ = dots < 0 ? 0 : dots;
    popupPosition_ = 0;
    const int len = static_cast<int>(popupText_.size());
    popup_ = newwin(3, len + popupDots_ + 4, height_ / 2, (width_ - len - popupDots_) / 2);
    if (popup_ == nullptr) {
        return;
    }
    box(popup_, 0, 0);
    mvwaddstr(popup_, 1, 2, popupText_.c_str());
    wrefresh(popup_);
}

void WizardStep::UpdateProgressPopup()
{
    if (popup_ == nullptr || popupDots_ <= 0) {
        return;
    }
    const int start = static_cast<int>(popupText_.size()) + 2;
    if (popupPosition_ == 0) {
        mvwhline(popup_, 1, start, ' ', popupDots_);
    }
    mvwaddch(popup_, 1, start + popupPosition_, '.');
    if (content_ != nullptr) {
        wrefresh(content_);
    }
    touchwin(popup_);
    wrefresh(popup_);
    popupPosition_ = (popupPosition_ + 1) % popupDots_;
}

void WizardStep::HideProgressPopup()
{
    if (popup_ != nullptr) {
        delwin(popup_);
        popup_ = nullptr;
    }
    if (content_ != nullptr) {
        touchwin(content_);
        wrefresh(content_);
    }
}

int WizardStep::ReadKey()
{
    Window* win = content_ != nullptr ? content_ : stdscr;
    for (int failed = 0; failed < 100; ++failed) {
        const int key = wgetch(win);
        if (key != ERR) {
            return key;
        }
    }
    return ERR;
}

bool WizardStep::WaitForKey(int wanted)
{
    for (;;) {
        const int key = ReadKey();
        if (key == ERR) {
            return false;
        }
        if (key == wanted) {
            return true;
        }
    }
}

int WizardStep::WaitForYesNo()
{
    // The bottom line offers the keys this question takes, never an
    // <ENTER> left there by an earlier screen.
    SetBottomText("<Y> yes, <N> no");
    for (;;) {
        const int key = ReadKey();
        if (key == ERR) {
            return 0;
        }
        const int upper = key & ~0x20;
        if (upper == 'Y' || upper == 'N') {
            SetBottomText("");
            return upper;
        }
    }
}

} // namespace Qrv::Tavrolix::InstallerWizard
