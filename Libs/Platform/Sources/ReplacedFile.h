#pragma once
// A file replaced whole: its new bytes go to a temporary file beside it,
// which is renamed over it once they are all written, so that a reader
// finds the old file or the new one, never a part of either. A failure at
// any step leaves the file as it was and no temporary file behind.
//
//   QrvPlatform::ReplacedFile file(path);
//   bool ok = file.Write(head, n) && file.Commit();
//
// Every writer has a temporary of its own, made new (never a name that
// another writer or a leftover holds, never a link, a pipe or a device), and
// locked (flock) from its making to its rename. So two writers of one file
// never write into one temporary: each commit leaves a whole file, the
// writer's own or, once a later one committed, that one's. A writer killed
// between its temporary and its rename leaves the temporary behind; the next
// writer of the same file removes it, and any other the file's writers left
// that nobody holds locked, as it makes its own: each a regular file of this
// account, as is the one at the fixed name "<file><suffix>" that writers of
// before took as their temporary (and truncated for their own bytes).
//
// What may differ between files is in the options: whether the bytes are
// flushed to the disk before the rename, the mode, the temporary's name and
// how the replaced file is freed.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace QrvPlatform {

class ReplacedFile {
public:
    struct Options {
        // The new file's mode: exact, or under the process's umask as
        // open(2) makes a file, and then never changed afterwards (a FAT
        // file system takes no chmod): see temporarySuffix.
        mode_t mode = 0644;
        // Flushed to the disk (fsync) before the rename, and the folder
        // after it, so that a crash leaves the old file or the new one
        // whole. Off for a file made again every moment, whose loss costs
        // nothing.
        bool flush = true;
        // The temporary's name: `path`, this (".part": what a person knows
        // for a file being written), ".qrv-" and six letters or digits of its
        // own. Given, the temporary is made with `mode` under the umask;
        // null, it is made private and then given exactly `mode`.
        const char* temporarySuffix = nullptr;
        // The replaced file freed by the releasing thread (FileRelease), not
        // by the rename on the caller's thread.
        bool releaseOld = true;
    };

    // The temporary made at once (errno set when it could not be: IsOpen).
    explicit ReplacedFile(std::string path);
    ReplacedFile(std::string path, const Options& options);
    // Not committed: the temporary removed, the file as it was.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The temporary's descriptor, for a check of where it lies; -1 when it
    // could not be made.
    int Descriptor() const { return m_fd; }
    // The bytes appended whole; false on a failure, and the file is then
    // never committed.
    bool Write(const void* data, std::size_t size);
    // Flushed (as the options say), closed and renamed over the file; false
    // on any failure or an earlier one, the temporary then removed and the
    // file as it was. The folder's flush after the rename is not judged:
    // the file is replaced by then, and some file systems flush no folder.
    bool Commit();

    // True for the name of a temporary (a folder's entry, not a path) that
    // a ReplacedFile of `name` with this suffix (null: none) makes.
    static bool IsTemporaryOf(const std::string& name, const char* temporarySuffix, const std::string& entry);

private:
    void Make();
    void Abandon();

    std::string m_path;
    std::string m_temporary;
    Options m_options;
    int m_fd = -1;
    bool m_failed = false;
};

// The bytes written whole to `fd`, through short writes and interruptions;
// false (errno set) on a failure.
bool WriteAll(int fd, const void* data, std::size_t size);

} // namespace QrvPlatform
