#include "ZipExtractor.h"

#include "ArchiveSupport.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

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
    // No restore options: the key's FAT file system keeps neither owners nor modes.
    options.restore = 0;
    options.select = everyEntry;
    options.stop = stop;
    return extractWithReports(reader, std::move(options), message, progressCallback);
}
