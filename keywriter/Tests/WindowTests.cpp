#include "CommandLine.h"
#include "DriveLayer.h"
#include "DriveLayerSettings.h"
#include "StopSignals.h"
#include "TestSupport.h"
#include <QrvTest/LeftBeside.h>
#include "stickwriterWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QrvTest/KilledExtraction.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Answers every modal message box that opens, recording its title and text.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer_ = QMessageBox::Ok) : answer(answer_)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(10);
    }

    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        titles << box->windowTitle();
        texts << box->text();
        if (beforeAnswer)
            beforeAnswer(box->text());
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton answer;
    QStringList titles;
    QStringList texts;
    // Runs while a box is open, before it is answered.
    std::function<void(const QString&)> beforeAnswer;

private:
    QTimer timer;
};

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The window over image files named in the drive allow-list setting.
class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(root / "proc/mounts", "");
        writeFile(root / "proc/filesystems", "nodev\tproc\n\tvfat\n");
        writeFakeLocalDisk(root.path());
        runner->mountTable = root / "proc/mounts";
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(root / "config"));
        small = root / "keys/small.img";
        writeFile(small, std::string(8 << 20, 'k'));
        big = root / "keys/big.img";
        makeSparseFile(big, 1ull << 30);
        late = root / "keys/late.img";
        QSettings settings("QRV", "Tavrolix USB Creator");
        settings.setValue("driveAllowList", QStringList{q(small), q(big), q(late)});
        settings.sync();
        installDriveLayerFromSettings(settings, runner);
        smallVolume = volumeOf(small);
        bigVolume = volumeOf(big);
        window = std::make_unique<stickwriterWindow>();
        window->show();
        combo = window->findChild<QComboBox*>("usbKeyCombo");
        edit = window->findChild<QLineEdit*>("tavrolixEdit");
        start = window->findChild<QPushButton*>("createKeyButton");
        browse = window->findChild<QPushButton*>("tavrolixButton");
        details = window->findChild<QTextEdit*>("ouputTxt");
        bar = window->findChild<QProgressBar*>("usbKeyProgress");
        ASSERT_TRUE(combo && edit && start && browse && details && bar);
    }

    void TearDown() override
    {
        waitIdle();
        window.reset();
        setDriveLayer(nullptr);
    }

    void select(const std::string& volume) { combo->setCurrentIndex(combo->findData(q(volume))); }

    // What a key creation reads: the boot system and maintenance files (in
    // `data`) and a package, whose path is returned.
    std::string writeCreationInputs()
    {
        writeZip(data + "/system/TavrolixInstall.zip", {{"boot/syslinux/syslinux.cfg", "DEFAULT install\n"}});
        writeFile(data + "/maintenance/const/contacts.txt", "contacts");
        writeFile(data + "/maintenance/bin/setupwizard", "wizard");
        window->setDataDirectory(q(data));
        const std::string package = root / "Tavrolix_15.02.01.4567.tar.gz";
        writeTarGz(package, {{"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567"})"},
                             {"./Install.sh", "#!/bin/sh\n"}});
        return package;
    }

    void waitIdle()
    {
        for (int i = 0; i < 3000 && window && window->isJobRunning(); ++i)
            QTest::qWait(10);
        QTest::qWait(50); // the last queued reports
    }

    TempDir root;
    RootGuard guard{root.path()};
    std::shared_ptr<RecordingCommandRunner> runner = std::make_shared<RecordingCommandRunner>();
    const std::string data = root / "program/data";
    std::string small;
    std::string big;
    std::string late;
    std::string smallVolume;
    std::string bigVolume;
    std::unique_ptr<stickwriterWindow> window;
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* start = nullptr;
    QPushButton* browse = nullptr;
    QTextEdit* details = nullptr;
    QProgressBar* bar = nullptr;
};

} // namespace

TEST(DriveItem, ShowsDeviceModelSizeAndLabel)
{
    const struct
    {
        DriveDescription drive;
        const char* text;
    } cases[] = {
        {{"/v/", "/dev/sdb", "", 0, "", ""}, "/dev/sdb"},
        {{"/v/", "/dev/sdb", "SanDisk Cruzer", 1073741824ull, "", ""}, "/dev/sdb - SanDisk Cruzer - 1 GB"},
        {{"/v/", "/dev/sdb", "", 16008609792ull, "TVQRINST", ""}, "/dev/sdb - 14.9 GB - \"TVQRINST\""},
        {{"/v/", "/dev/sdc", "Big Disk", 2000000000000ull, "", ""}, "/dev/sdc - Big Disk - 1.86e+03 GB"},
        {{"", "/k/a.img", "", 0, "", "not found"}, "/k/a.img - not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driveItemText(c.drive), QString(c.text));
}

TEST(ProgressBar, OneBarOverTheWholeKeyCreation)
{
    const struct
    {
        bool key;
        int status;
        int progress;
        int overall;
    } cases[] = {
        {true, 1, 0, 0},    {true, 2, 100, 2},   {true, 4, 50, 11},  {true, 6, 100, 20},
        {true, 7, 0, 20},   {true, 9, 100, 40},  {true, 19, 50, 50}, {true, 15, 100, 65},
        {true, 16, 50, 82}, {true, 17, 100, 99}, {true, 23, 100, 100}, {true, 22, 0, -1},
        {false, 4, 37, 37}, {false, 6, 100, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overallProgress(c.key, c.status, c.progress), c.overall) << c.status << " " << c.progress;
}

TEST(CommandLineTest, ModesAndRefusals)
{
    const struct
    {
        QStringList arguments;
        bool valid;
        bool create;
        bool restore;
    } cases[] = {
        {{"stickwriter"}, true, false, false},
        {{"stickwriter", "-c"}, true, true, false},
        {{"stickwriter", "-r"}, true, false, true},
        {{"stickwriter", "-c", "-r"}, false, true, true},
        {{"stickwriter", "-cr"}, false, true, true},
        {{"stickwriter", "-x"}, false, false, false},
        {{"stickwriter", "--bogus"}, false, false, false},
    };
    for (const auto& c : cases) {
        const StickwriterMode mode = parseStickwriterCommandLine(c.arguments);
        EXPECT_FALSE(mode.help);
        EXPECT_EQ(mode.valid, c.valid) << c.arguments.join(' ').toStdString();
        if (mode.valid) {
            EXPECT_EQ(mode.createImage, c.create);
            EXPECT_EQ(mode.restoreImage, c.restore);
        } else {
            EXPECT_FALSE(mode.error.isEmpty());
        }
    }
}

TEST(CommandLineTest, HelpPrintsUsage)
{
    for (const char* option : {"--help", "-h"}) {
        const StickwriterMode mode = parseStickwriterCommandLine({"stickwriter", option});
        EXPECT_TRUE(mode.help) << option;
        EXPECT_TRUE(mode.usage.contains("Create an image from key")) << mode.usage.toStdString();
        EXPECT_TRUE(mode.usage.contains("Restore an image from key"));
        EXPECT_TRUE(mode.usage.contains("write an image file back onto a USB key")) << mode.usage.toStdString();
    }
}

// Help and a refused option need no display: they are answered before the
// application object is made.
TEST(StickwriterProgram, HelpWorksWithoutADisplay)
{
    TempDir home;
    const struct
    {
        const char* option;
        int status;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"--bogus", 2}, {"extra", 2}};
    for (const auto& c : cases) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + home.path()
            + " timeout 60 " + QRV_STICKWRITER_PATH + " " + c.option + " > " + (home / "out") + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.option << "\n" << readFile(home / "out");
        EXPECT_NE(readFile(home / "out").find("-r          Restore an image from key"), std::string::npos)
            << readFile(home / "out");
    }
}

// Without a display the window cannot open: one line says so, and the
// status is 2, as for a refused option; never Qt's abort. A display that is
// named but cannot be reached is the same case.
TEST(StickwriterProgram, NoDisplayIsOneLineAndStatusTwo)
{
    TempDir home;
    for (const char* display : {"", "DISPLAY=:1999"}) {
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + display
            + " HOME=" + home.path() + " timeout 60 " + QRV_STICKWRITER_PATH + " > " + (home / "out") + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        const std::string out = readFile(home / "out");
        EXPECT_EQ(WEXITSTATUS(status), 2) << out;
        EXPECT_EQ(out.rfind("stickwriter: no display to show the window on", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

// A run killed while it extracted left a file set aside (its journal lies
// beside the settings): the next start puts it back before anything else,
// display or not, and says so on standard error (and in the details).
TEST(StickwriterProgram, WhatAKilledRunSetAsideIsPutBackAtTheStart)
{
    TempDir home;
    const std::string package = home / "Tavrolix_15.02.01.4567.tar.gz";
    writeTarGz(package, {{"./microcode.bin", std::string(100000, 'u')}});
    const std::string key = home / "key";
    writeFile(key + "/microcode.bin", "MINE");
    ASSERT_TRUE(QrvTest::ExtractAndKillAtTheFirstBlock(package, key, home / ".config/QRV/extractions"));
    ASSERT_NE(readFile(key + "/microcode.bin"), "MINE");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME HOME="
        + home.path() + " timeout 60 " + QRV_STICKWRITER_PATH + " > " + (home / "out") + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const std::string out = readFile(home / "out");
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_EQ(out.rfind("stickwriter: Put back " + std::filesystem::canonical(key).string()
                            + "/microcode.bin, which a run killed during an extraction (process ",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("stickwriter: no display to show the window on"), std::string::npos) << out;
    EXPECT_EQ(readFile(key + "/microcode.bin"), "MINE");
    EXPECT_TRUE(std::filesystem::is_empty(home / ".config/QRV/extractions"));
}

// The program under a virtual X server, as a user starts it: help and a
// refused option end at once with their exit codes.
TEST(StickwriterProgram, HelpAndRefusedOptionEndCleanly)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    TempDir home;
    const struct
    {
        const char* option;
        int status;
    } cases[] = {{"--help", 0}, {"--bogus", 2}};
    for (const auto& c : cases) {
        const std::string command = "env -u QT_QPA_PLATFORM HOME=" + home.path() + " timeout 60 xvfb-run -a "
            + xvfbServerNumberOption() + " " + QRV_STICKWRITER_PATH + " " + c.option + " > " + (home / "out") + " 2>&1";
        // xvfb-run itself fails now and then on a loaded machine (a display
        // number taken meanwhile, its temporary folder): the program never
        // ran, so it is tried again, at most three times.
        int status = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            status = std::system(command.c_str());
            if (readFile(home / "out").find("Create an image from key") != std::string::npos)
                break;
        }
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << readFile(home / "out");
        EXPECT_NE(readFile(home / "out").find("Create an image from key"), std::string::npos) << readFile(home / "out");
    }
}

TEST_F(Window, FormStartsInKeyModeWithTheAllowedDrives)
{
    EXPECT_EQ(window->size(), QSize(560, 230));
    EXPECT_EQ(window->findChild<QLabel*>("tavrolixLbl")->text(), "Step1: Choose Tavrolix package");
    EXPECT_EQ(window->findChild<QLabel*>("usbKeylbl")->text(), "Step 2: Choose USB device");
    EXPECT_EQ(start->text(), "Create USB Key");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(details->isVisible());

    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemData(0).toString(), q(smallVolume));
    EXPECT_EQ(combo->itemText(0), q(small + " - 0.00781 GB"));
    EXPECT_EQ(combo->itemData(1).toString(), q(bigVolume));
    // An allow-listed file that is missing is listed greyed, with the reason.
    EXPECT_EQ(combo->itemText(2), q(late + " - not found"));
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_FALSE(model->item(2)->isEnabled());

    auto* toggle = window->findChild<QPushButton*>("showDetailsButton");
    toggle->click();
    EXPECT_EQ(window->size(), QSize(560, 500));
    EXPECT_EQ(toggle->text(), "Hide details");
    EXPECT_TRUE(details->isVisible());
    toggle->click();
    EXPECT_EQ(window->size(), QSize(560, 230));
    EXPECT_EQ(toggle->text(), "Show details");
}

TEST_F(Window, SelectionFollowsTheDriveAcrossDriveChanges)
{
    edit->setText(q(root / "Tavrolix_15.02.01.4567.tar.gz"));
    select(bigVolume);
    ASSERT_EQ(combo->currentIndex(), 1);
    window->pollDrives();
    EXPECT_EQ(combo->currentIndex(), 1); // nothing changed, nothing rebuilt

    // A drive arrives in front of the chosen one: the choice stays on it.
    writeFile(late, std::string(4096, 'l'));
    std::filesystem::rename(late, root / "keys/a-late.img");
    late = root / "keys/a-late.img";
    QSettings settings("QRV", "Tavrolix USB Creator");
    settings.setValue("driveAllowList", QStringList{q(late), q(small), q(big)});
    installDriveLayerFromSettings(settings, runner);
    window->pollDrives();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentData().toString(), q(bigVolume));
    EXPECT_TRUE(start->isEnabled());

    // Another drive goes: still the same choice; the gone one is said.
    std::filesystem::remove(small);
    window->pollDrives();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentData().toString(), q(bigVolume));
    EXPECT_EQ(combo->itemText(2), q(small + " - not found"));

    // The chosen drive goes: no drive is chosen and nothing can start.
    std::filesystem::remove(big);
    window->pollDrives();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(combo->placeholderText().contains("removed"));
    // Said in a label too: not every Qt version draws the placeholder.
    auto* state = window->findChild<QLabel*>("driveStateLbl");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), "The chosen USB drive was removed: choose a drive");

    // No usable drive left: the list says why for each.
    std::filesystem::remove(late);
    window->pollDrives();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), "No usable USB drive: see the reasons in the list");
    start->setEnabled(true);
    start->click();
    EXPECT_TRUE(bar->format().startsWith("No usable USB drive")) << bar->format().toStdString();
    EXPECT_EQ(bar->toolTip(), "No usable USB drive: see the reasons in the list");
    EXPECT_FALSE(window->isJobRunning());

    // No drive at all (no allow-list, no removable drive): the list says so.
    QSettings none("QRV", "Tavrolix USB Creator");
    none.setValue("driveAllowList", QStringList{});
    installDriveLayerFromSettings(none, runner);
    window->pollDrives();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(combo->placeholderText().contains("No USB drive found"));
    EXPECT_EQ(state->text(), "No USB drive found: plug in a USB key");
    start->setEnabled(true);
    start->click();
    EXPECT_TRUE(bar->format().contains("No USB drive found"));
}

TEST_F(Window, KeyCreationChecksTheDriveAndAsksFirst)
{
    BoxAnswerer boxes(QMessageBox::Cancel);
    start->setEnabled(true);
    // No path: nothing starts, and the bar says why.
    start->click();
    QTest::qWait(30);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(bar->format(), "Choose a Tavrolix package first");

    edit->setText(q(root / "Tavrolix_15.02.01.4567.tar.gz"));
    select(smallVolume);
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles[0], "Tavrolix USB creator");
    EXPECT_TRUE(boxes.texts[0].contains("does not have enough capacity"));
    // The refusal names the drive, in the box and in the details.
    EXPECT_TRUE(boxes.texts[0].contains(q(small + " - 0.00781 GB"))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(details->toPlainText().contains(q("The USB drive " + small + " - 0.00781 GB does not have enough capacity")))
        << details->toPlainText().toStdString();

    select(bigVolume);
    // Whatever the creation needs is checked before the question: a
    // refusal says what is wrong and that the key was not touched.
    window->setDataDirectory(q(data));
    const std::string package = root / "Tavrolix_15.02.01.4567.tar.gz";
    auto writePackage = [&](const std::string& compatibility) {
        writeTarGz(package, {{"./Version.json", R"({"name":"Tavrolix","version":"15.02.01","revision":"4567",)"
                                                R"("usbCreatorCompatibility":")" + compatibility + "\"}"},
                             {"./Install.sh", "#!/bin/sh\n"}});
    };
    const struct
    {
        std::function<void()> arrange;
        const char* said;
    } refusals[] = {
        {[] {}, "cannot be read: No such file or directory"},
        {[&] { writePackage("9.0.0"); }, "needs Tavrolix USB creator 9.0.0 or later; this one is 1.5.19"},
        {[&] { writePackage("1.5.0"); }, "system archive"},
        {[&] {
             writeZip(data + "/system/TavrolixInstall.zip", {{"boot/syslinux/syslinux.cfg", "DEFAULT install\n"}});
         },
         "maintenance folder"},
    };
    for (const auto& r : refusals) {
        r.arrange();
        const int before = boxes.texts.size();
        start->click();
        ASSERT_EQ(boxes.texts.size(), before + 1) << r.said;
        EXPECT_TRUE(boxes.texts.last().contains(r.said)) << boxes.texts.last().toStdString();
        EXPECT_TRUE(boxes.texts.last().contains("The USB key was not touched.")) << boxes.texts.last().toStdString();
        EXPECT_FALSE(boxes.texts.last().contains("Are you sure"));
    }
    writeFile(data + "/maintenance/const/contacts.txt", "contacts");
    writeFile(data + "/maintenance/bin/setupwizard", "wizard");
    start->click();
    ASSERT_EQ(boxes.texts.size(), 6);
    EXPECT_TRUE(boxes.texts[5].contains("Are you sure you want to erase all the content of the selected drive?"))
        << boxes.texts[5].toStdString();
    // The question names the drive and its size.
    EXPECT_TRUE(boxes.texts[5].contains(q(big + " - 1 GB"))) << boxes.texts[5].toStdString();
    EXPECT_FALSE(window->isJobRunning());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_EQ(allocatedBytes(big), 0u);
}

TEST_F(Window, ReportsMoveTheBarAndFillTheDetails)
{
    BoxAnswerer boxes;
    edit->setText("package.tar.gz");
    window->setProgress("Check package compatibility", 0, 1);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->format(), "Check package compatibility %p%");
    window->setProgress("Format /k/", 50, 4);
    window->setProgress("Format /k/", 100, 4);
    window->setProgress("mkfs.fat 4.2", -1, 4);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(bar->format(), "Format /k/ %p%");
    EXPECT_EQ(details->toPlainText(), "Check package compatibility\nFormat /k/\nmkfs.fat 4.2");
    EXPECT_TRUE(boxes.texts.isEmpty());
    // A failing step leaves the bar where it was.
    window->setProgress("USB key format failed!", 0, 5);
    EXPECT_EQ(bar->value(), 20);

    const struct
    {
        std::vector<std::pair<QString, int>> reports; // message, status (progress 0)
        const char* box;
    } cases[] = {
        {{{"Tavrolix package not compatible!", 3}, {"USB key creation failed!", 22}}, "not able to create a valid key"},
        {{{"Tavrolix package cannot be used: Cannot read the package p", 3}, {"USB key creation failed!", 22}},
         "Cannot read the package p"},
        {{{"Install bootloader failed!", 20}, {"USB key creation failed!", 22}},
         "<p>Creation of the USB key failed!</p><p>Install bootloader failed!</p><p>The USB key was erased"},
        // A step's failure names its cause in the box, as the step said it
        // last, not the step's first line.
        {{{"Copy Tavrolix package.", -1},
          {"Copy Tavrolix package", 16},
          {"The package p changed since it was checked: it was not copied onto the key.", -1},
          {"Package copy Tavrolix failed!", 18},
          {"USB key creation failed!", 22}},
         "<p>Creation of the USB key failed!</p><p>Package copy Tavrolix failed!</p><p>The package p changed since "
         "it was checked: it was not copied onto the key.</p><p>The USB key was erased and is not usable: create it "
         "again.</p>"},
        {{{"Syslinux missing. The USB key was not touched.", -1}, {"USB key creation failed!", 22}},
         "Syslinux missing. The USB key was not touched."},
        {{{"USB key unmounted: it may be removed.", -1}, {"USB key created.", 23}}, "it may be removed"},
    };
    for (const auto& c : cases) {
        boxes.texts.clear();
        start->setEnabled(false);
        browse->setEnabled(false);
        for (const auto& [message, status] : c.reports)
            window->setProgress(message, status < 0 ? -1 : 0, status < 0 ? 2 : status);
        ASSERT_EQ(boxes.texts.size(), 1) << c.box;
        EXPECT_TRUE(boxes.texts[0].contains(c.box)) << boxes.texts[0].toStdString();
        EXPECT_TRUE(start->isEnabled());
        EXPECT_TRUE(browse->isEnabled());
    }
}

TEST_F(Window, BrowsingTakesTheChosenFileAndRemembersItsFolder)
{
    const std::string package = root / "packages/Tavrolix_15.02.01.4567.tar.gz";
    writeFile(package, "package");
    details->setText("old details");
    // The file name is typed into the dialog's name field, as a user does:
    // selectFile leaves that field alone once it has the focus, which on a
    // loaded machine it may already have at the first look. A message box is
    // recorded and closed; after 20 s the dialog is cancelled, so the test
    // fails instead of waiting for ever.
    QTimer chooser;
    QStringList unexpected;
    int ticks = 0;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            unexpected << box->text();
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return;
        if (++ticks > 2000) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        if (ticks == 1)
            dialog->setDirectory(q(root / "packages"));
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(q(package));
        else
            dialog->selectFile(q(package));
        static_cast<QDialog*>(dialog)->accept();
    });
    chooser.start(10);
    browse->click();
    chooser.stop();
    EXPECT_LE(ticks, 2000) << unexpected.join("; ").toStdString();
    EXPECT_EQ(edit->text(), q(package));
    EXPECT_TRUE(details->toPlainText().isEmpty());
    EXPECT_TRUE(start->isEnabled());
    QSettings settings("QRV", "Tavrolix USB Creator");
    EXPECT_EQ(settings.value("packageDialog").toString(), q(root / "packages"));
}

TEST_F(Window, ImageSaveModeSavesTheChosenDrive)
{
    window->setCreateImage(true);
    EXPECT_EQ(window->findChild<QLabel*>("tavrolixLbl")->text(), "Step 1: Create an USB Key image file");
    EXPECT_EQ(start->text(), "Create Image");
    EXPECT_EQ(window->findChild<QFileDialog*>()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(start->isEnabled());
    start->click(); // no file yet
    EXPECT_FALSE(window->isJobRunning());

    const std::string image = root / "saved.img";
    edit->setText(q(image));
    select(smallVolume);
    start->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    waitIdle();
    EXPECT_EQ(readFile(image), readFile(small));
    EXPECT_TRUE(details->toPlainText().endsWith("Image created"));
    // The drive is named by its device, never by a mount folder.
    EXPECT_TRUE(details->toPlainText().contains(q("Create image for " + small))) << details->toPlainText().toStdString();
    EXPECT_FALSE(details->toPlainText().contains("mnt/stickwriter"));
    EXPECT_EQ(bar->value(), 100);
    // Done: another image may be saved; the finished job's bar goes once
    // the user turns to the next one.
    EXPECT_TRUE(start->isEnabled());
    edit->setText(q(root / "next.img"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->format(), "");

    // A failure is told as an image failure, not a key one.
    BoxAnswerer boxes;
    edit->setText(q(root / "no/such/folder/saved.img"));
    start->click();
    waitIdle();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("Creation of the image file failed!")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(start->isEnabled());
}

// The destination of a save, typed or browsed: an existing file is replaced
// only when the user says so, and a drive is never one.
TEST_F(Window, ImageSaveAsksBeforeReplacingAFileAndNeverWritesADrive)
{
    window->setCreateImage(true);
    select(smallVolume);
    const std::string kept = root / "kept.img";
    writeFile(kept, "an earlier image");
    edit->setText(q(kept));
    BoxAnswerer boxes(QMessageBox::No);
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(q(kept) + " already exists.")) << boxes.texts[0].toStdString();
    // The question names the drive whose image would replace the file.
    EXPECT_TRUE(boxes.texts[0].contains(q(small + " - 0.00781 GB"))) << boxes.texts[0].toStdString();
    EXPECT_FALSE(window->isJobRunning());
    EXPECT_EQ(readFile(kept), "an earlier image");

    boxes.answer = QMessageBox::Yes;
    start->click();
    ASSERT_EQ(boxes.texts.size(), 2);
    waitIdle();
    EXPECT_EQ(readFile(kept), readFile(small));

    // A listed drive as the file, the one being read among them: refused,
    // nothing asked and nothing written.
    const std::string smallBefore = readFile(small);
    for (const std::string& drive : {big, small}) {
        edit->setText(q(drive));
        start->click();
        ASSERT_EQ(boxes.texts.size(), 3) << drive;
        EXPECT_TRUE(boxes.texts[2].contains(q(drive) + " is the USB drive")) << boxes.texts[2].toStdString();
        EXPECT_TRUE(boxes.texts[2].contains("The USB key was not touched."));
        EXPECT_FALSE(window->isJobRunning());
        boxes.texts.removeLast();
    }
    EXPECT_EQ(allocatedBytes(big), 0u);
    EXPECT_EQ(readFile(small), smallBefore);

    // A file stored on the drive being read, an existing one or a new one
    // (here the folder's file system is a loop device over the small key's
    // image), is refused before any question with the words of a restore;
    // so is one whose drive cannot be told (its device is not listed).
    const std::string fresh = root / "fresh.img";
    const struct
    {
        const char* what;
        std::function<void()> tree;
        std::function<std::string(const std::string&)> said;
    } stored[] = {
        {"on the drive", [&] { writeFakeLoopDevice(root.path(), "loop7", fileSystemNumberOf(kept), small); },
         [&](const std::string& file) {
             return "<p>The image file " + file + " lies on the USB drive " + small
                 + ": an image is never saved onto the drive it is read from.</p><p>The USB key was not touched.</p>";
         }},
        {"where it lies cannot be told", [&] { std::filesystem::remove(root / "sys/block/vdz"); },
         [&](const std::string& file) {
             return "<p>Where the image file " + file + " would lie cannot be told: its device " + fileSystemNumberOf(kept)
                 + " is not among the kernel's block devices in " + root / "sys/block" + ". It could lie on the USB drive "
                 + small + ", which the save reads: choose a file on a local disk.</p><p>The USB key was not touched.</p>";
         }},
    };
    for (const auto& c : stored) {
        for (const std::string& file : {kept, fresh}) {
            SCOPED_TRACE(std::string(c.what) + ": " + file);
            c.tree();
            edit->setText(q(file));
            start->click();
            ASSERT_EQ(boxes.texts.size(), 3);
            EXPECT_EQ(boxes.texts[2].toStdString(), c.said(file));
            EXPECT_FALSE(window->isJobRunning());
            boxes.texts.removeLast();
            std::filesystem::remove_all(root / "sys");
            writeFakeLocalDisk(root.path());
        }
    }
    EXPECT_EQ(readFile(kept), smallBefore);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_TRUE(QrvTest::LeftBeside(fresh, ".part").empty());
    EXPECT_EQ(readFile(small), smallBefore);
}

// SIGINT during a key creation: the job ends at its next step, the key is
// unmounted, no box waits, and the program is asked to end with 128 + 2.
TEST_F(Window, InterruptEndsTheKeyCreationWithTheKeyUnmounted)
{
    const std::string package = writeCreationInputs();
    edit->setText(q(package));
    select(bigVolume);

    StopSignals stops;
    QObject::connect(&stops, &StopSignals::received, window.get(), &stickwriterWindow::interrupt);
    int quit = 0;
    QObject::connect(window.get(), &stickwriterWindow::quitRequested, [&](int status) { quit = status; });
    // The format is held until the signal came.
    std::atomic<bool> formatting{false};
    std::atomic<bool> hold{true};
    runner->onRun = [&](const std::vector<std::string>& argv) {
        if (argv[0] != "mkfs.fat")
            return;
        formatting = true;
        for (int i = 0; i < 2000 && hold; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    BoxAnswerer boxes(QMessageBox::Ok);
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("Are you sure"));
    for (int i = 0; i < 2000 && !formatting; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(formatting);
    ::raise(SIGINT);
    for (int i = 0; i < 2000 && !details->toPlainText().contains("Interrupted"); ++i)
        QTest::qWait(10);
    EXPECT_EQ(quit, 0); // the job is still running
    hold = false;
    waitIdle();
    for (int i = 0; i < 2000 && quit == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(quit, 128 + SIGINT);
    EXPECT_EQ(readFile(root / "proc/mounts").find(bigVolume), std::string::npos);
    EXPECT_TRUE(details->toPlainText().contains("USB key unmounted.")) << details->toPlainText().toStdString();
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
    EXPECT_TRUE(runner->callsOf("syslinux").empty());
    // No box is shown and the window goes: that the key was erased is in the
    // details and in the line the program leaves on its standard error.
    EXPECT_TRUE(details->toPlainText().endsWith("The USB key was erased and is not usable: create it again.\n"
                                                "USB key creation failed!"))
        << details->toPlainText().toStdString();
    EXPECT_EQ(window->closingMessage(), "stickwriter: stopped by SIGINT: USB key creation failed! The USB key was erased "
                                        "and is not usable: create it again.");
}

// A hangup (the session that started the program went away) is a stop as
// Ctrl-C and a kill are: the window is told, and the program asked to end
// with 128 + the signal; once the object goes, the handlers before are back.
TEST_F(Window, EveryStopSignalReachesTheWindow)
{
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(number));
        struct sigaction before{};
        ASSERT_EQ(::sigaction(number, nullptr, &before), 0);
        int quit = 0;
        {
            StopSignals stops;
            QObject::connect(&stops, &StopSignals::received, window.get(), &stickwriterWindow::interrupt);
            const QMetaObject::Connection noted = QObject::connect(
                window.get(), &stickwriterWindow::quitRequested, [&](int status) { quit = status; });
            struct sigaction taken{};
            ASSERT_EQ(::sigaction(number, nullptr, &taken), 0);
            // Raised only once taken: untaken, it would end the test program.
            ASSERT_NE(taken.sa_handler, SIG_DFL);
            ASSERT_NE(taken.sa_handler, SIG_IGN);
            ::raise(number);
            for (int i = 0; i < 2000 && quit == 0; ++i)
                QTest::qWait(10);
            QObject::disconnect(noted);
        }
        EXPECT_EQ(quit, 128 + number);
        struct sigaction after{};
        ASSERT_EQ(::sigaction(number, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// What is given to -r is judged before the question: a block device node by
// the device it names (a node of the drive's own loop device, or of its
// partition, lies on the drive, not on /dev), and anything else that is no
// regular file (a FIFO, which is never waited on) is no image.
TEST_F(Window, RestoreJudgesWhatItIsGivenBeforeTheQuestion)
{
    window->setRestoreImage(true);
    select(smallVolume);
    // The drive is an image file that the kernel serves as a loop device with
    // a partition, as a key image is when it is looked at.
    writeFakeLoopDevice(root.path(), "loop7", "7:7", small);
    writeFile(root / "sys/devices/virtual/block/loop7/loop7p1/dev", "259:7\n");
    writeFile(root / "sys/devices/virtual/block/loop7/loop7p1/partition", "1\n");
    const std::string fifo = root / "image.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        const char* what;
        std::string path;
        unsigned major = 0; // a block device node of these numbers
        unsigned minor = 0;
        std::string said;
    } cases[] = {
        {"the drive's loop device", root / "dev/loop7", 7, 7,
         " lies on the USB drive " + small + ": an image is never restored onto the drive it is read from."},
        {"its partition", root / "dev/loop7p1", 259, 7,
         " lies on the USB drive " + small + ": an image is never restored onto the drive it is read from."},
        {"a FIFO", fifo, 0, 0, " is a FIFO: an image is read from a file or a drive."},
    };
    BoxAnswerer boxes(QMessageBox::Cancel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.major != 0) {
            fs::create_directories(root / "dev");
            if (::mknod(c.path.c_str(), S_IFBLK | 0600, makedev(c.major, c.minor)) != 0) {
                std::cout << "[ SKIPPED  ] " << c.what << ": a block device node cannot be made here\n";
                continue;
            }
        }
        boxes.texts.clear();
        edit->setText(q(c.path));
        start->click();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n").toStdString();
        EXPECT_TRUE(boxes.texts[0].contains(q("The image file " + c.path + c.said).toHtmlEscaped()))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("The USB key was not touched."));
        EXPECT_FALSE(window->isJobRunning());
    }
    EXPECT_EQ(readFile(small), std::string(8 << 20, 'k'));
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(Window, RestoreAsksBeforeOverwritingAndRefusesToCloseMeanwhile)
{
    window->setRestoreImage(true);
    EXPECT_EQ(window->findChild<QLabel*>("tavrolixLbl")->text(), "Step 1: Restore an USB Key image file");
    EXPECT_EQ(start->text(), "Restore Image");
    const std::string image = root / "source.img";
    writeFile(image, std::string(1 << 20, 'R'));
    edit->setText(q(image));
    select(smallVolume);

    BoxAnswerer boxes(QMessageBox::Cancel);
    // An image larger than the drive is refused before the question.
    select(smallVolume);
    const std::string huge = root / "huge.img";
    makeSparseFile(huge, 16ull << 20);
    edit->setText(q(huge));
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("The image file holds 16 MB; the USB drive only 8 MB.")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("The USB key was not touched."));
    boxes.texts.clear();
    // A drive on offer is no image to restore from, the chosen one least of
    // all: refused before the question, nothing written.
    for (const std::string& drive : {small, big}) {
        edit->setText(q(drive));
        start->click();
        ASSERT_EQ(boxes.texts.size(), 1) << drive;
        EXPECT_TRUE(boxes.texts[0].contains(q(drive) + " is the USB drive")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("an image is never restored from a drive"));
        EXPECT_TRUE(boxes.texts[0].contains("The USB key was not touched."));
        EXPECT_FALSE(window->isJobRunning());
        boxes.texts.clear();
    }
    // Nor a file stored on the chosen drive (here the folder's file system
    // is a loop device over the small key's image): refused like a drive.
    writeFakeLoopDevice(root.path(), "loop7", fileSystemNumberOf(image), small);
    edit->setText(q(image));
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], q("<p>The image file " + image + " lies on the USB drive " + small
                                + ": an image is never restored onto the drive it is read from.</p>"
                                  "<p>The USB key was not touched.</p>"));
    EXPECT_FALSE(window->isJobRunning());
    boxes.texts.clear();
    std::filesystem::remove_all(root / "sys");
    writeFakeLocalDisk(root.path());
    edit->clear();
    EXPECT_EQ(readFile(small), std::string(8 << 20, 'k'));
    edit->setText(q(image));
    EXPECT_EQ(bar->format(), ""); // the reason goes with its cause

    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("Are you sure you want to erase all the content of the selected drive?"));
    EXPECT_TRUE(boxes.texts[0].contains(q(small)));
    EXPECT_FALSE(window->isJobRunning());
    EXPECT_EQ(readFile(small), std::string(8 << 20, 'k'));

    // The key is in use: the restore first takes it out of use, held here
    // until the close has been tried.
    writeFile(root / "proc/mounts", small + " " + smallVolume + " vfat rw 0 0\n");
    std::atomic<bool> hold{true};
    runner->onRun = [&](const std::vector<std::string>&) {
        for (int i = 0; i < 1000 && hold; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    boxes.answer = QMessageBox::Ok;
    start->click();
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(window->isJobRunning());
    window->close();
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_EQ(boxes.texts[2], "The image is being written onto the USB key. Wait for the end of the restore.");
    EXPECT_TRUE(window->isVisible());
    hold = false;
    waitIdle();

    const std::string written = readFile(small);
    EXPECT_EQ(written.substr(0, 1 << 20), std::string(1 << 20, 'R'));
    EXPECT_EQ(written.substr(1 << 20), std::string((8 << 20) - (1 << 20), 'k'));
    EXPECT_TRUE(details->toPlainText().endsWith("Image restored"));
    window->close();
    EXPECT_FALSE(window->isVisible());
}

// The drive is the one the erase question named: another one put in its
// place while the question was open (here another file at the image's path;
// on a machine, another key on the same device node) is not written, for a
// key creation as for a restore.
TEST_F(Window, ADriveThatChangedUnderTheQuestionIsNotWritten)
{
    const std::string package = writeCreationInputs();
    const std::string image = root / "source.img";
    writeFile(image, std::string(1 << 20, 'R'));

    const struct
    {
        bool restore;
        std::string drive;
        std::string file;
    } cases[] = {{false, big, package}, {true, small, image}};
    for (const auto& c : cases) {
        window->setRestoreImage(c.restore);
        edit->setText(q(c.file));
        select(volumeOf(c.drive));
        // The file replaced while the question is open: same path and
        // size, another file (a sparse one, so that any write shows).
        const uint64_t size = std::filesystem::file_size(c.drive);
        BoxAnswerer boxes(QMessageBox::Ok);
        boxes.beforeAnswer = [&](const QString& text) {
            if (!text.contains("Are you sure"))
                return;
            std::filesystem::remove(c.drive);
            makeSparseFile(c.drive, size);
        };
        start->click();
        ASSERT_GE(boxes.texts.size(), 1) << c.restore;
        EXPECT_TRUE(boxes.texts[0].contains("Are you sure"));
        waitIdle();
        const QString said = q(c.drive + ": the drive changed while the question was open: nothing was written.");
        EXPECT_TRUE(details->toPlainText().contains(said)) << details->toPlainText().toStdString();
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join("\n").toStdString();
        EXPECT_TRUE(boxes.texts[1].contains(said.toHtmlEscaped())) << boxes.texts[1].toStdString();
        EXPECT_EQ(allocatedBytes(c.drive), 0u) << c.restore;
        EXPECT_TRUE(runner->calls().empty()) << c.restore;
        EXPECT_FALSE(window->isJobRunning());
    }
}

// A drive that cannot be told when the question would be asked is not
// offered for erasing: here it is gone since it was chosen.
TEST_F(Window, ADriveGoneBeforeTheQuestionIsNotAskedAbout)
{
    const std::string image = root / "source.img";
    writeFile(image, std::string(1 << 20, 'R'));
    window->setRestoreImage(true);
    edit->setText(q(image));
    select(smallVolume);
    const QString shown = combo->currentText();
    std::filesystem::remove(small);
    BoxAnswerer boxes(QMessageBox::Ok);
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("The USB drive " + shown.toHtmlEscaped() + " is no longer listed"))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("The USB key was not touched."));
    EXPECT_FALSE(window->isJobRunning());
    EXPECT_FALSE(fileExists(small));
    EXPECT_TRUE(runner->calls().empty());
}

// What fails after the question but before the first write says that the key
// was not touched, with its cause.
TEST_F(Window, AFailureBeforeTheFirstWriteSaysTheKeyWasNotTouched)
{
    const std::string package = root / "Tavrolix_15.02.01.4567.tar.gz";
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        const char* cause;
    } cases[] = {
        {"package gone", [&] { std::filesystem::remove(package); }, "cannot be read: No such file or directory."},
        {"maintenance folder gone", [&] { std::filesystem::remove_all(data + "/maintenance/bin"); }, "maintenance folder"},
    };
    for (const auto& c : cases) {
        writeCreationInputs();
        edit->setText(q(package));
        select(bigVolume);
        BoxAnswerer boxes(QMessageBox::Ok);
        boxes.beforeAnswer = [&](const QString& text) {
            if (text.contains("Are you sure"))
                c.spoil();
        };
        start->click();
        waitIdle();
        ASSERT_EQ(boxes.texts.size(), 2) << c.what << ": " << boxes.texts.join("\n").toStdString();
        EXPECT_TRUE(boxes.texts[1].contains(c.cause)) << c.what << ": " << boxes.texts[1].toStdString();
        EXPECT_TRUE(boxes.texts[1].contains("The USB key was not touched.")) << c.what << ": " << boxes.texts[1].toStdString();
        EXPECT_TRUE(details->toPlainText().contains("The USB key was not touched.")) << c.what;
        EXPECT_TRUE(runner->calls().empty()) << c.what;
        EXPECT_EQ(allocatedBytes(big), 0u) << c.what;
    }
}
