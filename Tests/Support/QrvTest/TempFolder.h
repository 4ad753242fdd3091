#pragma once
// The tests' temporary folders: under the machine's temporary folder as the
// product takes it (TMPDIR, else /tmp), never at a fixed place. `./dev.sh
// test` and `./dev.sh tsan` give each run a temporary folder of its own and
// end by naming whatever the run left in it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace QrvTest {

// The temporary folder: TMPDIR when set, else /tmp.
inline std::string TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// "<temporary folder>/<stem>XXXXXX", a pattern for mkdtemp or mkstemp.
inline std::string TempPattern(const std::string& stem) { return TemporaryFolder() + "/" + stem + "XXXXXX"; }

// A new folder "<temporary folder>/<stem>XXXXXX"; "" when none can be made.
inline std::string MakeTempFolder(const std::string& stem)
{
    std::string pattern = TempPattern(stem);
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

namespace Detail {
// Never destroyed: the exit handler below runs after the static destructors
// of everything made after its registration.
inline std::vector<std::string>& FoldersRemovedAtExit()
{
    static auto* folders = new std::vector<std::string>();
    return *folders;
}
// The process that asked: a child forked from it that ends by exit() runs
// the handler too, and must leave the parent's folders alone.
inline pid_t& FoldersOwner()
{
    static pid_t owner = 0;
    return owner;
}
inline void RemoveFoldersAtExit()
{
    if (::getpid() != FoldersOwner()) {
        return;
    }
    for (const std::string& folder : FoldersRemovedAtExit()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
} // namespace Detail

// Removes the folder once more as the process exits. A process-wide writer
// made during the test (the log server, a session log) writes its last lines
// as the process ends, and makes the folders of its files again for them,
// after the test removed its root: registered before such a writer is made,
// this removal runs after it.
inline void RemoveAtExit(const std::string& folder)
{
    static const bool registered = (Detail::FoldersRemovedAtExit(), std::atexit(&Detail::RemoveFoldersAtExit) == 0);
    (void)registered;
    if (Detail::FoldersOwner() != ::getpid()) {
        // A forked child's own folders only.
        Detail::FoldersOwner() = ::getpid();
        Detail::FoldersRemovedAtExit().clear();
    }
    Detail::FoldersRemovedAtExit().push_back(folder);
}

// A folder of the test's own, removed with what it holds when it goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem) : m_path(MakeTempFolder(stem)) {}
    ~TempFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // "" when it could not be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// TMPDIR set to `folder` while this lives, then back as it was. A death
// test's child starts the test program again, makes its own temporary
// folders (fixtures, environments) and dies without removing them: with the
// parent's TMPDIR inside a folder the parent removes, they go with it.
class TemporaryFolderIn {
public:
    explicit TemporaryFolderIn(const std::string& folder)
    {
        if (const char* old = std::getenv("TMPDIR")) {
            m_had = true;
            m_old = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderIn()
    {
        if (m_had) {
            ::setenv("TMPDIR", m_old.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TemporaryFolderIn(const TemporaryFolderIn&) = delete;
    TemporaryFolderIn& operator=(const TemporaryFolderIn&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace QrvTest
