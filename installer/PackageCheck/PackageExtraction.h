// The one extraction of a package that both tools use: the installer for its
// install script, the key writer for the microcode and the system archive.
// The entries are read by PackageReader's rules, each tool chooses which go
// where, and the rest is this loop's alone: the rule for links, stops and
// statuses, and the undoing of a failed extraction.
#pragma once

#include "PackageReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct archive_entry;

namespace Qrv::Tavrolix::InstallerLib {

struct ExtractionOptions {
    // The folder the entries go below, made when it is missing; empty: the
    // working directory.
    std::string destination;
    // libarchive's restore options (ARCHIVE_EXTRACT_PERM, ...). Writing
    // through a symbolic link and ".." in a path are refused whatever they
    // are.
    int restore = 0;
    // Where an entry goes, as a path below the destination; nullopt passes
    // it over. `name` is the entry's name by PackageEntryName.
    std::function<std::optional<std::string>(const std::string& name, archive_entry* entry)> select;
    // Called before each selected entry is written, with the destination
    // (resolved) and the entry's path below it: a text fails the extraction
    // with it, before anything of the entry is written or set aside.
    std::function<std::string(const std::string& destination, const std::string& below, archive_entry* entry)> before;
    // Called after each block written and after each entry.
    std::function<void()> progress;
    // Looked at after each header, and before each block of an entry while
    // it has data left: a stop ends the extraction as a failure
    // ("Interrupted"). An entry whose last byte is written is finished.
    const std::atomic<bool>* stop = nullptr;
    // What is in an entry's way (a file, a link, an empty folder) is
    // replaced; without it, it fails the extraction and is left as it is.
    bool replace = true;
};

struct ExtractionResult {
    // Every selected entry was written and the package was read to its end
    // and found whole.
    bool done = false;
    // When the package was found damaged: the words that follow its name
    // (PackageReader::DamageText).
    std::string damage;
    // When it failed otherwise: why ("Interrupted", a write's error).
    std::string failure;
    // Files and links written.
    uint64_t files = 0;
};

// Extracts the entries that `options.select` takes. A hard link is written
// only to a file this extraction wrote. Anything but ARCHIVE_OK from the
// writer fails the extraction. Unless it is done, every file and folder it
// made is removed again, so that nothing of a package that failed (an
// install script above all) is left behind, and whatever was there before
// it is as it was: a file, link or empty folder an entry replaced comes
// back with its content, and the folders it wrote in or a folder entry
// named get their modes and times back. A destination that was there
// stays. Each change is noted in a journal before it is made
// (ExtractionJournal.h): when the process is killed before it could undo
// them, the next run's RecoverKilledExtractions does.
ExtractionResult ExtractPackage(PackageReader& reader, const ExtractionOptions& options);

} // namespace Qrv::Tavrolix::InstallerLib
