#pragma once

#include "USBCreateImageProcess.h"
#include "USBRestoreImageProcess.h"
#include "stickwriterProcess.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

struct StickwriterWindowForm;
class QCloseEvent;

struct DriveDescription;

// Text of a drive in the list: its device, vendor and model, size in GB
// (three significant digits) and label, each part shown when known.
QString driveItemText(const DriveDescription& drive);

// What the window says when it is closed during a job, by the job's kind.
QString closeRefusalText(bool createImage, bool restoreImage);

// Position of the progress bar over a whole job: each step of a key creation
// fills its own share of the bar; an image job is one step.
int overallProgress(bool keyCreation, int status, int progress);

// Main window: package or image file, drive, start button, progress and details.
class stickwriterWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit stickwriterWindow(QWidget* parent = nullptr);
    ~stickwriterWindow() override;

    void refreshDriveList();
    bool isJobRunning() const;
    // Folder of the boot system and maintenance files given to key creations
    // (empty: "../data" beside the program).
    void setDataDirectory(const QString& folder);

public slots:
    void setProgress(const QString& message, int progress, int status);
    void setCreateImage(bool mode);
    void setRestoreImage(bool mode);
    // Rebuilds the drive list when drives came or went.
    void pollDrives();
    // A stop signal (SIGINT, SIGTERM): a running job is ended at its next
    // step or chunk (a key creation then unmounts the key), then quitRequested
    // is emitted with 128 + the signal number; at once when no job runs.
    void interrupt(int signalNumber);

public:
    // What a job ended by a stop signal left, said on standard error once the
    // window is gone (for example that the key was erased); empty when no
    // job was stopped.
    QString closingMessage() const { return closing; }

signals:
    void quitRequested(int status);

protected slots:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* pMessage, long* pResult) override;

private slots:
    void on_tavrolixButton_clicked();
    void on_createKeyButton_clicked();
    void on_showDetailsButton_toggled(bool toggle);

private:
    bool startPreconditions(std::string& drive, std::string& path);
    void refreshDriveList(const std::vector<DriveDescription>& drives);
    void updateStartButton();
    void startJob();
    // The job ended with its last report, `outcome`.
    void endJob(const QString& outcome);
    void showWhy(const QString& text);
    // The bar shows a finished job's outcome until the user changes the
    // file or the drive: then it is emptied.
    void clearOutcome();
    // The image file a save of the drive may write: not a listed drive, not
    // on the drive it images, and an existing file only once the user agreed
    // to replace it.
    bool imageDestinationAccepted(const std::string& path, const std::string& drive);
    // Says in a box why the job does not start, and that the key was not touched.
    void refuse(const QString& text);
    // The identity of the drive about to be named in an erase question;
    // empty, and refused in words, when it cannot be told.
    std::string askedDriveIdentity(const std::string& drive);
    void startKeyCreation();
    void startImageCreation();
    void startImageRestoration();

    bool createImage = false;
    bool restoreImage = false;
    stickwriterProcess keyProcess;
    USBCreateImageProcess createImageProcess;
    USBRestoreImageProcess restoreImageProcess;
    StickwriterWindowForm* ui = nullptr;
    QSettings settings;
    QFileDialog fileDialog;
    int lastStatus = 0;
    QTimer drivePoll;
    QStringList listedDrives;
    bool jobActive = false;
    bool failureShown = false;
    // 128 + the signal that asked the program to end; 0 while none did.
    int quitStatus = 0;
    QString lastDetail;
    // The last line of the details since the last report with a
    // percentage: what the step that failed said of why.
    QString stepCause;
    QString closing;
};
