#pragma once
// The file root of a run and what the run holds under it: the root itself
// (the caller's QRV_ROOT, or a private folder removed at exit), the board
// network and the inter-process prefix of a simulated run, the lock file that
// keeps a second run off the same root, and the folders the runtime writes
// into.
#include <memory>
#include <string>
#include <vector>

class HostRoot {
public:
    // Why a root could not be taken; the text is one line for the user.
    struct Failure {
        int exitCode = 1;
        std::string text;
    };

    // Takes the root for this run. Simulated: QRV_ROOT when set, else a new
    // private folder; QRV_BOARD_NET is 127.0.0 and QRV_IPC_PREFIX one derived
    // from the root, each unless the caller set it. Then the lock: a root held
    // by a live run is a failure that removes, creates and truncates nothing;
    // holding it, what a killed run left under a derived prefix is removed,
    // so are the private roots killed runs left, and the rooted folders are
    // made.
    static std::unique_ptr<HostRoot> Take(bool simulate, Failure& failure);

    // Holding the lock: removes the inter-process objects under a prefix this
    // run chose, then gives the lock back. A private root goes with
    // everything in it on its own file system: a mount point inside it is
    // kept with its content, and no link is followed. One line for each
    // thing the removal left ("appcore: the private root's removal left
    // <path>: <why>"); the destructor, when this was not called, writes them
    // on stderr.
    std::vector<std::string> Release();
    ~HostRoot();
    HostRoot(const HostRoot&) = delete;
    HostRoot& operator=(const HostRoot&) = delete;

    // The root ("" for the real paths), whether this run made it, and where
    // the logs and the saved state are.
    const std::string& Path() const { return m_path; }
    bool Private() const { return m_private; }
    std::string LogFolder() const;
    std::string StateFolder() const;
    // The inter-process prefix of the run, and whether this run chose it.
    const std::string& IpcPrefix() const { return m_prefix; }
    bool OwnPrefix() const { return m_ownPrefix; }
    // What a killed run left under the prefix: shared memories, semaphores
    // and named locks. The count removed.
    int RemoveIpcObjects() const;

    // The lines for the run's log of the start's removal of abandoned
    // private roots: each root removed whole ("appcore: removed the private
    // root <path> a killed run left"), then what a removal left ("appcore:
    // an abandoned private root's removal left <path>: <why>").
    const std::vector<std::string>& AbandonedRootsLines() const { return m_abandonedLines; }

    // What killed simulated runs left of their private roots (under TMPDIR,
    // as this run makes its own): each folder whose lock no process holds and
    // that says it is private goes, with the inter-process objects under the
    // prefix its path gives, as `Release` removes a private root. `own` (this
    // run's root) and any root a live run holds are kept. The count removed
    // whole, their paths in `removed` when given; what could not be is named
    // in `left`, "<path>: <why>" each.
    static int RemoveAbandonedPrivateRoots(const std::string& own, std::vector<std::string>& left,
                                           std::vector<std::string>* removed = nullptr);

    // Makes the folder and every missing one above it, each 0755 whatever the
    // umask (folders already there keep their mode); false with errno set.
    static bool MakeFolders(const std::string& path);

    // The prefix a run on this root chooses (fixed per root, so a run after
    // a killed one finds what it left).
    static std::string PrefixForRoot(const std::string& root);

private:
    HostRoot() = default;

    std::string m_path;
    bool m_private = false;
    std::string m_prefix;
    bool m_ownPrefix = false;
    int m_lockFd = -1;
    bool m_released = false;
    std::vector<std::string> m_abandonedLines;
};
