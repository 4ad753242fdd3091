#include "ZipExtractor.h"

#include "ArchiveSupport.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

#include <archive.h>

#include <memory>

ZipExtractor::ZipExtractor(const char* path) : archivePath(path != nullptr ? path : "") {}

bool ZipExtractor::extractAll(const char* destination, const char* message)
{
    const auto opened = checkedFile != nullptr ? std::make_unique<PackageReader>(*checkedFile, true)
                                               : std::make_unique<PackageReader>(archivePath, true);
    PackageReader& reader = *opened;
    if (!reader.Opened())
        return false;
    Qrv::Tavrolix::InstallerLib::ExtractionOptions options;
    options.destination = destination != nullptr ? destination : "";
    // No restore options: the key's FAT file system keeps neither owners nor
    // modes. Nothing there is replaced: every entry is made exclusively.
    options.restore = ARCHIVE_EXTRACT_NO_OVERWRITE;
    options.before = exclusiveOnKey();
    options.select = everyEntry;
    options.stop = stop;
    return extractWithReports(reader, std::move(options), message, progressCallback);
}
