#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Written out here rather than asked of the parser: the help is printed
// before the application object exists, so also where no display is.
const char* const Usage = "Usage: stickwriter [-c | -r]\n"
                          "Create USB key for tavrolix installation.\n"
                          "\n"
                          "Options:\n"
                          "  -c          Create an image from key: save a USB key into an image file\n"
                          "  -r          Restore an image from key: write an image file back onto a USB key,\n"
                          "              erasing the whole key\n"
                          "  -h, --help  Show this help and end\n";

} // namespace

StickwriterMode parseStickwriterCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption create("c");
    const QCommandLineOption restore("r");
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOption(create);
    parser.addOption(restore);
    parser.addOption(help);

    StickwriterMode mode;
    mode.usage = QString::fromLatin1(Usage);
    if (!parser.parse(arguments)) {
        mode.valid = false;
        mode.error = parser.errorText();
        return mode;
    }
    if (parser.isSet(help)) {
        mode.help = true;
        return mode;
    }
    if (!parser.positionalArguments().isEmpty()) {
        mode.valid = false;
        mode.error = QCoreApplication::translate("main", "Unexpected argument: %1").arg(parser.positionalArguments().first());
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
