/*
 * Reads package archives through libarchive and PackageReader, extracts them with progress
 * reports, and checks archives and microcode files against what is expected. The same opened
 * reader goes from call to call, and its position moves on as it is read, so a walk or an
 * extraction starts where the reader stands. Problems travel back as text, where an empty string
 * means none, and messages to the progress callback without a percentage carry -1. After a failed
 * read the rest of the file is read first, so that damage can be named ahead of libarchive's own
 * message.
 */
#include "ArchiveSupport.h"

#include "DriveOperations.h"

#include "PackageContents.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

using Qrv::Tavrolix::InstallerLib::ExtractionOptions;
using Qrv::Tavrolix::InstallerLib::ExtractionResult;

uint64_t getFileSize(const char* path)
{
    struct stat st{};
    // A null path and a failed stat give the same all ones value, which extractionPercentage takes
    // as an unknown size.
    if (path == nullptr || ::stat(path, &st) != 0)
        return ~uint64_t{0};
    return static_cast<uint64_t>(st.st_size);
}

int extractionPercentage(uint64_t consumed, uint64_t archiveSize)
{
    // An unknown (all ones) or empty size gives no percentage to compute.
    if (archiveSize == 0 || archiveSize == ~uint64_t{0})
        return 0;
    // The fraction is cut off, not rounded: 199 of 200 bytes is 99.5 and gives 99.
    return static_cast<int>(static_cast<double>(consumed) / static_cast<double>(archiveSize) * 100.0);
}

std::string archiveFailureText(PackageReader& reader, const std::string& path)
{
    // The damage text is asked for only after the rest of the file is read, so this call must stay
    // first.
    reader.ReadToEnd();
    const std::string damage = reader.DamageText();
    if (!damage.empty())
        return path + " " + damage;
    // libarchive returns null when it has set no message, and a std::string must not be built from
    // null.
    const char* text = archive_error_string(reader.Get());
    return text != nullptr ? text : "archive error";
}

std::unique_ptr<PackageReader> openArchiveReader(const std::string& path, bool zip)
{
    auto reader = std::make_unique<PackageReader>(path, zip);
    if (!reader->Opened())
        return nullptr;
    return reader;
}

bool forEachEntry(PackageReader& reader, const std::function<bool(archive_entry*)>& visit, std::string& error)
{
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = reader.NextHeader(&entry);
        if (status == ARCHIVE_EOF)
            return true;
        // Only ARCHIVE_OK lets the walk go on; any status other than it and the end, a warning
        // included, is a failure.
        if (status != ARCHIVE_OK) {
            error = archiveFailureText(reader, reader.Path());
            return false;
        }
        // A visitor that has found what it wants stops the walk without an error, so the caller
        // cannot tell this from the end of the archive by the result.
        if (!visit(entry))
            return true;
    }
}

void reportProgressText(ProgressCallback* callback, const std::string& text)
{
    // Both are tested: the pointer may be null, and the callback it points to may be empty.
    if (callback != nullptr && *callback)
        (*callback)(text, -1);
}

std::optional<std::string> everyEntry(const std::string& name, archive_entry*)
{
    return name;
}

std::function<std::string(const std::string&, const std::string&, archive_entry*)> exclusiveOnKey()
{
    // Copies of the returned function share this one set through the pointer, so folders seen by
    // one copy are known to the others. Each call of exclusiveOnKey starts with an empty set.
    auto seen = std::make_shared<std::set<std::string>>();
    return [seen](const std::string& destination, const std::string& below, archive_entry* entry) -> std::string {
        // A hard link is told by its link target, not by its file type, hence the second test.
        const bool link = archive_entry_filetype(entry) == AE_IFLNK || archive_entry_hardlink(entry) != nullptr;
        if (link)
            return (destination.empty() ? below : destination + "/" + below)
                + " is a link, which the key's FAT file system cannot hold: nothing is written for it.";
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        std::string path = destination;
        const std::vector<std::string_view> parts = Qrv::Tavrolix::InstallerLib::PathComponents(below);
        // The path grows by one name per round: destination "/k" and below "a/./b" check "/k/a" as
        // a folder, skip ".", then check "/k/a/b" as the entry itself.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].empty() || parts[i] == ".")
                continue;
            path += (path.empty() || path.back() == '/' ? "" : "/") + std::string(parts[i]);
            const bool last = i + 1 == parts.size();
            // A folder on the way that is not there yet is made by the writer.
            if (!last && seen->count(path) != 0)
                continue;
            // The last name is checked even when its path is in the set; only folders on the way
            // are skipped. They enter the set once they have passed.
            if (std::string problem = keyNameProblem(path, folder || !last); !problem.empty())
                return problem;
            if (!last)
                seen->insert(path);
        }
        return {};
    };
}

bool extractWithReports(PackageReader& reader, ExtractionOptions options, const char* message,
                        ProgressCallback* callback, uint64_t* files)
{
    const std::string text = message != nullptr ? message : "";
    const uint64_t size = reader.FileSize();
    // The options are this function's own copy, so the caller's keep their progress hook. The
    // lambda refers to locals, which outlive the extraction that calls it.
    options.progress = [&] {
        if (callback != nullptr && *callback)
            (*callback)(text, extractionPercentage(reader.BytesRead(), size));
    };
    const ExtractionResult result = Qrv::Tavrolix::InstallerLib::ExtractPackage(reader, options);
    if (!result.done)
        reportProgressText(callback, result.damage.empty() ? result.failure : reader.Path() + " " + result.damage);
    // The count is handed over after a failure too.
    if (files != nullptr)
        *files = result.files;
    return result.done;
}

std::string zipArchiveProblem(const Qrv::Tavrolix::InstallerLib::PackageFile& file, const std::string& what,
                              const std::function<void(archive_entry*)>& visit)
{
    PackageReader reader(file, true);
    if (!reader.Opened())
        return "Cannot open the " + what;
    // Serves the three places below where reading can fail, and prefers the damage text as
    // archiveFailureText does.
    auto failed = [&] {
        reader.ReadToEnd();
        const std::string damage = reader.DamageText();
        if (!damage.empty())
            return "The " + what + " " + damage;
        const char* text = archive_error_string(reader.Get());
        return "Cannot read the " + what + ": " + (text != nullptr ? text : "archive error");
    };
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = reader.NextHeader(&entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return failed();
        // The visitor sees the entry before its data is checked, so what it gathers counts only
        // when the final result is empty.
        visit(entry);
        // An entry's CRC-32 is checked once its data is read to its end.
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        int data = ARCHIVE_OK;
        // The blocks are thrown away; reading them is the whole purpose.
        while ((data = reader.ReadDataBlock(&block, &length, &offset)) == ARCHIVE_OK) {
        }
        if (data != ARCHIVE_EOF)
            return failed();
    }
    // What follows the last entry is read too, and a failure there also fails the archive.
    if (!reader.ReadToEnd())
        return failed();
    return {};
}

std::string microcodeOnKeyProblem(const std::vector<Qrv::Tavrolix::InstallerLib::MicrocodeFile>& counted,
                                  const std::string& microcodeFolder)
{
    for (const Qrv::Tavrolix::InstallerLib::MicrocodeFile& file : counted) {
        // Normalizing tidies the path for the lookup and the message: "/k/m" and "./a.bin" give
        // "/k/m/a.bin".
        const std::string path = std::filesystem::path(microcodeFolder + "/" + file.name).lexically_normal().string();
        std::error_code ec;
        const bool regular = std::filesystem::is_regular_file(path, ec);
        const uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
        // The error code is tested after both calls, so a size that cannot be read counts as a
        // missing file.
        if (!regular || ec)
            return "The microcode file " + file.name + " of the package is not on the key (" + path + ")";
        if (size != file.size)
            return "The microcode file " + file.name + " of the package is on the key at another size: "
                + std::to_string(size) + " instead of " + std::to_string(file.size) + " bytes (" + path + ")";
    }
    return {};
}
