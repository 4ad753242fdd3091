// What an extraction changes in the folder it writes in, noted in a journal
// file before each change is made. A failed extraction undoes its changes by
// these notes; so does the next run of either tool for an extraction whose
// process was killed before it could (RecoverKilledExtractions at its start),
// so that what it set aside is never left hidden under a name of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

// One change, named by its path below the extraction's base folder (plain
// names joined by slashes, never "." or "..").
struct ExtractionChange {
    enum class Kind : char {
        // A folder the extraction makes.
        MadeFolder = 'F',
        // A file or link the extraction makes.
        MadeFile = 'N',
        // The file just made: its identity, so that only it is removed.
        Wrote = 'W',
        // What was in an entry's way, renamed to `aside` in its own folder.
        SetAside = 'A',
        // A folder that was there, with its modes and times before the
        // extraction wrote in it or gave it an entry's.
        Kept = 'K',
        // The extraction is done: what it set aside goes.
        Done = 'D',
    };
    Kind kind = Kind::MadeFile;
    std::string path;
    std::string aside;
    bool folder = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    timespec accessed {};
    timespec modified {};
};

// The journal of one extraction, held open and locked (flock) while it runs,
// so that a recovery in another process leaves a live extraction alone.
class ExtractionJournal {
public:
    // A new journal in `folder` (made when missing) for an extraction below
    // `base`, an absolute folder without links, open as `baseFd`. Null, with
    // `error` set, when it cannot be made.
    static std::unique_ptr<ExtractionJournal> Create(const std::string& folder, const std::string& base, int baseFd,
                                                     std::string& error);
    ~ExtractionJournal();
    ExtractionJournal(const ExtractionJournal&) = delete;
    ExtractionJournal& operator=(const ExtractionJournal&) = delete;

    const std::string& Path() const { return path_; }
    // Notes a change before it is made. A set-aside is flushed to the disk
    // first: the rename it announces must never outlive its note. False
    // when the note cannot be written (the change must then not be made).
    bool Note(const ExtractionChange& change);
    const std::vector<ExtractionChange>& Changes() const { return changes_; }
    // The extraction ended: the journal goes. When some of what was set aside
    // could not be put back, `left` is kept instead (written anew), for a
    // later run to put back.
    void Finish(const std::vector<ExtractionChange>& left);

private:
    ExtractionJournal() = default;
    bool Append(const std::string& record, bool flush);

    std::string folder_;
    std::string name_;
    std::string path_;
    std::string header_;
    int fd_ = -1;
    int folderFd_ = -1;
    bool folderFlushed_ = false;
    // Anything was set aside: the end's note is flushed too.
    bool setAside_ = false;
    std::vector<ExtractionChange> changes_;
};

// What undoing a list of changes did.
struct UndoOutcome {
    // The paths (below the base) put back where they were.
    std::vector<std::string> putBack;
    // Files and folders the extraction made that were removed.
    size_t removed = 0;
    // What was set aside and could not be put back, as set-aside changes
    // (what a journal keeps for a later run), and why (one reason each).
    std::vector<ExtractionChange> left;
    std::vector<std::string> reasons;
};

// "<base>/<path> could not be put back (<reason>): it is kept as <the name
// it was set aside under>."
std::string NotPutBackText(const std::string& base, const ExtractionChange& aside, const std::string& reason);

// Undoes `changes` below the folder open as `baseFd`, as a failed extraction
// does: what it made goes (a file only when it is still the one it wrote),
// what it set aside comes back at its own name (only when it is still the
// file set aside, and never over another), and no link on the way is
// followed. The folders' modes and times come last, from RestoreFolders.
UndoOutcome UndoChanges(int baseFd, const std::vector<ExtractionChange>& changes);
// Gives the folders noted as kept their modes and times back (after the
// journal is finished: its own removal moves its folder's times).
void RestoreFolders(int baseFd, const std::vector<ExtractionChange>& changes);
// A done extraction: what it set aside is removed.
void RemoveSetAside(int baseFd, const std::vector<ExtractionChange>& changes);

// `below` after `base` with one slash between them (either may be empty).
std::string JoinedPath(const std::string& base, const std::string& below);

// Opens the folder holding `below` without following a link on the way;
// `leaf` is its last name. -1 with errno set when it cannot be.
int OpenParentBelow(int baseFd, const std::string& below, std::string& leaf);

// The folder this process's extractions keep their journals in (made when
// missing), unless it is empty: each extraction's own base folder then (the
// nearest folder of its destination that is there when it starts). A tool
// sets it once at its start, to the folder its recovery reads.
void SetExtractionJournalFolder(const std::string& folder);
std::string ExtractionJournalFolder();

// What RecoverKilledExtractions did, in sentences for the screen and the log.
struct ExtractionRecovery {
    std::vector<std::string> lines;
    // Something a killed run had set aside is still not back where it was.
    bool incomplete = false;
    // Anything was found to do at all.
    bool found() const { return !lines.empty(); }
};

// Reads the journals that killed runs left in `folder` (their lock is free)
// and undoes what each noted: what it set aside is put back, what it made is
// removed, the folders' modes and times come back; a journal of an
// extraction that was done has what it set aside removed. Journals of
// another account, or that others may write, are not acted on. A journal
// whose set-aside files cannot all be put back is kept, holding only those.
ExtractionRecovery RecoverKilledExtractions(const std::string& folder);

} // namespace Qrv::Tavrolix::InstallerLib
