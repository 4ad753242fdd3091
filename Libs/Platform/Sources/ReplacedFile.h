#pragma once
// A file replaced whole: its new bytes go to a temporary file beside it,
// which is renamed over it once they are all written, so that a reader
// finds the old file or the new one, never a part of either. A failure at
// any step leaves the file as it was and no temporary file behind.
//
//   QrvPlatform::ReplacedFile file(path);
//   bool ok = file.Write(head, n) && file.Write(rest, m) && file.Commit();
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
        // The new file's mode. A temporary of a unique name is made private
        // and given exactly this mode; one of a fixed name is made with it
        // as open(2) makes a file, under the process's umask, and is never
        // changed afterwards (a FAT file system takes no chmod).
        mode_t mode = 0644;
        // Flushed to the disk (fsync) before the rename, so that a crash
        // leaves the old file or the new one whole. Off for a file made
        // again every moment, whose loss costs nothing.
        bool flush = true;
        // The temporary's name is `path` and this (one that a later run, a
        // person or a test knows, as ".part"); null: a unique name.
        const char* temporarySuffix = nullptr;
        // The replaced file freed by the releasing thread (FileRelease), not
        // by the rename on the caller's thread.
        bool releaseOld = true;
    };

    // The temporary made at once; IsOpen says whether it could be.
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
    // file as it was.
    bool Commit();

private:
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
