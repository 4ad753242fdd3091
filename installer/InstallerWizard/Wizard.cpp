#include "InstallerWizard/Wizard.h"

#include "InstallerWizard/StepMenu.h"

#include <curses.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

extern char** environ;

// libparted runs "udevadm settle" through system(). The C library's system()
// sets SIGINT to ignored in the whole process while the command runs, and
// setting a signal to ignored discards one still pending: an interrupt sent
// during a format was lost when the watching thread had not taken it yet (a
// loaded machine). This system() runs the command as the C library's does,
// through the shell, and waits for it, but leaves the installer's signal
// actions alone; the command starts with the default actions and nothing
// blocked.
extern "C" int system(const char* command)
{
    if (command == nullptr) {
        return 1; // a shell is there
    }
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    const int started = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        errno = started;
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

namespace Qrv::Tavrolix::InstallerWizard {

namespace {

// Set by the watching thread (or the handler), read by the main thread.
std::atomic<bool> gInterrupted {false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
pthread_t gMainThread;

// SIGUSR1 only ends a key read of the main thread that waits for the operator.
void Wake(int) {}

// SIGINT is blocked in every thread and taken here, at once, by a thread that
// does nothing else; it then waits, pending, for no one to set it to ignored
// (setting that discards it even while blocked: hence our own system() above,
// which leaves the signal actions alone for libparted's helper commands).
void* WatchInterrupt(void*)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) == 0 && signal == SIGINT) {
            gInterrupted = true;
            pthread_kill(gMainThread, SIGUSR1);
        }
    }
    return nullptr;
}

void WatchInterruptOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gMainThread = pthread_self();
        struct sigaction wake {};
        wake.sa_handler = Wake;
        sigemptyset(&wake.sa_mask);
        wake.sa_flags = 0; // not restarted: the read ends
        ::sigaction(SIGUSR1, &wake, nullptr);
        // Where SIGINT still reaches a thread (one made before this), it
        // is noted all the same.
        struct sigaction note {};
        note.sa_handler = finish;
        sigemptyset(&note.sa_mask);
        note.sa_flags = 0;
        ::sigaction(SIGINT, &note, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        pthread_t watcher;
        if (pthread_create(&watcher, nullptr, WatchInterrupt, nullptr) == 0) {
            pthread_detach(watcher);
        }
    });
}

} // namespace

void finish(int)
{
    gInterrupted = true;
}

bool Interrupted()
{
    return gInterrupted;
}

Wizard::Wizard()
{
    WatchInterruptOnce();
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
        DestroyFrame();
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
    written_.clear();
    drawnLines_ = 0;
    shift_ = 0;
    CreateFrame();
}

void WizardStep::CreateFrame()
{
    curs_set(0);
    init_pair(1, COLOR_BLACK, COLOR_WHITE);
    init_pair(2, COLOR_WHITE, COLOR_BLACK);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    init_pair(4, COLOR_YELLOW, COLOR_BLACK);
    init_pair(5, COLOR_CYAN, COLOR_BLACK);
    init_pair(6, COLOR_RED, COLOR_BLACK);

    // The size of the terminal as it is now: it may have changed since the
    // step was made.
    width_ = COLS - 4;
    height_ = LINES - 2;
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
    DestroyFrame();
    written_.clear();
    drawnLines_ = 0;
    shift_ = 0;
}

void WizardStep::DestroyFrame()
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

void WizardStep::AttachMenu(StepMenu* menu)
{
    if (std::find(menus_.begin(), menus_.end(), menu) == menus_.end()) {
        menus_.push_back(menu);
    }
}

void WizardStep::DetachMenu(StepMenu* menu)
{
    menus_.erase(std::remove(menus_.begin(), menus_.end(), menu), menus_.end());
}

void WizardStep::Relayout()
{
    // A terminal below 80 x 24 cannot hold the frame: the resize that
    // makes room again draws it.
    if (frame_ == nullptr || COLS < 80 || LINES < 24) {
        return;
    }
    BeforeRelayout();
    for (StepMenu* menu : menus_) {
        menu->Unpost();
    }
    const bool popup = popup_ != nullptr;
    if (popup) {
        delwin(popup_);
        popup_ = nullptr;
    }
    DestroyFrame();
    clearok(curscr, TRUE);
    CreateFrame();
    if (content_ == nullptr) {
        return;
    }
    const std::vector<Line> lines = LayOut(&shift_);
    DrawLines(lines, 0);
    drawnLines_ = lines.size();
    for (StepMenu* menu : menus_) {
        menu->Repost(*this);
    }
    OnRelayout();
    wrefresh(content_);
    if (popup) {
        ShowProgressPopup(popupText_.c_str(), popupDots_);
    }
}

std::vector<WizardStep::Line> WizardStep::LayOut(int* scrolled, int* end) const
{
    std::vector<Line> lines;
    int last = 0;
    if (content_ != nullptr) {
        const int width = getmaxx(content_);
        for (const Written& w : written_) {
            const int start = w.belowPrevious ? last + w.gap : w.row;
            const int available = w.col < 0 ? width - 2 : width - 2 * w.col;
            const std::vector<std::string> wrapped = WrapText(w.text, std::max(1, available));
            for (size_t i = 0; i < wrapped.size(); ++i) {
                const int col = w.col < 0 ? std::max(0, (width - static_cast<int>(wrapped[i].size())) / 2) : w.col;
                lines.push_back({start + static_cast<int>(i), col, wrapped[i], w.attributes});
            }
            last = start + static_cast<int>(wrapped.size());
        }
    }
    // The last text stays visible: earlier ones scroll out at the top.
    int lowest = -1;
    for (const Line& line : lines) {
        lowest = std::max(lowest, line.row);
    }
    const int shift = content_ != nullptr ? std::max(0, lowest - (getmaxy(content_) - 1)) : 0;
    std::vector<Line> shown;
    for (Line line : lines) {
        line.row -= shift;
        if (line.row >= 0) {
            shown.push_back(std::move(line));
        }
    }
    if (scrolled != nullptr) {
        *scrolled = shift;
    }
    if (end != nullptr) {
        *end = last;
    }
    return shown;
}

void WizardStep::DrawLines(const std::vector<Line>& lines, size_t from)
{
    if (content_ == nullptr) {
        return;
    }
    const int width = getmaxx(content_);
    for (size_t i = from; i < lines.size(); ++i) {
        const Line& line = lines[i];
        wattron(content_, static_cast<attr_t>(line.attributes));
        mvwaddnstr(content_, line.row, line.col, line.text.c_str(), std::max(0, width - line.col));
        wattroff(content_, static_cast<attr_t>(line.attributes));
    }
}

int WizardStep::Record(Written written)
{
    if (content_ == nullptr) {
        return written.row;
    }
    if (!written.belowPrevious) {
        // Written at or below the end of the texts so far: it moves with
        // them when a resize wraps them anew.
        int end = 0;
        LayOut(nullptr, &end);
        written.belowPrevious = written.row >= end;
        written.gap = written.row - end;
    }
    written_.push_back(std::move(written));
    int shift = 0;
    int end = 0;
    const std::vector<Line> lines = LayOut(&shift, &end);
    if (shift != shift_) {
        // The texts scrolled: drawn again whole.
        shift_ = shift;
        wclear(content_);
        DrawLines(lines, 0);
    } else {
        DrawLines(lines, std::min(drawnLines_, lines.size()));
    }
    drawnLines_ = lines.size();
    return end - shift;
}

int WizardStep::WriteWrapped(int row, int col, const std::string& text, unsigned long attributes)
{
    return Record({row, std::max(0, col), text, attributes, false, 0});
}

int WizardStep::WriteCentred(int row, const std::string& text, unsigned long attributes)
{
    return Record({row, -1, text, attributes, false, 0});
}

int WizardStep::Say(const std::string& text, int gap, unsigned long attributes)
{
    return Record({0, 3, text, attributes, true, std::max(0, gap)});
}

void WizardStep::ClearContent()
{
    written_.clear();
    drawnLines_ = 0;
    shift_ = 0;
    if (content_ != nullptr) {
        wclear(content_);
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
    for (int failed = 0; failed < 100;) {
        if (Interrupted()) {
            return ERR;
        }
        const int key = wgetch(content_ != nullptr ? content_ : stdscr);
        if (key == KEY_RESIZE) {
            Relayout();
            continue;
        }
        if (key != ERR) {
            return key;
        }
        ++failed;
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
