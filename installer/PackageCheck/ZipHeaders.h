// Whether a zip file's local headers agree with its central directory. A
// zip names each entry twice: in the local header before its data, and in
// the central directory at the file's end. Readers differ in which they
// trust (libarchive's seekable reader the directory, unzip both, a streaming
// reader the local headers), so a file in which they disagree reads as
// different archives: it is damaged.
#pragma once

#include "PackageFile.h"

namespace Qrv::Tavrolix::InstallerLib {

enum class ZipHeaders {
    // Every entry of the directory has a local header with the same name
    // and compression method, and the same CRC-32 and sizes where the
    // local header (or its data descriptor) gives them.
    Agree,
    Disagree,
    // No end-of-directory record, or a directory that does not fit the
    // file: the file was cut or is no zip.
    NoDirectory,
    ReadError,
};

ZipHeaders CheckZipHeaders(const PackageFile& file);

} // namespace Qrv::Tavrolix::InstallerLib
