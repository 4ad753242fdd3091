#pragma once

#include <QString>
#include <QStringList>

// The program's mode from its command line.
struct StickwriterMode
{
    bool createImage = false;
    bool restoreImage = false;
    bool valid = true;
    QString error; // why the command line was refused
    bool help = false; // -h or --help: print `usage` and end
    QString usage;
};

StickwriterMode parseStickwriterCommandLine(const QStringList& arguments);
