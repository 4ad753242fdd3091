/*
 * Shows a text file page by page, and runs outside programs on the plain terminal, either one
 * fixed command or a tool picked from a menu. Both kinds of command go through RunOnTerminal,
 * which leaves curses mode, changes directory, runs the command and then restores both. The tool
 * menu is filled from a JSON file when its step is constructed; Run then alternates between
 * reading a selection and executing it. Windows exist between CreateWindow and DestroyWindow, and
 * a resize in between rebuilds them and calls OnRelayout, so drawing relies on stored state such
 * as topLine_ and layout_.
 */
#include "InstallerWizard/TextSteps.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerWizard/InstallWizard.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <curses.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace Qrv::Tavrolix::InstallerWizard {

using InstallerLib::Bios;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::RootedPath;
using Qrv::ZoltLinuxTools::RootScope;
using Qrv::ZoltLinuxTools::ShellQuote;
using Qrv::ZoltLinuxTools::SystemTools;

// ---- text viewer --------------------------------------------------------------

TextStep::TextStep(const char* title, const char* path) : WizardStep(title, ""), path_(path ? path : "") {}

// Cuts the line, counted in bytes, one short of the window width: 76 columns take 75 bytes. The
// free last column keeps the cursor from wrapping to the next row.
void TextStep::PrintLine(int row, const std::string& line)
{
    const size_t width = getmaxx(content_) > 1 ? static_cast<size_t>(getmaxx(content_) - 1) : 0;
    // Plain text: a '%' is a character like any other.
    mvwaddnstr(content_, row, 0, line.c_str(), static_cast<int>(std::min(line.size(), width)));
}

void TextStep::DrawPage()
{
    if (content_ == nullptr) {
        return;
    }
    wclear(content_);
    if (missing_) {
        // A blank page would look like an empty text.
        PrintLine(1, "   The file " + path_ + " is missing.");
        SetBottomText("<ESC> return to main menu");
        wrefresh(content_);
        return;
    }
    const int page = Page();
    // A resize can leave topLine_ too far down for the new page. With 50 lines and a page of 19 it
    // is held to at most 31; a text shorter than the page gives a negative limit, which becomes 0.
    topLine_ = std::max(0, std::min(topLine_, static_cast<int>(lines_.size()) - page));
    for (int row = 0; row < page && topLine_ + row < static_cast<int>(lines_.size()); ++row) {
        PrintLine(row, lines_[static_cast<size_t>(topLine_ + row)]);
    }
    const bool more = static_cast<int>(lines_.size()) > page;
    SetBottomText(more ? "<ESC> return to main menu, <UP> and <DOWN> to scroll text" : "<ESC> return to main menu");
    wrefresh(content_);
}

int TextStep::Page() const
{
    return content_ != nullptr ? getmaxy(content_) : 0;
}

void TextStep::OnRelayout()
{
    DrawPage();
}

// Reads the file anew on each run and returns true however the viewing ended, a missing file or
// window included.
bool TextStep::Run()
{
    CreateWindow();
    if (content_ == nullptr) {
        DestroyWindow();
        return true;
    }
    topLine_ = 0;
    lines_.clear();
    std::ifstream file(path_);
    missing_ = !file.is_open();
    // Texts of a few pages; a longer one is shown up to the limit.
    constexpr size_t kMaxLines = 100000;
    // The limit is tested before getline, so no line beyond it is read.
    for (std::string line; lines_.size() < kMaxLines && std::getline(file, line);) {
        lines_.push_back(line);
    }
    DrawPage();
    DropTypedKeys();
    for (;;) {
        const int key = ReadKey();
        // ReadKey gives ERR after a stop signal or repeated failed reads, and that must end the
        // loop just as Escape (27) does.
        if (key == ERR || key == 27) {
            break;
        }
        if (missing_) {
            continue;
        }
        // Asked again for each key, since ReadKey handles resizes itself and the height may have
        // changed. With 50 lines and a page of 19, scrolling down stops at topLine_ 31, where the
        // last line is on the bottom row.
        const int page = Page();
        if (key == KEY_DOWN && topLine_ + page < static_cast<int>(lines_.size())) {
            ++topLine_;
            DrawPage();
        } else if (key == KEY_UP && topLine_ > 0) {
            --topLine_;
            DrawPage();
        }
    }
    lines_.clear();
    DestroyWindow();
    return true;
}

// ---- external command ---------------------------------------------------------

void RunOnTerminal(const std::string& command, const std::string& workingDirectory, bool asRoot)
{
    // The tool gets the terminal as the shell left it; the screen is drawn
    // again afterwards.
    def_prog_mode();
    // def_prog_mode has to come before endwin: it saves the curses terminal modes that
    // reset_prog_mode brings back below.
    endwin();
    char saved[4096] = {};
    const bool haveSaved = ::getcwd(saved, sizeof saved) != nullptr;
    if (!haveSaved) {
        InstallWizard::log(1, "Error reading working directory");
    }
    // A failed change is logged and does not stop the command, which then starts in the current
    // directory.
    if (::chdir(workingDirectory.c_str()) != 0) {
        InstallWizard::log(1, ("Error changing working directory to : " + workingDirectory).c_str());
    }
    {
        // The inner block limits the RootScope to the command; it has ended before the old
        // directory is restored.
        std::unique_ptr<RootScope> root;
        if (asRoot) {
            root = std::make_unique<RootScope>();
            if (!root->Ok()) {
                InstallWizard::log(1, "Error changing user to root");
            }
        }
        SystemTools::ExecuteOnTerminal(command.c_str(), asRoot);
    }
    if (!haveSaved || ::chdir(saved) != 0) {
        InstallWizard::log(1, "Error restoring working directory");
    }
    reset_prog_mode();
    refresh();
}

ExternalCommandStep::ExternalCommandStep(const char* title, const char* command, const char* workingDirectory, bool flag)
    : WizardStep(title, ""), command_(command ? command : ""), workingDirectory_(workingDirectory ? workingDirectory : ""),
      flag_(flag)
{
    (void)flag_;
}

bool ExternalCommandStep::CommandIsAFile() const
{
    // The whole command text is taken as the path, parameters included.
    return DiskDiagnostics::IsFile(command_.c_str());
}

bool ExternalCommandStep::Run()
{
    RunOnTerminal(command_, workingDirectory_, false);
    return true;
}

// ---- maintenance tools --------------------------------------------------------

HWMaintenanceStep::HWMaintenanceStep() : WizardStep("Hardware maintenance", "")
{
    // The list is read once, here, and not again in Run. A failure leaves it empty, so the menu
    // has no tools.
    if (!ReadHWMaintenanceToolsFromFile()) {
        tools_.clear();
    }
}

bool HWMaintenanceStep::ReadHWMaintenanceToolsFromFile()
{
    // Joined without a separator, so the folder's path has to end with a slash; ToolDirectory and
    // ToolCommand rely on the same.
    std::ifstream in(RootedPath(InstallWizard::GetExePath()) + "HardwareMaintenance/HWMaintenance.json");
    if (!in.is_open()) {
        tools_.clear();
        return false;
    }
    return ReadHWMaintenanceTools(in);
}

// Replaces the current list. The text must be a JSON array; an empty one succeeds with no tools,
// and elements that are not objects are skipped.
bool HWMaintenanceStep::ReadHWMaintenanceTools(std::istream& in)
{
    tools_.clear();
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isArray()) {
        return false;
    }
    const bool wm4 = Bios::IsWM4();
    const bool qp873 = Bios::IsQp873();
    auto text = [](const Json::Value& v, const char* key) {
        const Json::Value& m = v[key];
        return m.isString() ? m.asString() : std::string();
    };
    for (const auto& element : root) {
        if (!element.isObject()) {
            continue;
        }
        // An entry without a board name suits every board. On a QP873 an entry for "WM4" is
        // skipped; on a board that is neither of the two, no entry is filtered out. Skipped
        // entries are not checked for the required texts below.
        const Json::Value& board = element["board"];
        if (board.isString()) {
            if (wm4 && board.asString() != "WM4") {
                continue;
            }
            if (qp873 && board.asString() != "QP873") {
                continue;
            }
        }
        // One incomplete entry discards the whole list: if the third lacks its label, the two
        // already read go too.
        for (const char* required : {"menu", "label", "executable"}) {
            if (!element[required].isString()) {
                tools_.clear();
                return false;
            }
        }
        HWMaintenanceTool tool;
        // Only a JSON true counts; a missing value, a number or the string "true" means no root.
        tool.runAsRoot = element["runAsRoot"].isBool() && element["runAsRoot"].asBool();
        tool.menu = text(element, "menu");
        tool.label = text(element, "label");
        tool.description = text(element, "description");
        tool.workingDirectory = text(element, "workingDirectory");
        tool.executable = text(element, "executable");
        tool.parameters = text(element, "parameters");
        tools_.push_back(tool);
    }
    return true;
}

// An absolute directory is used as it stands, another is taken below the program's folder, and an
// empty one gives that folder itself.
std::string HWMaintenanceStep::ToolDirectory(const HWMaintenanceTool& tool)
{
    if (!tool.workingDirectory.empty() && tool.workingDirectory.front() == '/') {
        return tool.workingDirectory;
    }
    return RootedPath(InstallWizard::GetExePath()) + tool.workingDirectory;
}

std::string HWMaintenanceStep::ToolCommand(const HWMaintenanceTool& tool)
{
    const std::string exe = !tool.executable.empty() && tool.executable.front() == '/'
                                ? tool.executable
                                : RootedPath(InstallWizard::GetExePath()) + tool.executable;
    // The program path is one word whatever it holds; the parameters are
    // command-line text of the tool file.
    return ShellQuote(exe) + " " + tool.parameters;
}

void HWMaintenanceStep::CreateWindow()
{
    WizardStep::CreateWindow();
    if (content_ == nullptr) {
        return;
    }
    const int n = static_cast<int>(tools_.size());
    std::vector<StepMenu::Entry> entries;
    for (const auto& t : tools_) {
        entries.push_back({t.menu, t.label, true, {}});
    }
    menu_.Post(
        *this, entries,
        [this, n](int height, int width) {
            // Kept in layout_ because DisplayHelpMessage, called after Post, takes the description
            // row from it.
            layout_ = LayoutMenu(height, n);
            StepMenu::Place place {};
            place.rows = layout_.visible;
            place.visible = layout_.visible;
            place.y = layout_.menu;
            // Centres a block of 34 columns but lets entries run on to two columns before the
            // right edge: a width of 76 gives x 21 and 53 columns.
            place.x = std::max(0, (width - 34) / 2);
            place.cols = width - place.x - 2;
            place.headingRow = layout_.heading;
            place.headingCol = 3;
            return place;
        },
        "Select an Hardware Maintenance tool:");
    DisplayHelpMessage(0);
}

void HWMaintenanceStep::OnRelayout()
{
    // The rebuilt window has lost the description. Current may be negative, in which case the
    // first tool's is shown.
    DisplayHelpMessage(std::max(0, menu_.Current()));
}

HWMaintenanceStep::MenuLayout HWMaintenanceStep::LayoutMenu(int height, int tools)
{
    // Heading, a blank row, the menu, a blank row, the description: as many
    // menu rows as fit (the menu scrolls through the rest).
    MenuLayout layout {};
    // Height 19 with 20 tools shows 14 rows: heading 0, menu 2, description 17. With 4 tools the
    // block of 8 rows is centred: heading 5, menu 7, description 12. At least one menu row is
    // kept, even for no tools.
    layout.visible = std::max(1, std::min(tools, height - 5));
    const int block = layout.visible + 4;
    layout.heading = std::max(0, (height - block) / 2);
    layout.menu = layout.heading + 2;
    layout.help = layout.menu + layout.visible + 1;
    return layout;
}

void HWMaintenanceStep::DestroyWindow()
{
    // The menu is released while the window it was posted on still exists.
    menu_.Free();
    WizardStep::DestroyWindow();
}

void HWMaintenanceStep::DisplayHelpMessage(int index)
{
    const int n = static_cast<int>(tools_.size());
    if (content_ == nullptr || index < 0 || index >= n) {
        return;
    }
    // Leaves four columns free on both sides. The minimum of 1 matters because PrintInMiddle takes
    // a width of 0 as 80.
    const int width = std::max(1, getmaxx(content_) - 8);
    wmove(content_, layout_.help, 0);
    wclrtoeol(content_);
    std::string help = tools_[static_cast<size_t>(index)].description;
    // A longer text would make PrintInMiddle start left of its column, so it is cut to the width.
    if (static_cast<int>(help.size()) > width) {
        help.resize(static_cast<size_t>(width));
    }
    PrintInMiddle(content_, layout_.help, 4, width, help.c_str(), COLOR_PAIR(2));
}

bool HWMaintenanceStep::ReadMenuSelection()
{
    // A negative result means that no tool was chosen; it ends the loop in Run.
    selected_ = menu_.ChooseOrNumber(*this, true, static_cast<int>(tools_.size()),
                                     [this](int index) { DisplayHelpMessage(index); });
    return selected_ >= 0;
}

void HWMaintenanceStep::Execute()
{
    if (selected_ < 0 || selected_ >= static_cast<int>(tools_.size())) {
        return;
    }
    const HWMaintenanceTool& tool = tools_[static_cast<size_t>(selected_)];
    RunOnTerminal(ToolCommand(tool), ToolDirectory(tool), tool.runAsRoot);
}

// Returns to the menu after each tool and leaves once a read gives no selection. The result is
// false in every case, unlike the other steps here.
bool HWMaintenanceStep::Run()
{
    CreateWindow();
    SetBottomText("<ESC> return to the main menu, <ENTER> or number to select the settings");
    while (ReadMenuSelection()) {
        Execute();
    }
    DestroyWindow();
    return false;
}

} // namespace Qrv::Tavrolix::InstallerWizard
