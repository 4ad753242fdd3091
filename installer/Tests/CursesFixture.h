// A curses screen driven by keys written into a pipe, for steps run in the
// test process.
#pragma once

#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/Wizard.h"
#include "StepTree.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace InstallerTest {

using Qrv::Tavrolix::InstallerWizard::Window;

// A curses screen of 25 x 80 writing to /dev/null, keys from a pipe.
class Curses : public ::testing::Test {
protected:
    void SetUp() override
    {
        lines_ = std::make_unique<ScopedEnv>("LINES", "25");
        cols_ = std::make_unique<ScopedEnv>("COLUMNS", "80");
        ASSERT_EQ(::pipe(keys_), 0);
        out_ = std::fopen("/dev/null", "w");
        in_ = ::fdopen(keys_[0], "r");
        screen_ = newterm("xterm", out_, in_);
        ASSERT_NE(screen_, nullptr);
        set_term(screen_);
        start_color();
        noecho();
        raw();
    }
    void TearDown() override
    {
        endwin();
        delscreen(screen_);
        std::fclose(out_);
        std::fclose(in_);
        if (keys_[1] >= 0) {
            ::close(keys_[1]);
        }
    }
    // Writes the keys, then ends the input: a step that waits for more
    // reads end-of-input and gives up instead of waiting for ever.
    void LastKeys(const std::string& k)
    {
        Keys(k);
        ::close(keys_[1]);
        keys_[1] = -1;
    }
    static std::string Down()
    {
        const char* s = tigetstr(const_cast<char*>("kcud1"));
        return s != nullptr && s != reinterpret_cast<char*>(-1) ? s : "\x1bOB";
    }
    static std::string Up()
    {
        const char* s = tigetstr(const_cast<char*>("kcuu1"));
        return s != nullptr && s != reinterpret_cast<char*>(-1) ? s : "\x1bOA";
    }
    void Keys(const std::string& k) { ASSERT_EQ(::write(keys_[1], k.data(), k.size()), static_cast<ssize_t>(k.size())); }

    static std::string Row(Window* win, int y, int x = 0, int n = -1)
    {
        char buf[256] = {};
        if (n < 0) {
            n = getmaxx(win) - x;
        }
        mvwinnstr(win, y, x, buf, n);
        return buf;
    }
    static std::string Trim(std::string s)
    {
        while (!s.empty() && s.back() == ' ') {
            s.pop_back();
        }
        return s;
    }

    std::unique_ptr<ScopedEnv> lines_;
    std::unique_ptr<ScopedEnv> cols_;
    int keys_[2] = {-1, -1};
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
};

// A step run in a curses screen, in the work folder, with an empty mount
// table and a kernel command line in the root.
class CursesSteps : public Curses, public ImageTree {
protected:
    void SetUp() override
    {
        Curses::SetUp();
        set_escdelay(25);
        Qrv::Tavrolix::InstallerWizard::InstallWizard::CloseLog();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(work.Path());
        root.Write("etc/mtab", "");
        root.Write("proc/cmdline", "BOOT_IMAGE=/boot/vmlinuz\n");
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_);
        Qrv::Tavrolix::InstallerWizard::InstallWizard::CloseLog();
        Curses::TearDown();
    }
    std::string Log() { return work.Read("installer.log"); }

    std::filesystem::path old_;
};

} // namespace InstallerTest
