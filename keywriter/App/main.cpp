#include "CommandLine.h"
#include "DriveLayerSettings.h"
#include "StickwriterVersion.h"
#include "stickwriterWindow.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>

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
        return 1;
    }

    QApplication app(argc, argv);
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
    window.show();
    return app.exec();
}
