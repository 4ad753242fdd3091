#pragma once

#include <QString>
#include <QThread>

#include <string>

// Worker thread that saves a key's drive into an image file.
class USBCreateImageProcess : public QThread
{
    Q_OBJECT

public:
    explicit USBCreateImageProcess(QObject* parent = nullptr);
    explicit USBCreateImageProcess(const char* drive, QObject* parent = nullptr);

    void reportStatus(int status, const std::string& message, int progress);

    std::string drive;
    std::string imagePath;
    bool result = false;

signals:
    void progress(const QString& message, int progress, int status);

protected:
    void run() override;
};
