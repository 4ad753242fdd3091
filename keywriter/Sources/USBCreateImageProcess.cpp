/*
 * Creates a drive image on a thread of its own and reports through the progress signal. The
 * callback passes on createDriveImage's messages while it works, and one closing status tells
 * success from failure.
 */
#include "USBCreateImageProcess.h"

#include "DriveImage.h"
#include "stickwriterProcess.h"

USBCreateImageProcess::USBCreateImageProcess(QObject* parent) : QThread(parent) {}

USBCreateImageProcess::USBCreateImageProcess(const char* drive_, QObject* parent)
    : QThread(parent), drive(drive_ != nullptr ? drive_ : "")
{
}

void USBCreateImageProcess::reportStatus(int status, const std::string& message, int progressValue)
{
    emit progress(QString::fromStdString(message), progressValue, status);
}

void USBCreateImageProcess::run()
{
    ProgressCallback callback = [this](const std::string& message, int value) {
        reportStatus(stickwriterProcess::Formatting, message, value);
    };
    // Stored before the closing status is emitted, so a receiver of that status finds the outcome
    // set.
    result = createDriveImage(drive, imagePath, callback, &stopRequested);
    if (result)
        reportStatus(stickwriterProcess::Formatted, "Image created", 100);
    else
        reportStatus(stickwriterProcess::FormatFailed, "Image creation failed!", 0);
}
