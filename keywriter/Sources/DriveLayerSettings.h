#pragma once

#include <memory>

class CommandRunner;
class QSettings;

// Installs the process's drive layer from the settings: the string list
// "driveAllowList" (block devices or image files) replaces the /sys/block
// listing when it is present and not empty.
void installDriveLayerFromSettings(const QSettings& settings, std::shared_ptr<CommandRunner> runner = nullptr);
