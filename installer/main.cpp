// setupwizard: installs and maintains the server software from the console.
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/TerminalCheck.h"
#include "ZoltLinuxTools/RecordingSystemRunner.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" const char* __asan_default_options()
{
    // libparted's start-up code reads past a string end (strchr on a line
    // buffer); that one check is left off in sanitizer builds.
    return "intercept_strchr=0";
}

int main(int argc, char** argv)
{
    ::umask(003);
    // Simulated run: commands, mounts and the restart only go to a journal.
    if (const char* journal = std::getenv("QRV_INSTALLER_DRY_RUN"); journal != nullptr && *journal != '\0') {
        Qrv::ZoltLinuxTools::InstallRunner(std::make_shared<Qrv::ZoltLinuxTools::RecordingSystemRunner>(journal));
        Qrv::Tavrolix::InstallerWizard::WizardStep::SetTitleMarker("[dry run]");
    }
    const auto options = Qrv::Tavrolix::InstallerWizard::InstallWizard::ParseOptions(argc, argv);
    if (options.help) {
        std::fputs(Qrv::Tavrolix::InstallerWizard::Usage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "setupwizard: %s\n%s", options.error.c_str(), Qrv::Tavrolix::InstallerWizard::Usage());
        return 2;
    }
    // Without a terminal nothing could be shown or answered.
    if (const std::string problem = Qrv::Tavrolix::InstallerWizard::TerminalProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    int result = 0;
    std::string closing;
    {
        Qrv::Tavrolix::InstallerWizard::InstallWizard wizard;
        wizard.ApplyOptions(options);
        result = wizard.Start();
        closing = wizard.ClosingMessage();
    }
    if (!closing.empty()) {
        std::fprintf(stderr, "%s\n", closing.c_str());
    }
    return result;
}
