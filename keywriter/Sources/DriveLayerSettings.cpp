/*
 * Builds a Linux drive layer from the stored allow list and the given command runner, then makes
 * it the process's current one.
 */
#include "DriveLayerSettings.h"

#include "LinuxDriveLayer.h"

#include <QSettings>
#include <QStringList>

void installDriveLayerFromSettings(const QSettings& settings, std::shared_ptr<CommandRunner> runner)
{
    LinuxDriveSettings driveSettings;
    for (const QString& entry : settings.value("driveAllowList").toStringList())
        if (!entry.isEmpty())
            driveSettings.allowList.push_back(entry.toLocal8Bit().toStdString());
    // May be null: the layer then makes its own ProcessCommandRunner.
    driveSettings.runner = std::move(runner);
    setDriveLayer(std::make_shared<LinuxDriveLayer>(std::move(driveSettings)));
}
