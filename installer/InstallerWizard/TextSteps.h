// A scrolling text file viewer, an external command on the plain terminal,
// and the menu of hardware maintenance tools read from their tool file.
#pragma once

#include "InstallerWizard/StepMenu.h"
#include "InstallerWizard/Wizard.h"

#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

class TextStep : public WizardStep {
public:
    TextStep(const char* title, const char* path);
    bool Run() override;
    const std::string& GetPath() const { return path_; }

protected:
    void OnRelayout() override;

private:
    void PrintLine(int row, const std::string& line);
    // The page from topLine_, and the bottom line that fits it.
    void DrawPage();
    int Page() const;

    int topLine_ = 0;
    std::string path_;
    bool missing_ = false;
    std::vector<std::string> lines_;
};

class ExternalCommandStep : public WizardStep {
public:
    ExternalCommandStep(const char* title, const char* command, const char* workingDirectory, bool flag);
    bool Run() override;
    bool CommandIsAFile() const;

private:
    std::string command_;
    std::string workingDirectory_;
    bool flag_;
};

// Runs a shell command text on the plain terminal in the working directory,
// curses mode left around it; with `asRoot` as user 0.
void RunOnTerminal(const std::string& command, const std::string& workingDirectory, bool asRoot);

class HWMaintenanceStep : public WizardStep {
public:
    struct HWMaintenanceTool {
        bool runAsRoot = false;
        std::string menu;
        std::string label;
        std::string description;
        std::string workingDirectory;
        std::string executable;
        std::string parameters;
    };

    HWMaintenanceStep();
    bool Run() override;
    void CreateWindow() override;
    void DestroyWindow() override;
    void DisplayHelpMessage(int index);
    bool ReadMenuSelection();
    void Execute();

protected:
    void OnRelayout() override;

public:

    bool ReadHWMaintenanceToolsFromFile();
    // Reads a tool list from a JSON text; false (and no tools) on failure.
    bool ReadHWMaintenanceTools(std::istream& in);
    const std::vector<HWMaintenanceTool>& GetTools() const { return tools_; }
    // The working directory and the shell command text of a tool.
    static std::string ToolDirectory(const HWMaintenanceTool& tool);
    static std::string ToolCommand(const HWMaintenanceTool& tool);

    // Rows of the tool menu in a content window of `height` rows: the
    // heading, the menu (`visible` rows of it) and the description line
    // below it, none over another.
    struct MenuLayout {
        int heading;
        int menu;
        int visible;
        int help;
    };
    static MenuLayout LayoutMenu(int height, int tools);

private:
    MenuLayout layout_ {};
    std::vector<HWMaintenanceTool> tools_;
    StepMenu menu_;
    int selected_ = -1;
};

} // namespace Qrv::Tavrolix::InstallerWizard
