#include "InstallerWizard/Wizard.h"

#include "InstallerWizard/StepMenu.h"

#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <clocale>
#include <cstddef>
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
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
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

// Set by the watching thread (or the handler), read by the main thread: the
// first stop signal that came, 0 while none did.
std::atomic<int> gStopSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
pthread_t gMainThread;

// The signals that stop the installer in order: an interrupt, a kill, the
// terminal hanging up.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void NoteStop(int signal)
{
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
}

// SIGUSR1 only ends a key read of the main thread that waits for the operator.
void Wake(int) {}

// The stop signals are blocked in every thread and taken here, at once, by a
// thread that does nothing else; they then wait, pending, for no one to set
// them to ignored (setting that discards one even while blocked: hence our
// own system() above, which leaves the signal actions alone for libparted's
// helper commands).
void* WatchStops(void*)
{
    const sigset_t set = StopSignalSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) == 0 && sigismember(&set, signal) == 1) {
            NoteStop(signal);
            pthread_kill(gMainThread, SIGUSR1);
        }
    }
    return nullptr;
}

void WatchStopsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gMainThread = pthread_self();
        struct sigaction wake {};
        wake.sa_handler = Wake;
        sigemptyset(&wake.sa_mask);
        wake.sa_flags = 0; // not restarted: the read ends
        ::sigaction(SIGUSR1, &wake, nullptr);
        // Where a stop signal still reaches a thread (one made before this),
        // it is noted all the same. Set before curses starts, which would
        // otherwise take SIGTERM as its own and end the program at once.
        struct sigaction note {};
        note.sa_handler = finish;
        sigemptyset(&note.sa_mask);
        note.sa_flags = 0;
        for (const int signal : kStopSignals) {
            ::sigaction(signal, &note, nullptr);
        }
        const sigset_t set = StopSignalSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        pthread_t watcher;
        if (pthread_create(&watcher, nullptr, WatchStops, nullptr) == 0) {
            pthread_detach(watcher);
        }
    });
}

} // namespace

void finish(int signal)
{
    NoteStop(signal);
}

bool Interrupted()
{
    return gStopSignal != 0;
}

int StopSignal()
{
    return gStopSignal;
}

std::string StopSignalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

void UseTheTerminalsCharacters()
{
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set == nullptr || std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

Wizard::Wizard()
{
    WatchStopsOnce();
    UseTheTerminalsCharacters();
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
    if (cover_ != nullptr) {
        delwin(cover_);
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
    ForgetTexts();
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
    const bool fits = TooSmallNotice(COLS, LINES).empty();
    if (fits) {
        Uncover();
    }
    laidColumns_ = COLS;
    laidLines_ = LINES;
    width_ = COLS - 4;
    height_ = LINES - 2;
    frame_ = newwin(height_, width_, (LINES - height_) / 2, (COLS - width_) / 2);
    if (frame_ == nullptr) {
        if (!fits) {
            Cover();
        }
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
    if (!fits) {
        Cover();
    }
}

void WizardStep::DestroyWindow()
{
    Uncover();
    DestroyFrame();
    ForgetTexts();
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
    if (frame_ == nullptr && cover_ == nullptr) {
        return;
    }
    // A terminal below 80 x 24 cannot hold the frame: it is covered by a
    // notice until a resize makes room again, which draws the step whole.
    if (!TooSmallNotice(COLS, LINES).empty()) {
        Cover();
        return;
    }
    BeforeRelayout();
    for (StepMenu* menu : menus_) {
        menu->Unpost();
    }
    if (popup_ != nullptr) {
        delwin(popup_);
        popup_ = nullptr;
    }
    DestroyFrame();
    clearok(curscr, TRUE);
    CreateFrame();
    if (content_ == nullptr) {
        return;
    }
    WrapAll();
    DrawRows(shift_, shift_ + getmaxy(content_));
    for (StepMenu* menu : menus_) {
        menu->Repost(*this);
    }
    OnRelayout();
    wrefresh(content_);
    if (popupShown_) {
        ShowProgressPopup(popupText_.c_str(), popupDots_);
    }
}

std::string WizardStep::TooSmallNotice(int columns, int lines)
{
    constexpr int kColumns = 80;
    constexpr int kLines = 24;
    if (columns >= kColumns && lines >= kLines) {
        return {};
    }
    return "setupwizard needs a terminal of at least " + std::to_string(kColumns) + " x " + std::to_string(kLines) +
           " characters; this one is " + std::to_string(columns) + " x " + std::to_string(lines) + ".";
}

bool WizardStep::CoverIfTooSmall()
{
    if (!TooSmallNotice(COLS, LINES).empty()) {
        Cover();
        return true;
    }
    Uncover();
    return false;
}

Window* WizardStep::InputWindow() const
{
    if (cover_ != nullptr) {
        return cover_;
    }
    return content_ != nullptr ? content_ : stdscr;
}

void WizardStep::Cover()
{
    if (cover_ != nullptr) {
        delwin(cover_);
    }
    laidColumns_ = COLS;
    laidLines_ = LINES;
    cover_ = newwin(LINES, COLS, 0, 0);
    if (cover_ == nullptr) {
        return;
    }
    keypad(cover_, TRUE);
    // Cleared whole on the terminal too, at its next refresh.
    wclear(cover_);
    const std::vector<std::string> rows = WrapText(TooSmallNotice(COLS, LINES), std::max(1, COLS));
    for (size_t i = 0; i < rows.size(); ++i) {
        mvwaddstr(cover_, static_cast<int>(i), 0, rows[i].c_str());
    }
    wrefresh(cover_);
}

void WizardStep::Uncover()
{
    if (cover_ == nullptr) {
        return;
    }
    // What was typed while the step could not be seen is not the step's,
    // read under the notice or not.
    DropTypedKeys();
    // Nothing of the notice stays where the step does not draw.
    werase(cover_);
    wnoutrefresh(cover_);
    delwin(cover_);
    cover_ = nullptr;
    clearok(curscr, TRUE);
}

void WizardStep::FollowResize()
{
    if (frame_ == nullptr && cover_ == nullptr) {
        return;
    }
    // Curses takes a pending change of size when it updates the terminal.
    doupdate();
    if (COLS != laidColumns_ || LINES != laidLines_) {
        Relayout();
    } else if (cover_ != nullptr) {
        // Kept over whatever the step drew meanwhile.
        touchwin(cover_);
        wrefresh(cover_);
    }
}

void WizardStep::Wrap(Written& written, int width, int end) const
{
    written.start = written.belowPrevious ? end + written.gap : written.row;
    const int available = written.col < 0 ? width - 2 : width - 2 * written.col;
    written.rows = WrapText(written.text, std::max(1, available));
}

std::vector<WizardStep::Line> WizardStep::LinesOf(const Written& written, int width) const
{
    std::vector<Line> lines;
    lines.reserve(written.rows.size());
    for (size_t i = 0; i < written.rows.size(); ++i) {
        const std::string& text = written.rows[i];
        const int col = written.col < 0 ? std::max(0, (width - static_cast<int>(text.size())) / 2) : written.col;
        lines.push_back({written.start + static_cast<int>(i), col, text, written.attributes});
    }
    return lines;
}

void WizardStep::AddLines(const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        if (lines_.empty() || lines_.back().row <= line.row) {
            lines_.push_back(line);
        } else {
            // Above texts written before: after the ones of its row.
            const auto at = std::upper_bound(lines_.begin(), lines_.end(), line.row,
                                             [](int row, const Line& other) { return row < other.row; });
            lines_.insert(at, line);
        }
        lowest_ = std::max(lowest_, line.row);
    }
}

void WizardStep::WrapAll()
{
    lines_.clear();
    end_ = 0;
    lowest_ = -1;
    if (content_ == nullptr) {
        shift_ = 0;
        return;
    }
    const int width = getmaxx(content_);
    for (Written& written : written_) {
        Wrap(written, width, end_);
        AddLines(LinesOf(written, width));
        end_ = written.start + static_cast<int>(written.rows.size());
    }
    shift_ = Shift();
}

void WizardStep::ForgetOldTexts()
{
    if (written_.size() <= 2 * kKeptTexts || content_ == nullptr) {
        return;
    }
    // Long scrolled out of sight; the rows of the others stay where they are.
    written_.erase(written_.begin(), written_.end() - static_cast<std::ptrdiff_t>(kKeptTexts));
    const int lowest = lowest_;
    lines_.clear();
    const int width = getmaxx(content_);
    for (const Written& written : written_) {
        AddLines(LinesOf(written, width));
    }
    lowest_ = lowest;
}

void WizardStep::ForgetTexts()
{
    written_.clear();
    lines_.clear();
    end_ = 0;
    lowest_ = -1;
    shift_ = 0;
}

int WizardStep::Shift() const
{
    // The last text stays visible: earlier ones scroll out at the top.
    return content_ != nullptr ? std::max(0, lowest_ - (getmaxy(content_) - 1)) : 0;
}

void WizardStep::DrawLine(const Line& line)
{
    const int row = line.row - shift_;
    if (row < 0) {
        return;
    }
    const int width = getmaxx(content_);
    wattron(content_, static_cast<attr_t>(line.attributes));
    mvwaddnstr(content_, row, line.col, line.text.c_str(), std::max(0, width - line.col));
    wattroff(content_, static_cast<attr_t>(line.attributes));
}

void WizardStep::DrawRows(int from, int to)
{
    if (content_ == nullptr) {
        return;
    }
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), from,
                                        [](const Line& line, int row) { return line.row < row; });
    for (auto line = first; line != lines_.end() && line->row < to; ++line) {
        DrawLine(*line);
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
        written.belowPrevious = written.row >= end_;
        written.gap = written.row - end_;
    }
    // Wrapped once, here; again only when the width changes.
    const int width = getmaxx(content_);
    Wrap(written, width, end_);
    const std::vector<Line> lines = LinesOf(written, width);
    AddLines(lines);
    end_ = written.start + static_cast<int>(written.rows.size());
    written_.push_back(std::move(written));
    ForgetOldTexts();
    const int shift = Shift();
    if (cover_ != nullptr) {
        // Kept, and drawn when the terminal is large enough again.
        shift_ = shift;
    } else if (shift != shift_) {
        const int by = shift - shift_;
        const int height = getmaxy(content_);
        shift_ = shift;
        if (by > 0 && by < height) {
            // The texts scrolled up: the window's rows move with them and
            // only the rows that came in at the bottom are drawn.
            const bool scrolling = is_scrollok(content_);
            scrollok(content_, TRUE);
            wscrl(content_, by);
            scrollok(content_, scrolling);
            DrawRows(shift_ + height - by, shift_ + height);
        } else {
            werase(content_);
            DrawRows(shift_, shift_ + height);
        }
        for (const Line& line : lines) {
            DrawLine(line);
        }
    } else {
        for (const Line& line : lines) {
            DrawLine(line);
        }
    }
    return end_ - shift_;
}

int WizardStep::WriteWrapped(int row, int col, const std::string& text, unsigned long attributes)
{
    return Record({row, std::max(0, col), text, attributes, false, 0, 0, {}});
}

int WizardStep::WriteCentred(int row, const std::string& text, unsigned long attributes)
{
    return Record({row, -1, text, attributes, false, 0, 0, {}});
}

int WizardStep::Say(const std::string& text, int gap, unsigned long attributes)
{
    return Record({0, 3, text, attributes, true, std::max(0, gap), 0, {}});
}

void WizardStep::ClearContent()
{
    ForgetTexts();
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
    popupShown_ = true;
    if (cover_ != nullptr) {
        // Shown when the terminal is large enough again.
        return;
    }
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
    // No key is read while the work goes on: a resize is followed here.
    FollowResize();
    if (cover_ != nullptr || popup_ == nullptr || popupDots_ <= 0) {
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
    popupShown_ = false;
    if (popup_ != nullptr) {
        delwin(popup_);
        popup_ = nullptr;
    }
    if (content_ != nullptr && cover_ == nullptr) {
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
        if (cover_ != nullptr) {
            // Over whatever the step drew since.
            touchwin(cover_);
        }
        const int key = wgetch(InputWindow());
        if (key == KEY_RESIZE) {
            Relayout();
            continue;
        }
        if (key == ERR) {
            ++failed;
            continue;
        }
        if (cover_ != nullptr) {
            // The step cannot be seen: its keys wait for a larger terminal.
            continue;
        }
        return key;
    }
    return ERR;
}

void WizardStep::DropTypedKeys()
{
    flushinp();
}

bool WizardStep::WaitForKey(int wanted)
{
    DropTypedKeys();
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
    DropTypedKeys();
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
