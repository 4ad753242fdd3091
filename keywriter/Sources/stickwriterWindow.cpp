/*
 * Runs the main window, which starts one of three jobs on a worker thread: making an installation
 * key, saving a drive into an image file, or writing an image back. A click on the start button
 * leads to the start method of the current mode, which makes its checks and asks its questions
 * before startJob locks the form and the worker starts. Reports come back through setProgress,
 * which moves the bar, fills the details and calls endJob on a final status. A timer keeps the
 * drive list current meanwhile, so a selection is followed by drive identity and not by position.
 */
#include "stickwriterWindow.h"

#include "DriveLayer.h"
#include "DriveOperations.h"
#include "StickwriterVersion.h"
#include "WindowHeader.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <iomanip>
#include <sstream>
#include <vector>

namespace {

// 1024 * 1024 * 1024 bytes. startKeyCreation refuses anything below it: a drive of 1,000,000,000
// bytes is too small, one of exactly this length passes.
constexpr double MinimumKeyLength = 1073741824.0;
constexpr int DrivePollMs = 2000;
// The drive's identity (device, maker's name, size) beside its volume path.
constexpr int IdentityRole = Qt::UserRole + 1;
const char* const BoxTitle = "Tavrolix USB creator";

// The listed drive that `path` names (the same file, or the same device
// under any name); empty when it names none.
std::string listedDriveNamed(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links and ".." and accepts a path whose last part does not exist
    // yet, as a new image file's does. A link that leads to /dev/sdb therefore compares equal to
    // /dev/sdb.
    const fs::path wanted = fs::weakly_canonical(fs::absolute(path, ec), ec);
    struct stat file{};
    // A path that does not exist can only match by name; the comparison by device numbers below
    // needs both files.
    const bool exists = ::stat(path.c_str(), &file) == 0;
    for (const DriveDescription& listed : describeUsbDrives()) {
        std::error_code same;
        if (fs::weakly_canonical(fs::absolute(listed.device, same), same) == wanted)
            return listed.device;
        struct stat drive{};
        if (!exists || ::stat(listed.device.c_str(), &drive) != 0)
            continue;
        // Two nodes for one drive can have different names and inodes, but they share the device
        // number in st_rdev, so block devices are compared by that. Other files are the same when
        // both file system and inode agree.
        if (S_ISBLK(file.st_mode) ? S_ISBLK(drive.st_mode) && file.st_rdev == drive.st_rdev
                                  : file.st_dev == drive.st_dev && file.st_ino == drive.st_ino)
            return listed.device;
    }
    return {};
}

} // namespace

// The form's widgets, by the names the slots are connected to.
struct StickwriterWindowForm
{
    // Qt's parent tree owns the widgets behind these pointers. The window's destructor deletes
    // only this structure, and the widgets go with the window.
    QWidget* centralWidget = nullptr;
    WindowHeader* header = nullptr;
    QLabel* tavrolixLbl = nullptr;
    QLineEdit* tavrolixEdit = nullptr;
    QPushButton* tavrolixButton = nullptr;
    QLabel* usbKeylbl = nullptr;
    QComboBox* usbKeyCombo = nullptr;
    QLabel* driveStateLbl = nullptr;
    QTextEdit* ouputTxt = nullptr;
    QPushButton* showDetailsButton = nullptr;
    QProgressBar* usbKeyProgress = nullptr;
    QPushButton* createKeyButton = nullptr;

    // Builds the form in three stages that must keep their order: widgets are created and named,
    // then given their texts and tab order, and last connected to the window's slots by name.
    void setupUi(QMainWindow* window)
    {
        window->setObjectName("stickwriterWindow");
        window->resize(554, 356);
        centralWidget = new QWidget(window);
        centralWidget->setObjectName("centralWidget");

        auto* verticalLayout6 = new QVBoxLayout(centralWidget);
        verticalLayout6->setObjectName("verticalLayout_6");
        verticalLayout6->setSpacing(0);
        // No margins at this level, so that the white header reaches the window's edges;
        // contentLayout brings its own 9 pixels for the rest.
        verticalLayout6->setContentsMargins(0, 0, 0, 0);

        auto* headerLayout = new QVBoxLayout();
        headerLayout->setObjectName("headerLayout");
        headerLayout->setSpacing(6);
        headerLayout->setSizeConstraint(QLayout::SetMinimumSize);
        headerLayout->setContentsMargins(0, 0, 0, -1);

        header = new WindowHeader(centralWidget);
        header->setObjectName("header");
        header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        header->setMinimumSize(0, 50);
        // 16777215 is Qt's largest widget size, so the width stays free while the minimum and
        // maximum together pin the height at 50.
        header->setMaximumSize(16777215, 50);
        headerLayout->addWidget(header);

        auto* contentLayout = new QVBoxLayout();
        contentLayout->setObjectName("contentLayout");
        contentLayout->setSpacing(6);
        contentLayout->setContentsMargins(9, 9, 9, 9);

        QFont bold;
        bold.setBold(true);
        bold.setWeight(75);
        tavrolixLbl = new QLabel(centralWidget);
        tavrolixLbl->setObjectName("tavrolixLbl");
        tavrolixLbl->setFont(bold);
        contentLayout->addWidget(tavrolixLbl);

        auto* horizontalLayout5 = new QHBoxLayout();
        horizontalLayout5->setObjectName("horizontalLayout_5");
        horizontalLayout5->setSpacing(6);
        horizontalLayout5->setContentsMargins(0, -1, 0, -1);
        tavrolixEdit = new QLineEdit(centralWidget);
        tavrolixEdit->setObjectName("tavrolixEdit");
        horizontalLayout5->addWidget(tavrolixEdit);
        tavrolixButton = new QPushButton(centralWidget);
        tavrolixButton->setObjectName("tavrolixButton");
        horizontalLayout5->addWidget(tavrolixButton);
        contentLayout->addLayout(horizontalLayout5);
        tavrolixLbl->setBuddy(tavrolixEdit);

        auto* lineStep2 = new QFrame(centralWidget);
        lineStep2->setObjectName("lineStep2");
        lineStep2->setFrameShape(QFrame::HLine);
        lineStep2->setFrameShadow(QFrame::Sunken);
        contentLayout->addWidget(lineStep2);

        usbKeylbl = new QLabel(centralWidget);
        usbKeylbl->setObjectName("usbKeylbl");
        usbKeylbl->setFont(bold);
        contentLayout->addWidget(usbKeylbl);
        usbKeyCombo = new QComboBox(centralWidget);
        usbKeyCombo->setObjectName("usbKeyCombo");
        contentLayout->addWidget(usbKeyCombo);
        usbKeylbl->setBuddy(usbKeyCombo);
        // Why no drive is chosen, in words: the combo box's placeholder is
        // not drawn by every Qt version.
        driveStateLbl = new QLabel(centralWidget);
        driveStateLbl->setObjectName("driveStateLbl");
        driveStateLbl->setVisible(false);
        contentLayout->addWidget(driveStateLbl);

        auto* lineDetail = new QFrame(centralWidget);
        lineDetail->setObjectName("lineDetail");
        lineDetail->setFrameShape(QFrame::HLine);
        lineDetail->setFrameShadow(QFrame::Sunken);
        contentLayout->addWidget(lineDetail);

        ouputTxt = new QTextEdit(centralWidget);
        ouputTxt->setObjectName("ouputTxt");
        ouputTxt->setReadOnly(true);
        contentLayout->addWidget(ouputTxt);

        showDetailsButton = new QPushButton(centralWidget);
        showDetailsButton->setObjectName("showDetailsButton");
        showDetailsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        showDetailsButton->setCheckable(true);
        showDetailsButton->setChecked(false);
        contentLayout->addWidget(showDetailsButton);

        auto* horizontalLayout2 = new QHBoxLayout();
        horizontalLayout2->setObjectName("horizontalLayout_2");
        horizontalLayout2->setSpacing(3);
        horizontalLayout2->setContentsMargins(0, -1, 0, 0);
        usbKeyProgress = new QProgressBar(centralWidget);
        usbKeyProgress->setObjectName("usbKeyProgress");
        usbKeyProgress->setValue(0);
        usbKeyProgress->setTextVisible(true);
        horizontalLayout2->addWidget(usbKeyProgress);
        createKeyButton = new QPushButton(centralWidget);
        createKeyButton->setObjectName("createKeyButton");
        createKeyButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        createKeyButton->setLayoutDirection(Qt::RightToLeft);
        // Stays disabled until updateStartButton finds a chosen drive and, for a key, a package
        // path.
        createKeyButton->setEnabled(false);
        horizontalLayout2->addWidget(createKeyButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        contentLayout->addLayout(horizontalLayout2);

        headerLayout->addLayout(contentLayout);
        verticalLayout6->addLayout(headerLayout);
        window->setCentralWidget(centralWidget);

        window->setWindowTitle(QMainWindow::tr("stickwriter"));
        tavrolixLbl->setText(QMainWindow::tr("Step1: Choose Tavrolix package"));
        tavrolixButton->setText(QMainWindow::tr("Browse..."));
        usbKeylbl->setText(QMainWindow::tr("Step 2: Choose USB device"));
        showDetailsButton->setText(QMainWindow::tr("Show details"));
        createKeyButton->setText(QMainWindow::tr("Create USB Key"));
        usbKeyProgress->setFormat(QString());

        QWidget::setTabOrder(tavrolixEdit, tavrolixButton);
        QWidget::setTabOrder(tavrolixButton, createKeyButton);
        QWidget::setTabOrder(createKeyButton, showDetailsButton);
        QWidget::setTabOrder(showDetailsButton, ouputTxt);
        QWidget::setTabOrder(ouputTxt, usbKeyCombo);

        // Connects slots named on_<object name>_<signal> to the children that carry those object
        // names. It has to follow every setObjectName, and renaming a button on one side only
        // leaves its slot unconnected.
        QMetaObject::connectSlotsByName(window);
    }
};

// Builds the line shown for a drive, such as: /dev/sdb - Model - 7.45 GB - "DATA". An unusable
// drive gets its device and the reason only. pollDrives compares these texts too, so a changed
// label or reason is enough to rebuild the list.
QString driveItemText(const DriveDescription& drive)
{
    std::string text = drive.device;
    if (!drive.unusable.empty())
        return QString::fromLocal8Bit((text + " - " + drive.unusable).c_str());
    if (!drive.vendorModel.empty())
        text += " - " + drive.vendorModel;
    if (drive.size != 0) {
        std::ostringstream size;
        // Three significant digits: 8,000,000,000 bytes divided by 1073741824 is 7.4505..., shown
        // as 7.45. A size of 0 is left out of the line altogether.
        size << std::setprecision(3) << static_cast<double>(drive.size) / 1073741824.0;
        text += " - " + size.str() + " GB";
    }
    if (!drive.label.empty())
        text += " - \"" + drive.label + "\"";
    return QString::fromLocal8Bit(text.c_str());
}

QString closeRefusalText(bool createImage, bool restoreImage)
{
    if (restoreImage)
        return QMainWindow::tr("The image is being written onto the USB key. Wait for the end of the restore.");
    if (createImage)
        return QMainWindow::tr("The USB key is being saved into the image file. Wait for the end of the save.");
    return QMainWindow::tr("USB key creation process is running. Wait the end of the process.");
}

// Turns a step's own percentage into a position on the one bar that covers a whole key creation.
// Image jobs have a single step, so their percentage is used as it comes. A result of -1 means
// that the status has no place on the bar.
int overallProgress(bool keyCreation, int status, int progress)
{
    if (!keyCreation)
        return progress;
    // Share of the bar of each step, in the order the steps run.
    struct Share
    {
        // The first and last status codes of the step, both included.
        int first;
        int last;
        // The stretch of the bar, in percent, that the step fills.
        int from;
        int to;
    };
    // The rows follow the order in which the steps run, not the status numbers: the boot loader
    // (19 to 21) comes before the microcode (13 to 15). Each row starts where the one before it
    // ends, so the bar has no jumps. The last one stops at 99, which leaves 100 to KeyCreated
    // alone.
    static constexpr Share shares[] = {
        {stickwriterProcess::CheckingCompatibility, stickwriterProcess::PackageNotCompatible, 0, 2},
        {stickwriterProcess::Formatting, stickwriterProcess::Formatted, 2, 20},
        {stickwriterProcess::InstallingSystem, stickwriterProcess::SystemInstalled, 20, 40},
        {stickwriterProcess::CopyingInstaller, stickwriterProcess::InstallerCopied, 40, 45},
        {stickwriterProcess::InstallingBootLoader, stickwriterProcess::BootLoaderInstalled, 45, 55},
        {stickwriterProcess::ExtractingUcode, stickwriterProcess::UcodeExtracted, 55, 65},
        {stickwriterProcess::CopyingPackage, stickwriterProcess::PackageCopyFailed, 65, 99},
    };
    if (status == stickwriterProcess::KeyCreated)
        return 100;
    // Formatting at 50 gives 2 + 50 * (20 - 2) / 100 = 11. A failure status reported with 0 gives
    // the start of its step, here 2, and setProgress keeps the bar from falling back to it.
    for (const Share& share : shares)
        if (status >= share.first && status <= share.last)
            return share.from + std::clamp(progress, 0, 100) * (share.to - share.from) / 100;
    // CreationFailed (22) lies in no row and ends up here: its text is shown while the bar stays
    // where the job stopped.
    return -1;
}

// The form must exist before anything is connected to it, and the drive list is filled once by
// hand so that the window does not open empty and wait for the first poll.
stickwriterWindow::stickwriterWindow(QWidget* parent)
    : QMainWindow(parent),
      ui(new StickwriterWindowForm),
      settings(StickwriterOrganization, StickwriterApplicationName),
      fileDialog(this)
{
    fileDialog.setWindowTitle(tr("Select tavrolix installer package"));
    fileDialog.setFileMode(QFileDialog::ExistingFile);
    fileDialog.setNameFilter(tr("Tavrolix Package File (*.tar.gz)"));
    if (settings.contains("packageDialog"))
        fileDialog.setDirectory(settings.value("packageDialog").toString());

    ui->setupUi(this);
    ui->usbKeyProgress->setAlignment(Qt::AlignCenter);
    ui->ouputTxt->setVisible(ui->showDetailsButton->isChecked());
    // Replaces the size given in setupUi. This is the height with the details hidden;
    // on_showDetailsButton_toggled switches between it and the taller one.
    setFixedSize(560, 230);

    // The workers emit from run, on their own threads, while the window lives on the main thread.
    // Qt therefore queues these signals, and setProgress may touch the widgets without a lock.
    connect(&keyProcess, &stickwriterProcess::progress, this, &stickwriterWindow::setProgress);
    connect(&createImageProcess, &USBCreateImageProcess::progress, this, &stickwriterWindow::setProgress);
    connect(&restoreImageProcess, &USBRestoreImageProcess::progress, this, &stickwriterWindow::setProgress);

    // A reason shown for a job that did not start goes once its cause is mended.
    connect(ui->usbKeyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->driveStateLbl->setVisible(index < 0);
        clearOutcome();
        updateStartButton();
    });
    connect(ui->tavrolixEdit, &QLineEdit::textChanged, this, [this](const QString&) {
        clearOutcome();
        updateStartButton();
    });

    // Comes after the connections, but the list blocks the combo box's signals while it fills, so
    // it updates the label and the start button itself.
    refreshDriveList();
    // Drives that come and go are noticed by polling the listing.
    connect(&drivePoll, &QTimer::timeout, this, &stickwriterWindow::pollDrives);
    drivePoll.start(DrivePollMs);
}

stickwriterWindow::~stickwriterWindow()
{
    // A job still running when the event loop ends finishes before the workers go.
    keyProcess.wait();
    createImageProcess.wait();
    restoreImageProcess.wait();
    delete ui;
}

// Turns the form into the one for saving an image. Passing false only records the mode and does
// not bring back the earlier texts or dialog settings.
void stickwriterWindow::setCreateImage(bool mode)
{
    createImage = mode;
    if (!mode)
        return;
    fileDialog.setWindowTitle(tr("Step 1: Select an image destination file"));
    // The image usually does not exist yet; the ExistingFile mode set by the constructor would not
    // accept a new name.
    fileDialog.setFileMode(QFileDialog::AnyFile);
    fileDialog.setNameFilter(tr("Image File (*.img)"));
    // The file is written: the dialog saves rather than opens. Replacing a
    // file is asked when the save starts, however the file was chosen.
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    ui->tavrolixLbl->setText(tr("Step 1: Create an USB Key image file"));
    ui->usbKeylbl->setText(tr("Step 2: Choose USB device"));
    ui->createKeyButton->setText(tr("Create Image"));
    updateStartButton();
}

// Turns the form into the one for restoring an image. The dialog keeps the constructor's
// ExistingFile mode, since the source has to be there. If both image modes were set,
// on_createKeyButton_clicked would take the saving one.
void stickwriterWindow::setRestoreImage(bool mode)
{
    restoreImage = mode;
    if (!mode)
        return;
    fileDialog.setWindowTitle(tr("Step 1: Select a source image file"));
    fileDialog.setNameFilter(tr("Image File (*.img)"));
    ui->tavrolixLbl->setText(tr("Step 1: Restore an USB Key image file"));
    ui->usbKeylbl->setText(tr("Step 2: Choose USB device"));
    ui->createKeyButton->setText(tr("Restore Image"));
    updateStartButton();
}

void stickwriterWindow::setDataDirectory(const QString& folder)
{
    // Read by creationProblem and again by the running worker without a lock, so it is to be set
    // before a creation starts.
    keyProcess.dataDirectory = folder;
}

// Tells why a job did not start, in the bar and the details as well as in a box. The box adds that
// the key was not touched, so this is only for checks made before a worker is started. The text is
// escaped because the box shows HTML and a path may hold characters such as & or <.
void stickwriterWindow::refuse(const QString& text)
{
    showWhy(text);
    QMessageBox::critical(this, tr(BoxTitle),
                          "<p>" + text.toHtmlEscaped() + "</p><p>" + tr("The USB key was not touched.") + "</p>",
                          QMessageBox::Ok);
}

void stickwriterWindow::refreshDriveList()
{
    refreshDriveList(describeUsbDrives());
}

// Rebuilds the list from scratch and then looks for the drive that was chosen before. Each entry
// carries its volume path under Qt::UserRole and its identity under IdentityRole; the path is what
// a job is given, the identity is what the selection follows.
void stickwriterWindow::refreshDriveList(const std::vector<DriveDescription>& drives)
{
    QComboBox* combo = ui->usbKeyCombo;
    // The selection follows the drive, never its place in the list: a drive
    // that comes or goes must not move it to another one.
    const QString previous = combo->currentIndex() >= 0 ? combo->currentData(IdentityRole).toString() : QString();
    // True whenever the list was empty, not just at program start: a key plugged into a window
    // that showed none is chosen at once.
    const bool firstListing = combo->count() == 0 && previous.isEmpty();
    {
        // Clearing and refilling would emit currentIndexChanged, and its handler would wipe the
        // reason or outcome shown in the bar. For the same reason updateStartButton has to be
        // called by hand after this block.
        const QSignalBlocker blocker(combo);
        combo->clear();
        listedDrives.clear();
        int usable = 0;
        int firstUsable = -1;
        for (const DriveDescription& drive : drives) {
            const QString identity = QString::fromLocal8Bit(drive.identity().c_str());
            const QString text = driveItemText(drive);
            // pollDrives builds its strings in the same way. If the two differed, every poll would
            // see a change and rebuild the list.
            listedDrives << identity + '\n' + text;
            combo->addItem(text, QString::fromLocal8Bit(drive.volume.c_str()));
            const int at = combo->count() - 1;
            combo->setItemData(at, identity, IdentityRole);
            if (!drive.unusable.empty()) {
                // Listed greyed with its reason, never chosen.
                if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                    model->item(at)->setEnabled(false);
                // Without a path the entry counts as unusable, both in the search for the earlier
                // drive below and in startPreconditions.
                combo->setItemData(at, QVariant(), Qt::UserRole);
                continue;
            }
            ++usable;
            if (firstUsable < 0)
                firstUsable = at;
        }
        // Three cases. A drive chosen before is chosen again wherever it now stands, unless it is
        // gone or has become unusable. With nothing chosen and an empty list before, the first
        // usable drive is taken. Otherwise nothing is chosen, so that a newly plugged drive is
        // never picked in place of a removed one.
        int index = -1;
        if (!previous.isEmpty()) {
            index = combo->findData(previous, IdentityRole);
            if (index >= 0 && !combo->itemData(index, Qt::UserRole).isValid())
                index = -1;
        } else if (firstListing) {
            index = firstUsable;
        }
        combo->setCurrentIndex(index);
        // The text is worked out on each rebuild but shown only while no drive is chosen.
        // startPreconditions reuses it as its reason for not starting.
        QString state;
        if (usable == 0 && combo->count() > 0)
            state = tr("No usable USB drive: see the reasons in the list");
        else if (combo->count() == 0)
            state = tr("No USB drive found: plug in a USB key");
        else
            state = previous.isEmpty() ? tr("Choose a USB drive") : tr("The chosen USB drive was removed: choose a drive");
        combo->setPlaceholderText(state);
        ui->driveStateLbl->setText(state);
        ui->driveStateLbl->setVisible(index < 0);
    }
    updateStartButton();
}

// Called by the timer, also during a job. The list is rebuilt only when an identity, a text or the
// order has changed; otherwise the combo box is left alone.
void stickwriterWindow::pollDrives()
{
    const std::vector<DriveDescription> drives = describeUsbDrives();
    QStringList now;
    for (const DriveDescription& drive : drives)
        now << QString::fromLocal8Bit(drive.identity().c_str()) + '\n' + driveItemText(drive);
    if (now != listedDrives)
        refreshDriveList(drives);
}

// Has to be called after any change to the job state, the drive or the path. In the image modes a
// missing path does not disable the button: the click is let through and startPreconditions says
// what is missing.
void stickwriterWindow::updateStartButton()
{
    const bool haveFile = createImage || restoreImage || !ui->tavrolixEdit->text().isEmpty();
    ui->createKeyButton->setEnabled(!jobActive && ui->usbKeyCombo->currentIndex() >= 0 && haveFile);
}

// Shows why a job did not start, without opening a box. The text stays in the bar until
// clearOutcome removes it or a job starts.
void stickwriterWindow::showWhy(const QString& text)
{
    ui->usbKeyProgress->setRange(0, 100);
    ui->usbKeyProgress->setValue(0);
    // The bar holds one line: a longer reason is cut there and given whole
    // in the details and the bar's tool tip.
    const QFontMetrics metrics(ui->usbKeyProgress->font());
    // The text may take the bar's width less 12 pixels, so 400 gives 388. The floor of 40 applies
    // to a bar narrower than 52.
    ui->usbKeyProgress->setFormat(metrics.elidedText(text, Qt::ElideRight, std::max(40, ui->usbKeyProgress->width() - 12)));
    ui->usbKeyProgress->setToolTip(text);
    ui->ouputTxt->append(text);
}

// Empties the bar once the user changes the drive or the path. During a job the bar belongs to
// that job, and a changed selection must not reset it. The details keep their text in either case.
void stickwriterWindow::clearOutcome()
{
    if (jobActive)
        return;
    ui->usbKeyProgress->setRange(0, 100);
    ui->usbKeyProgress->setValue(0);
    ui->usbKeyProgress->setFormat(QString());
    ui->usbKeyProgress->setToolTip(QString());
}

// Resets what setProgress remembers of the previous job and locks the form. It is called when all
// questions are answered, just before the worker gets its values.
void stickwriterWindow::startJob()
{
    jobActive = true;
    failureShown = false;
    lastDetail.clear();
    stepCause.clear();
    // Status codes start at 1, so the first report always differs from this and gets its line in
    // the details.
    lastStatus = 0;
    ui->ouputTxt->clear();
    ui->usbKeyProgress->setRange(0, 100);
    ui->usbKeyProgress->setValue(0);
    ui->createKeyButton->setEnabled(false);
    ui->tavrolixButton->setEnabled(false);
}

// Unlocks the form after the last report of a job. jobActive has to be cleared before
// updateStartButton, which would otherwise keep the button disabled. When a signal has asked the
// program to end, this is also where the delayed quit is announced.
void stickwriterWindow::endJob(const QString& outcome)
{
    jobActive = false;
    failureShown = false;
    ui->tavrolixButton->setEnabled(true);
    updateStartButton();
    if (quitStatus != 0) {
        // The window goes at once: what the stopped job left (a key erased
        // and not usable, a drive partly written) is said where it stays.
        const int signalNumber = quitStatus - 128;
        // A quitStatus of 143 gives signal 15, for which the library returns "TERM", and the text
        // reads SIGTERM. It returns null for a number it does not know, and then the number itself
        // is written.
        const char* name = sigabbrev_np(signalNumber);
        closing = QString("stickwriter: stopped by %1: %2")
                      .arg(name != nullptr ? QString("SIG") + name : "signal " + QString::number(signalNumber), outcome);
        // The last detail line often says what state the key is in; it is left out when it would
        // only repeat the outcome.
        if (!lastDetail.isEmpty() && lastDetail != outcome)
            closing += " " + lastDetail;
        // Emitted after the closing text is complete, so that a receiver can read it.
        emit quitRequested(quitStatus);
    }
}

// Handles a signal that asks the program to end. The exit status follows the shell's convention of
// 128 plus the signal number, so SIGINT (2) gives 130.
void stickwriterWindow::interrupt(int signalNumber)
{
    quitStatus = 128 + signalNumber;
    // With no job there is nothing to wait for. Otherwise the quit is left to endJob, which runs
    // when the worker's final report arrives.
    if (!jobActive) {
        emit quitRequested(quitStatus);
        return;
    }
    keyProcess.requestStop();
    createImageProcess.requestStop();
    restoreImageProcess.requestStop();
    ui->ouputTxt->append(tr("Interrupted: the running job ends at its next step."));
}

// Asks the threads themselves. jobActive is the window's own view and changes only when the final
// report is handled, which can be before or after the thread has ended.
bool stickwriterWindow::isJobRunning() const
{
    return keyProcess.isRunning() || createImageProcess.isRunning() || restoreImageProcess.isRunning();
}

void stickwriterWindow::on_tavrolixButton_clicked()
{
    QString chosen;
    if (fileDialog.exec() == QDialog::Accepted && fileDialog.selectedFiles().size() == 1) {
        chosen = fileDialog.selectedFiles().first();
        settings.setValue("packageDialog", fileDialog.directory().absolutePath());
    }
    if (chosen.isEmpty())
        return;
    // This fires textChanged when the path differs, and so clears an old reason from the bar.
    ui->tavrolixEdit->setText(QDir::toNativeSeparators(chosen));
    ui->ouputTxt->clear();
    ui->usbKeyProgress->setMinimum(0);
    updateStartButton();
}

void stickwriterWindow::on_createKeyButton_clicked()
{
    if (createImage)
        startImageCreation();
    else if (restoreImage)
        startImageRestoration();
    else
        startKeyCreation();
}

// Gives the drive's volume path and the chosen file, both in the local 8-bit encoding. On false
// neither has been set, and the reason is already in the bar.
bool stickwriterWindow::startPreconditions(std::string& drive, std::string& path)
{
    const QVariant data = ui->usbKeyCombo->currentData();
    if (ui->usbKeyCombo->currentIndex() < 0 || !data.isValid()) {
        // What the list says of its state: no drive, none usable, or none chosen.
        showWhy(ui->driveStateLbl->text().isEmpty() ? tr("Choose a USB drive first") : ui->driveStateLbl->text());
        return false;
    }
    if (ui->tavrolixEdit->text().isEmpty()) {
        showWhy(createImage || restoreImage ? tr("Choose an image file first") : tr("Choose a Tavrolix package first"));
        return false;
    }
    drive = data.toString().toLocal8Bit().toStdString();
    path = ui->tavrolixEdit->text().toLocal8Bit().toStdString();
    return true;
}

// Both jobs that overwrite a drive call this before their question. An empty result stops them,
// and by then refuse has told the user why: the drive is gone, or it has no identity to recognise
// it by.
std::string stickwriterWindow::askedDriveIdentity(const std::string& drive)
{
    // A drive that cannot be told from another one that could take its place
    // is not offered for erasing.
    const std::string identity = getDriveIdentity(drive);
    std::string device;
    if (!getPhysicalDrivePath(drive, device))
        refuse(tr("The USB drive %1 is no longer listed: it was removed or changed.").arg(ui->usbKeyCombo->currentText()));
    else if (identity.empty())
        refuse(tr("The USB drive %1 cannot be identified: it is not erased.").arg(QString::fromLocal8Bit(device.c_str())));
    return identity;
}

// The checks run from the quick to the slow: selection, capacity, then the package and the system
// files, which are read through. Only then is the drive identified and the question asked.
// Cancelling at that point leaves the drive as it was.
void stickwriterWindow::startKeyCreation()
{
    std::string drive;
    std::string path;
    // The worker's fields have no lock, so they must not be changed while its thread still runs,
    // even if its final report has already been shown.
    if (keyProcess.isRunning() || !startPreconditions(drive, path))
        return;
    const auto length = static_cast<uint64_t>(getDiskLength(drive));
    if (static_cast<double>(length) < MinimumKeyLength) {
        const QString shown = ui->usbKeyCombo->currentText();
        showWhy(tr("The USB drive %1 does not have enough capacity to create a Tavrolix installer (at least 1 GB). "
                   "The USB key was not touched.")
                    .arg(shown));
        QMessageBox::critical(this, tr(BoxTitle),
                              tr("<p><b>The selected USB drive does not have enough capacity to create a Tavrolix "
                                 "installer.</b></p><p>Drive: <b>%1</b></p>"
                                 "<p>Please select another USB drive of at least 1 GB.</p>"
                                 "<p>The USB key was not touched.</p>")
                                  .arg(shown.toHtmlEscaped()),
                              QMessageBox::Ok);
        return;
    }
    // Everything the creation needs is checked before the user is asked to
    // erase the drive: a question answered for nothing is not asked.
    keyProcess.setPackagePath(path.c_str());
    keyProcess.drive = drive;
    // It reads the path and the drive just set, and works on the main thread, so the window does
    // not respond until it returns. The worker repeats the checks when it runs, since the files
    // may change while the question is open.
    if (const std::string problem = keyProcess.creationProblem(); !problem.empty()) {
        refuse(QString::fromLocal8Bit(problem.c_str()));
        return;
    }
    // The drive the question names: another one in its place meanwhile is
    // not written.
    const std::string identity = askedDriveIdentity(drive);
    if (identity.empty())
        return;
    if (QMessageBox::question(this, tr(BoxTitle),
                              tr("<p><b>Are you sure you want to erase all the content of the selected drive?</b></p>"
                                 "<p>Drive: <b>%1</b></p>"
                                 "<p>The drive will be formatted to receive the Tavrolix installation files</p>")
                                  .arg(ui->usbKeyCombo->currentText().toHtmlEscaped()),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Ok)
        return;
    startJob();
    keyProcess.setPackagePath(path.c_str());
    keyProcess.drive = drive;
    // run compares this with the drive found in place before it formats, which covers a key
    // swapped while the question was open.
    keyProcess.driveIdentity = identity;
    keyProcess.start();
}

// The drive is only read here, so there is no question about erasing it and no identity to pass
// on. What can be lost is the destination file, and imageDestinationAccepted asks about that.
void stickwriterWindow::startImageCreation()
{
    std::string drive;
    std::string path;
    if (createImageProcess.isRunning() || !startPreconditions(drive, path))
        return;
    if (!imageDestinationAccepted(path, drive))
        return;
    startJob();
    ui->tavrolixButton->setEnabled(true); // the file of a running image job is already taken
    createImageProcess.drive = drive;
    createImageProcess.imagePath = path;
    createImageProcess.start();
}

// Refuses unsuitable destinations first and asks about replacing a file last, so the user is never
// asked about a path that would be turned down anyway. On false the reason has been shown.
bool stickwriterWindow::imageDestinationAccepted(const std::string& path, const std::string& drive)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const QString shown = QString::fromLocal8Bit(path.c_str());
    // An image is never written over a drive: a listed one (the one being
    // read among them), or any block device.
    if (const std::string listed = listedDriveNamed(path); !listed.empty()) {
        refuse(tr("The image file %1 is the USB drive %2: an image is never saved over a drive.")
                   .arg(shown, QString::fromLocal8Bit(listed.c_str())));
        return false;
    }
    // Nor over a folder, a FIFO or a device: only a file is replaced.
    if (const std::string problem = savedImageProblem(path); !problem.empty()) {
        refuse(QString::fromLocal8Bit(problem.c_str()));
        return false;
    }
    // The save reads the drive whole: a file on it would change what is read,
    // and may fill it.
    if (const std::string problem = imageOnDriveProblem(drive, path, ImageJob::Save); !problem.empty()) {
        refuse(QString::fromLocal8Bit(problem.c_str()));
        return false;
    }
    if (fs::exists(wanted, ec)) {
        const auto answer = QMessageBox::question(
            this, tr(BoxTitle),
            tr("<p><b>%1 already exists.</b></p><p>Do you want to replace it with the image of the USB drive "
               "<b>%2</b>?</p>")
                .arg(shown.toHtmlEscaped(), ui->usbKeyCombo->currentText().toHtmlEscaped()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but Yes keeps the file, and No is the default button, so pressing Enter does
        // not replace it.
        if (answer != QMessageBox::Yes) {
            showWhy(tr("The file %1 was kept").arg(shown));
            return false;
        }
    }
    return true;
}

// Refuses an image that is itself a listed drive, lies on the drive to be written, cannot be read
// or does not fit, and only then asks the question. The worker starts with the identity taken
// before that question.
void stickwriterWindow::startImageRestoration()
{
    std::string drive;
    std::string path;
    if (restoreImageProcess.isRunning() || !startPreconditions(drive, path))
        return;
    // The image is read while the drive is written: it can be none of the
    // offered drives, the chosen one least of all.
    if (const std::string listed = listedDriveNamed(path); !listed.empty()) {
        refuse(tr("The image file %1 is the USB drive %2: an image is never restored from a drive.")
                   .arg(QString::fromLocal8Bit(path.c_str()), QString::fromLocal8Bit(listed.c_str())));
        return;
    }
    // The drive the question will name, and never the one the image is
    // stored on.
    const std::string identity = askedDriveIdentity(drive);
    if (identity.empty())
        return;
    if (const std::string problem = imageOnDriveProblem(drive, path, ImageJob::Restore); !problem.empty()) {
        refuse(QString::fromLocal8Bit(problem.c_str()));
        return;
    }
    // The image must be readable and fit on the drive before anything is asked.
    {
        const int64_t length = imageLength(path);
        const int64_t driveLength = getDiskLength(drive);
        if (length < 0) {
            refuse(tr("The image file %1 cannot be read.").arg(QString::fromLocal8Bit(path.c_str())));
            return;
        }
        const auto imageSize = static_cast<uint64_t>(length);
        // A negative drive length means that it is not known, and the comparison is skipped. An
        // image of exactly the drive's length is accepted.
        if (driveLength >= 0 && imageSize > static_cast<uint64_t>(driveLength)) {
            refuse(tr("The image file holds %1 MB; the USB drive only %2 MB.")
                       .arg(static_cast<qulonglong>(imageSize >> 20))
                       .arg(static_cast<qulonglong>(static_cast<uint64_t>(driveLength) >> 20)));
            return;
        }
    }
    // The whole drive is overwritten: ask first, as before a key creation,
    // and write nothing on another drive that took its place meanwhile.
    if (QMessageBox::question(this, tr(BoxTitle),
                              tr("<p><b>Are you sure you want to erase all the content of the selected drive?</b></p>"
                                 "<p>Drive: <b>%1</b></p>"
                                 "<p>The image file will be written over the whole drive</p>")
                                  .arg(ui->usbKeyCombo->currentText().toHtmlEscaped()),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Ok)
        return;
    startJob();
    ui->tavrolixButton->setEnabled(true);
    restoreImageProcess.drive = drive;
    restoreImageProcess.imagePath = path;
    restoreImageProcess.driveIdentity = identity;
    restoreImageProcess.start();
}

// Handles the reports of all three workers. A progress of 0 or more is the percentage of a step
// and may end the job; -1 marks a line for the details only. The order inside matters: the
// remembered texts are updated first, then the bar, and last the boxes, which use both.
void stickwriterWindow::setProgress(const QString& message, int progress, int status)
{
    // A step that reports 0, 1, 2 and so on under one status adds a single line, while each detail
    // line is added.
    if (status != lastStatus || progress == -1) {
        ui->ouputTxt->append(message);
        ui->ouputTxt->moveCursor(QTextCursor::End);
    }
    // A step's cause is what it said last; a report with a percentage
    // starts its say anew, once the box of a failure has shown it.
    const QString cause = stepCause;
    // lastDetail lasts until the job ends; stepCause lasts only until the next percentage. When a
    // copy reports "Cannot write ..." with -1 and then PackageCopyFailed with 0, the copy taken
    // above still holds the cause for the box.
    if (progress == -1) {
        lastDetail = message;
        stepCause = message;
    } else {
        stepCause.clear();
    }
    const bool keyCreation = !createImage && !restoreImage;
    const int overall = progress >= 0 ? overallProgress(keyCreation, status, progress) : -1;
    if (overall >= 0) {
        ui->usbKeyProgress->setRange(0, 100);
        // The bar never goes back during a job: a failed step leaves it where the job stopped.
        ui->usbKeyProgress->setValue(std::max(overall, ui->usbKeyProgress->value()));
        // The progress bar replaces %p with its own percentage, so the text shows the overall
        // position and not that of the step.
        ui->usbKeyProgress->setFormat(message + " %p%");
    } else if (progress >= 0) {
        ui->usbKeyProgress->setFormat(message);
    }
    lastStatus = status;

    auto failureBox = [this](const QString& text) {
        // Set before the box opens: the box runs its own event loop, in which the queued
        // CreationFailed can arrive and must find that a box has been shown.
        failureShown = true;
        // A program asked to end does not wait on a box.
        if (quitStatus == 0)
            QMessageBox::critical(this, tr(BoxTitle), text, QMessageBox::Ok);
    };
    auto withDetail = [this](const QString& text) {
        return lastDetail.isEmpty() ? text : text + "<p>" + lastDetail.toHtmlEscaped() + "</p>";
    };

    // Formatting reports just pass through here. The job ends on one of two statuses, shared with
    // the format step of a key creation, where they would not be final.
    if (!keyCreation) {
        // The image workers end with 5 (failed) or 6 (done).
        if (status == stickwriterProcess::FormatFailed) {
            failureBox(withDetail(createImage ? tr("<p>Creation of the image file failed!</p><p>") + message + "</p>"
                                              : tr("<p>Restoring the image on the USB key failed!</p><p>") + message
                                                    + "</p>"));
            endJob(message);
        } else if (status == stickwriterProcess::Formatted) {
            endJob(message);
        }
        return;
    }

    // A line of the details (no percentage) never ends a job.
    if (progress == -1)
        return;
    // A failed step opens its box here but does not end the job: the worker still has to unmount
    // the key. Its last report is either CreationFailed or KeyCreated, and those two call endJob.
    switch (status) {
    // The two cases are told apart by the exact message that stickwriterProcess::run sends. A
    // change to that text has to be made here as well, or the advice to upgrade is no longer
    // given.
    case stickwriterProcess::PackageNotCompatible:
        // Refused before anything was written.
        if (message == "Tavrolix package not compatible!")
            failureBox(tr("<p>This version of Tavrolix USB creator is not able to create a valid key for the "
                          "version of Tavrolix selected.</p><p>Please upgrade to the last version</p>")
                       + tr("<p>The USB key was not touched.</p>"));
        else
            failureBox("<p>" + message.toHtmlEscaped() + "</p>" + tr("<p>The USB key was not touched.</p>"));
        break;
    case stickwriterProcess::FormatFailed:
    case stickwriterProcess::SystemInstallFailed:
    case stickwriterProcess::InstallerCopyFailed:
    case stickwriterProcess::UcodeExtractFailed:
    case stickwriterProcess::PackageCopyFailed:
    case stickwriterProcess::BootLoaderFailed:
        // The format has begun: what the key held is gone. Why the step
        // failed is said with it, when the step said it.
        failureBox(tr("<p>Creation of the USB key failed!</p><p>") + message + "</p>"
                   + (cause.isEmpty() ? QString() : "<p>" + cause.toHtmlEscaped() + "</p>")
                   + tr("<p>The USB key was erased and is not usable: create it again.</p>"));
        break;
    case stickwriterProcess::CreationFailed:
        // A refusal before the first step has no box of its own yet.
        if (!failureShown)
            failureBox(withDetail(tr("<p>Creation of the USB key failed!</p>")));
        endJob(message);
        break;
    case stickwriterProcess::KeyCreated:
        // The form is unlocked before the box opens. The box then adds the last detail line, such
        // as the one saying that the key may be removed.
        endJob(message);
        // A program asked to end does not wait on a box.
        if (quitStatus == 0)
            QMessageBox::information(this, tr(BoxTitle), withDetail(tr("<p>USB key created.</p>")), QMessageBox::Ok);
        break;
    default:
        break;
    }
}

// The window has a fixed size, so showing or hiding the details has to set a new height along with
// it.
void stickwriterWindow::on_showDetailsButton_toggled(bool toggle)
{
    ui->ouputTxt->setVisible(toggle);
    if (toggle) {
        setFixedSize(560, 500);
        ui->showDetailsButton->setText(tr("Hide details"));
    } else {
        setFixedSize(560, 230);
        ui->showDetailsButton->setText(tr("Show details"));
    }
}

void stickwriterWindow::closeEvent(QCloseEvent* event)
{
    // Goes by the threads and not by jobActive, so the window cannot be closed by hand while a
    // worker is still finishing.
    if (isJobRunning()) {
        QMessageBox::information(this, windowTitle(), closeRefusalText(createImage, restoreImage), QMessageBox::Ok);
        event->ignore();
        return;
    }
    event->accept();
}

bool stickwriterWindow::nativeEvent(const QByteArray& eventType, void* pMessage, long* pResult)
{
    // Device notices of the platform are not used here: pollDrives keeps the list current.
    (void)eventType;
    (void)pMessage;
    (void)pResult;
    // False leaves the message to Qt's normal handling.
    return false;
}
