#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {
class PackageFile;
class PackageReader;
struct ExtractionOptions;
struct MicrocodeFile;
}
using Qrv::Tavrolix::InstallerLib::PackageReader;

// The archive file's size in bytes; all ones when it cannot be read.
uint64_t getFileSize(const char* path);

// Percentage of the archive file consumed: raw bytes read over the file's size.
int extractionPercentage(uint64_t consumed, uint64_t archiveSize);

// A reader opened on an archive file: zip, or gzip-compressed tar
// (PackageReader, by the packages' one reading rule). Null when the file
// cannot be opened as such.
std::unique_ptr<PackageReader> openArchiveReader(const std::string& path, bool zip);

// Hands the reader's entries in archive order to `visit` until it returns
// false or the archive ends (true). False when the reading fails, with its
// cause (archiveFailureText).
bool forEachEntry(PackageReader& reader, const std::function<bool(struct archive_entry*)>& visit, std::string& error);

// Hands a message (no percentage) to the progress callback, if any.
void reportProgressText(ProgressCallback* callback, const std::string& text);

// Why the reading of an archive failed: its damage when the rest of the
// file shows one ("<path> is damaged (its checksum does not match)"), else
// libarchive's text.
std::string archiveFailureText(PackageReader& reader, const std::string& path);

// The selection of a whole extraction: every entry, below the destination
// by its name.
std::optional<std::string> everyEntry(const std::string& name, struct archive_entry* entry);

// The check the key writer's extractions make before each entry they write
// on the key (ExtractionOptions::before): every file and folder is made
// there exclusively, and the folders on its way must be there under their
// very names (keyNameProblem), so that two names the key's FAT file system
// holds as one fail the extraction instead of one being written over the
// other. A link, which FAT cannot hold, fails it too. Each folder on the way
// is looked at once.
std::function<std::string(const std::string& destination, const std::string& below, struct archive_entry* entry)>
exclusiveOnKey();

// Runs the installer's and the key writer's one extraction on an opened
// reader, with the key writer's reports: "message" and the percentage of
// the archive file read while it writes, and the cause of a failure as a
// text without percentage. `files`, when given, receives the count of files
// written.
bool extractWithReports(PackageReader& reader, Qrv::Tavrolix::InstallerLib::ExtractionOptions options,
                        const char* message, ProgressCallback* callback, uint64_t* files = nullptr);

// Reads a zip archive whole by the packages' one rule (every entry's data
// against its CRC-32, the names as the key's FAT takes them), as the system
// archive is read before the key is erased. Empty when it is whole, else
// why not, naming it as "what" ("system archive <path>": "The system
// archive <path> is damaged ...").
// `visit` sees each entry.
std::string zipArchiveProblem(const Qrv::Tavrolix::InstallerLib::PackageFile& file, const std::string& what,
                              const std::function<void(struct archive_entry*)>& visit);

// Whether each microcode file the package check counted is in the key's
// microcode folder with its size: empty when every one is, else the first
// one that is not and why.
std::string microcodeOnKeyProblem(const std::vector<Qrv::Tavrolix::InstallerLib::MicrocodeFile>& counted,
                                  const std::string& microcodeFolder);
