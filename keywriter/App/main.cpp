#include "CommandLine.h"
#include "DriveLayerSettings.h"
#include "ExtractionJournal.h"
#include "StickwriterVersion.h"
#include "StopSignals.h"
#include "stickwriterWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <string>

// Leak-checked builds: the D-Bus library keeps its connection data until the
// process ends, and so does the GL driver that Qt's X11 plug-in loads (the
// dispatch library, Mesa's GLX and DRI drivers and the LLVM they use); the
// leak checker would report them at an exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libGLX.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n";
}

// The GL driver is unloaded before the leak check runs at exit: the frame
// of its allocation then lies in no loaded library, and the frame-pointer
// walk taken at each allocation stops there, short of the dispatch library
// that the suppressions name (the driver keeps no frame pointers). Walked
// with the unwind tables, the same stack reaches it.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0:fast_unwind_on_malloc=0";
}

namespace {

// Qt's messages while the application object is made: a display that cannot
// be opened is one fatal message after a few warnings, said here as one line
// and exit status 2 instead of Qt's abort. Anything else is printed once the
// window system is up.
std::string startupMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "stickwriter: no display to show the window on (DISPLAY=%s): start it on a desktop, or under xvfb-run\n",
                     display != nullptr ? display : "");
        std::fflush(stderr);
        std::_Exit(2);
    }
    startupMessages += message.toLocal8Bit().toStdString() + "\n";
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line is read before the application object is made: help
    // and a refused option need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StickwriterMode mode = parseStickwriterCommandLine(arguments);
    if (mode.help) {
        std::fputs(mode.usage.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (!mode.valid) {
        std::fprintf(stderr, "%s\n%s", mode.error.toLocal8Bit().constData(), mode.usage.toLocal8Bit().constData());
        std::fflush(stderr);
        return 2;
    }

    // Before anything else, what a run killed during an extraction set aside
    // is put back: the extractions keep their journals beside the settings.
    const QString settingsFile = QSettings(StickwriterOrganization, StickwriterApplicationName).fileName();
    const std::string journals = QFileInfo(settingsFile).absolutePath().toLocal8Bit().toStdString() + "/extractions";
    Qrv::Tavrolix::InstallerLib::SetExtractionJournalFolder(journals);
    const Qrv::Tavrolix::InstallerLib::ExtractionRecovery recovered =
        Qrv::Tavrolix::InstallerLib::RecoverKilledExtractions(journals);
    for (const std::string& line : recovered.lines)
        std::fprintf(stderr, "stickwriter: %s\n", line.c_str());
    std::fflush(stderr);

    const QtMessageHandler previous = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    if (!startupMessages.empty())
        std::fputs(startupMessages.c_str(), stderr);
    QApplication::setApplicationName(StickwriterApplicationName);
    QApplication::setApplicationVersion(StickwriterVersion);
    QApplication::setOrganizationName(StickwriterOrganization);

    {
        const QSettings settings(StickwriterOrganization, StickwriterApplicationName);
        installDriveLayerFromSettings(settings);
    }

    stickwriterWindow window;
    window.setWindowTitle(QString("%1 %2").arg(StickwriterApplicationName, StickwriterVersion));
    window.setCreateImage(mode.createImage);
    window.setRestoreImage(mode.restoreImage);
    // Ctrl-C, a kill or a hangup ends a running job first: a key being made is left
    // unmounted, never half-written and mounted.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &window, &stickwriterWindow::interrupt);
    QObject::connect(&window, &stickwriterWindow::quitRequested, &app, [](int status) { QApplication::exit(status); });
    window.show();
    // And in the details, shown.
    for (const std::string& line : recovered.lines)
        window.setProgress(QString::fromLocal8Bit(line.c_str()), -1, 0);
    if (auto* details = window.findChild<QPushButton*>("showDetailsButton"); details != nullptr && recovered.found())
        details->setChecked(true);
    const int status = app.exec();
    if (const QString closing = window.closingMessage(); !closing.isEmpty()) {
        std::fprintf(stderr, "%s\n", closing.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return status;
}
