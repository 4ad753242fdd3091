// The key writer's own build run as the README runs it: installed in a folder
// of its own, its drive list in the user's settings, under xvfb-run, with a
// window manager and without; ended by its window's close or by a signal.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool onPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for the condition, polling, for at most `seconds`.
bool waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

std::string firstLine(const std::string& path)
{
    std::string text = fileExists(path) ? readFile(path) : std::string();
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// A client of the run's X display, with the authority its programs have.
class XClient
{
public:
    XClient(const std::string& display, const std::string& authority)
    {
        const char* old = std::getenv("XAUTHORITY");
        const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XAUTHORITY", authority.c_str(), 1);
        connection = xcb_connect(display.c_str(), nullptr);
        if (saved)
            ::setenv("XAUTHORITY", saved->c_str(), 1);
        else
            ::unsetenv("XAUTHORITY");
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
    }
    ~XClient()
    {
        if (connection != nullptr)
            xcb_disconnect(connection);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return connection != nullptr; }

    // The shown top-level window of the process, under a window manager's
    // frame or not; 0 while there is none.
    xcb_window_t shownWindowOf(pid_t pid)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        return find(root, static_cast<uint32_t>(pid), 0);
    }

    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    xcb_window_t find(xcb_window_t parent, uint32_t pid, int depth)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
        if (tree == nullptr)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        for (int i = 0; i < count && found == 0; ++i) {
            const xcb_window_t child = children[i];
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, child, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = property != nullptr && xcb_get_property_value_length(property) == 4
                && *static_cast<const uint32_t*>(xcb_get_property_value(property)) == pid;
            std::free(property);
            if (ours) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, child), nullptr);
                if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                    found = child;
                std::free(attributes);
            } else if (depth < 2) {
                found = find(child, pid, depth + 1); // inside a window manager's frame
            }
        }
        std::free(tree);
        return found;
    }

    xcb_connection_t* connection = nullptr;
};

// One run of the recipe: xvfb-run starts the script, which starts the window
// manager when asked, then the program, and notes the display, the
// program's pid and, once it ended, its exit status.
class RecipeRun
{
public:
    RecipeRun(const std::string& folder, const std::string& program, bool windowManager) : dir(folder)
    {
        const std::string script = dir + "/run.sh";
        writeFile(script, "echo \"$DISPLAY\" > display\n"
                          "echo \"$XAUTHORITY\" > authority\n"
                          "[ -n \"$WITH_WM\" ] && { evilwm >/dev/null 2>&1 & }\n"
                          "\"$PROGRAM\" >out 2>err &\n"
                          "echo $! > pid\n"
                          "wait $!\n"
                          "echo $? > status\n");
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // The tests' own window system (offscreen) is not the program's.
            const char* const set[] = {"HOME=", "DISPLAY=", "XAUTHORITY=", "WITH_WM=", "PROGRAM=", "QT_QPA_PLATFORM=",
                                       "TMPDIR="};
            if (std::none_of(std::begin(set), std::end(set), [&](const char* name) { return entry.rfind(name, 0) == 0; }))
                environment.push_back(entry);
        }
        environment.push_back("HOME=" + dir + "/home");
        // xvfb-run keeps its authority file in a temporary folder that it
        // removes only when it ends by itself: a run ended by a signal leaves
        // it in the test's folder.
        environment.push_back("TMPDIR=" + dir);
        environment.push_back("PROGRAM=" + program);
        if (windowManager)
            environment.push_back("WITH_WM=1");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // What xauth and the server say goes into the run's folder, for a
        // failure's message.
        std::vector<std::string> args{"xvfb-run", "-a", xvfbServerNumberOption(), "-e", dir + "/xvfb.err", "sh", script};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        for (const char* file : {"display", "authority", "pid", "status", "err", "xvfb.err"})
            fs::remove(dir + "/" + file);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/xvfb-run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&runner, "xvfb-run", &actions, &attributes, argv.data(), envp.data()) != 0)
            runner = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~RecipeRun()
    {
        // A run left over is ended as a user would end it first: xvfb-run
        // then stops its server and removes its files.
        if (runner > 0 && !ended) {
            ::kill(-runner, SIGTERM);
            if (!end(20)) {
                ::kill(-runner, SIGKILL);
                ::waitpid(runner, nullptr, 0);
            }
        }
    }
    RecipeRun(const RecipeRun&) = delete;
    RecipeRun& operator=(const RecipeRun&) = delete;

    bool started() const { return runner > 0; }
    // Whether xvfb-run ended (within the bound).
    bool end(double seconds)
    {
        ended = ended || waitFor([this] { return ::waitpid(runner, nullptr, WNOHANG) == runner; }, seconds);
        return ended;
    }
    bool endedEarly() { return ::waitpid(runner, nullptr, WNOHANG) == runner && (ended = true); }

    std::string file(const char* name) const { return firstLine(dir + "/" + name); }
    std::string text(const char* name) const
    {
        return fileExists(dir + "/" + name) ? readFile(dir + "/" + name) : std::string();
    }
    pid_t pid() const { return static_cast<pid_t>(std::atol(file("pid").c_str())); }

    // The display's server, as its lock file names it, noted while the run
    // is live: xvfb-run ends it without waiting for it.
    void noteServer()
    {
        const std::string display = file("display");
        if (display.size() > 1 && display[0] == ':')
            server = static_cast<pid_t>(std::atol(firstLine("/tmp/.X" + display.substr(1) + "-lock").c_str()));
    }
    // Whether the server noted has gone (within the bound). A server that
    // is still closing has given its lock file up but may still hold the
    // display's abstract socket, which a client tries first: a next run
    // that takes the same number would be reached through the old one.
    bool serverGone(double seconds) const
    {
        return server <= 0 || waitFor([this] { return ::kill(server, 0) != 0 && errno == ESRCH; }, seconds);
    }

private:
    std::string dir;
    pid_t runner = -1;
    pid_t server = -1;
    bool ended = false;
};

} // namespace

// At a close the program ends with 0, after a stop with 128 + the signal:
// the leak check of the sanitized build reports nothing of the libraries Qt
// loads (the GL driver's data is freed by no one before the exit).
TEST(StickwriterUnderXvfb, EndsWithZeroAtACloseAndWithTheSignalAfterAStop)
{
#if defined(__SANITIZE_THREAD__)
    // The README runs the dev build. Under the thread checker the program's
    // X11 libraries (Qt's plug-in, libxcb), which are not built with it, hand
    // events and locks to one another where it cannot see, and it ends with
    // its own status.
    GTEST_SKIP() << "the recipe is the dev build's, not the thread checker's";
#endif
    if (!onPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    // As the README has it: the program in a folder of its own, a key image
    // named in the settings.
    const std::string program = dir / "keywriter/bin/stickwriter";
    fs::create_directories(dir / "keywriter/bin");
    fs::copy_file(QRV_STICKWRITER_PATH, program);
    const std::string key = dir / "key.img";
    makeSparseFile(key, 2ull << 30);
    writeFile(dir / "home/.config/QRV/Tavrolix USB Creator.conf", "[General]\ndriveAllowList=" + key + "\n");

    const bool windowManager = onPath("evilwm");
    const struct
    {
        bool wm;
        int signal; // 0: the window's close
        const char* status;
    } cases[] = {{false, 0, "0"}, {false, SIGINT, "130"}, {false, SIGTERM, "143"}, {false, SIGHUP, "129"},
                 {true, 0, "0"},  {true, SIGINT, "130"},  {true, SIGTERM, "143"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wm ? "with" : "without") + " a window manager, "
                     + (c.signal == 0 ? std::string("closed") : std::string(strsignal(c.signal))));
        if (c.wm && !windowManager) {
            ADD_FAILURE() << "evilwm is not installed (tools/packages.txt)";
            continue;
        }
        // Two runs that start at once may take the same display number: the
        // one that lost it starts no server, and is run again, once the
        // earlier try ended (its files are in the same folder).
        std::unique_ptr<RecipeRun> run;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run.reset();
            run = std::make_unique<RecipeRun>(dir.path(), program, c.wm);
            ASSERT_TRUE(run->started());
            if (waitFor([&] { return !run->file("pid").empty() || run->endedEarly(); }, 60) && !run->file("pid").empty())
                break;
        }
        ASSERT_FALSE(run->file("pid").empty()) << run->text("xvfb-run.out");
        run->noteServer();
        // The server took its display before the script ran, yet on a loaded
        // machine a connection to it was refused once with the run live:
        // tried again for up to 60 s, and what the server said is in the
        // message when it still fails.
        std::unique_ptr<XClient> connection;
        waitFor([&] {
            connection = std::make_unique<XClient>(run->file("display"), run->file("authority"));
            return connection->connected();
        }, 60);
        XClient& client = *connection;
        ASSERT_TRUE(client.connected()) << run->file("display") << "\n" << run->text("xvfb.err");
        xcb_window_t window = 0;
        ASSERT_TRUE(waitFor([&] { return (window = client.shownWindowOf(run->pid())) != 0; }, 120))
            << run->text("err");
        if (c.signal == 0)
            client.askToClose(window);
        else
            ::kill(run->pid(), c.signal);
        ASSERT_TRUE(run->end(120)) << run->text("err");
        EXPECT_EQ(run->file("status"), c.status) << run->text("err");
        EXPECT_EQ(run->text("err").find("LeakSanitizer"), std::string::npos) << run->text("err");
        EXPECT_TRUE(run->serverGone(60)) << "the X server of " << run->file("display") << " did not end";
    }
}
