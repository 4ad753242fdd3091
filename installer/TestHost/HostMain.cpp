// setupwizard for tests of whole flows on disk image files: the program
// itself, with the image runner (journal in QRV_TEST_JOURNAL) in place of
// the real one. Only the allow-listed image files are ever changed.
// QRV_TEST_COUNTDOWN_MS sets how long one second of the start countdown lasts.
#include "ImageRunner.h"
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/TerminalCheck.h"
#include "ZoltLinuxTools/InstallerSettings.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" const char* __asan_default_options()
{
    return "intercept_strchr=0";
}

int main(int argc, char** argv)
{
    const char* journal = std::getenv("QRV_TEST_JOURNAL");
    const char* devices = std::getenv("QRV_INSTALLER_DEVICES");
    if (journal == nullptr || *journal == '\0' || devices == nullptr || *devices == '\0') {
        std::fprintf(stderr, "QRV_TEST_JOURNAL and QRV_INSTALLER_DEVICES (image files) are required\n");
        return 1;
    }
    ::umask(003);
    Qrv::ZoltLinuxTools::InstallRunner(std::make_shared<InstallerTest::ImageRunner>(journal));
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
        // A faster clock for the start countdown, so tests need not wait it out.
        if (const char* ms = std::getenv("QRV_TEST_COUNTDOWN_MS"); ms != nullptr && *ms != '\0')
            wizard.GetStartStep().SetCountdownSecond(std::chrono::milliseconds(std::strtol(ms, nullptr, 10)));
        result = wizard.Start();
        closing = wizard.ClosingMessage();
    }
    if (!closing.empty()) {
        std::fprintf(stderr, "%s\n", closing.c_str());
    }
    return result;
}
