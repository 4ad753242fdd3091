#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

StickwriterMode parseStickwriterCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", "Create USB key for tavrolix installation"));
    const QCommandLineOption create("c", QCoreApplication::translate("main", "Create an image from key"));
    const QCommandLineOption restore("r", QCoreApplication::translate("main", "Restore an image from key"));
    parser.addOption(create);
    parser.addOption(restore);
    const QCommandLineOption help({"h", "help"}, QCoreApplication::translate("main", "Show this help and end"));
    parser.addOption(help);

    StickwriterMode mode;
    mode.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        mode.valid = false;
        mode.error = parser.errorText();
        return mode;
    }
    if (parser.isSet(help)) {
        mode.help = true;
        return mode;
    }
    mode.createImage = parser.isSet(create);
    mode.restoreImage = parser.isSet(restore);
    if (mode.createImage && mode.restoreImage) {
        // Saving and restoring at once would show one job and run the other.
        mode.valid = false;
        mode.error = QCoreApplication::translate("main", "Options c and r cannot be used together.");
    }
    return mode;
}
