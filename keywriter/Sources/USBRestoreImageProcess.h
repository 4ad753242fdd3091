#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <string>

// Worker thread that writes an image file back onto a key's drive.
class USBRestoreImageProcess : public QThread
{
    Q_OBJECT

public:
    explicit USBRestoreImageProcess(QObject* parent = nullptr);
    explicit USBRestoreImageProcess(const char* drive, QObject* parent = nullptr);

    void reportStatus(int status, const std::string& message, int progress);
    // Ends a running copy after the chunk in hand (another thread, a signal).
    void requestStop() { stopRequested = true; }

    std::string drive;
    std::string imagePath;
    // The drive's identity when the user was asked to overwrite it; nothing
    // is written on another drive, nor when it is empty.
    std::string driveIdentity;
    bool result = false;

signals:
    void progress(const QString& message, int progress, int status);

protected:
    void run() override;

private:
    std::atomic<bool> stopRequested{false};
};
