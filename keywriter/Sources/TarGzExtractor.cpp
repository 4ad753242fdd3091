#include "TarGzExtractor.h"

#include "ArchiveSupport.h"
#include "PackageContents.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>

using Qrv::Tavrolix::InstallerLib::ExtractionOptions;
using Qrv::Tavrolix::InstallerLib::IsEntryBelow;
using Qrv::Tavrolix::InstallerLib::PackageEntryName;

namespace {

// The key's FAT file system keeps the times of a file, not its modes, owner,
// access lists or flags; nothing there is replaced.
constexpr int RestoreFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE;

} // namespace

TarGzExtractor::TarGzExtractor(const char* path) : archivePath(path != nullptr ? path : "") {}

namespace {

bool extractPackage(const TarGzExtractor& extractor, ExtractionOptions options, const char* message, uint64_t* files)
{
    const auto reader = extractor.checkedFile != nullptr
        ? std::make_unique<PackageReader>(*extractor.checkedFile, false)
        : std::make_unique<PackageReader>(extractor.archivePath, false);
    if (!reader->Opened())
        return false;
    if (extractor.checkedDigest != nullptr)
        reader->ExpectDigest(*extractor.checkedDigest);
    options.restore = RestoreFlags;
    options.before = exclusiveOnKey();
    options.stop = extractor.stop;
    return extractWithReports(*reader, std::move(options), message, extractor.progressCallback, files);
}

} // namespace

bool TarGzExtractor::extractAll(const char* destination, const char* message)
{
    ExtractionOptions options;
    options.destination = destination != nullptr ? destination : "";
    options.select = everyEntry;
    return extractPackage(*this, std::move(options), message, nullptr);
}

bool TarGzExtractor::extractEntries(const char* prefix, const char* destination, const char* message)
{
    extractedFiles = 0;
    // A package made with or without "./" in front of its names holds the
    // same entries: both sides are compared by their names.
    const std::string prefixName = PackageEntryName(prefix);
    ExtractionOptions options;
    options.destination = destination != nullptr ? destination : "";
    // Every entry below it, an empty file too: the microcode folder is the
    // package's, whole.
    options.select = [&prefixName](const std::string& name, archive_entry*) -> std::optional<std::string> {
        if (!IsEntryBelow(name.c_str(), prefixName))
            return std::nullopt;
        return prefixName.empty() ? name : name.substr(prefixName.size() + 1);
    };
    return extractPackage(*this, std::move(options), message, &extractedFiles);
}
