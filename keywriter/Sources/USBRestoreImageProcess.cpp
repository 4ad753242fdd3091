/*
 * Writes an image file back onto a drive in a worker thread. run first checks that the drive is
 * still the one the user agreed to overwrite, then copies the image, and closes with one final
 * status on which the window ends the job.
 */
#include "USBRestoreImageProcess.h"

#include "DriveImage.h"
#include "DriveLayer.h"
#include "DriveOperations.h"
#include "stickwriterProcess.h"

USBRestoreImageProcess::USBRestoreImageProcess(QObject* parent) : QThread(parent) {}

USBRestoreImageProcess::USBRestoreImageProcess(const char* drive_, QObject* parent)
    : QThread(parent), drive(drive_ != nullptr ? drive_ : "")
{
}

void USBRestoreImageProcess::reportStatus(int status, const std::string& message, int progressValue)
{
    emit progress(QString::fromStdString(message), progressValue, status);
}

void USBRestoreImageProcess::run()
{
    ProgressCallback callback = [this](const std::string& message, int value) {
        reportStatus(stickwriterProcess::Formatting, message, value);
    };
    if (const std::string changed = driveChangeProblem(drive, driveIdentity); !changed.empty()) {
        callback(changed, -1);
        result = false;
    } else {
        WriteTarget target{driveIdentity};
        // The stop flag goes by address, so that requestStop reaches a copy already under way.
        result = restoreDriveImage(imagePath, drive, target, callback, &stopRequested);
    }
    if (result)
        reportStatus(stickwriterProcess::Formatted, "Image restored", 100);
    else
        reportStatus(stickwriterProcess::FormatFailed, "Image restoration failed!", 0);
}
