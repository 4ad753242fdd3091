#include "ZipExtractor.h"

#include "ArchiveSupport.h"

ZipExtractor::ZipExtractor(const char* path) : archivePath(path != nullptr ? path : "") {}

bool ZipExtractor::extractAll(const char* destination, const char* message)
{
    // No restore options: the key's FAT file system keeps neither owners nor modes.
    return extractWholeArchive(archivePath, true, destination != nullptr ? destination : "", message,
                               progressCallback, 0, stop);
}
