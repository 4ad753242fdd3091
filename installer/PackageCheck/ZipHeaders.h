// Whether a zip file reads as one archive whichever reader takes it. A zip
// names each entry twice: in the local header before its data, and in the
// central directory at the file's end. Readers differ in which they trust
// (libarchive's seekable reader the directory, unzip both, a streaming
// reader the local headers) and in how they take what the directory leaves
// open (which entries are folders, whether two of them may share bytes), so
// a file in which these disagree reads as different archives: it is damaged.
// The directory is read entry by entry, never by the size the file claims
// for it: each reading is bounded by one entry's largest size, and what is
// kept of an entry (where its bytes lie) is kept only once the entry is
// read and found sound, so it grows with what the file holds, never with
// what it claims.
#pragma once

#include "PackageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

enum class ZipHeaders {
    // Every entry of the directory has a local header with the same name,
    // compression method and encryption, and the same CRC-32 and sizes where
    // the local header (or its data descriptor) gives them; the entries'
    // headers, data and descriptors lie apart and before the directory.
    Agree,
    Disagree,
    // Two entries share bytes (one local header named twice among them), or
    // an entry reaches into the directory.
    Overlap,
    // An entry that its attributes call a folder, whose name does not: unzip
    // writes it as a file, libarchive as a folder.
    FolderByAttributes,
    // A folder (by its name) that carries data no reader writes.
    FolderWithData,
    // A name holding a NUL byte: libarchive ends it there, unzip does not
    // (the entry named is the name up to that byte).
    NulInName,
    // A name with bytes beyond ASCII that is not marked as UTF-8: unzip
    // reads it in the code page of the system that made the entry (two
    // names may become one), libarchive in this program's character set.
    NameNotUtf8,
    // A name that unzip writes otherwise: it drops a control character (and
    // DEL) from a name, and a version number after a last ";" (as VMS gives
    // one, "a.txt;1" written as "a.txt"), and it names a file "." "_".
    NameRewritten,
    // An entry that carries a second name (a Unicode path field), which
    // readers take instead of its own name or not, each by its own test.
    SecondName,
    // An entry that one of its readers makes a symbolic link: its mode
    // says so, under whichever system made it (unzip takes the mode of
    // several besides Unix, libarchive of Unix alone), or in the extra
    // field that unzip reads a mode from.
    Link,
    // An entry whose data is encrypted: no reader here can read it.
    Encrypted,
    // An entry compressed by a method, or needing a version of the format,
    // that unzip does not read (libarchive reads more of them).
    Unsupported,
    // No end-of-directory record: the file is no zip.
    NoEndRecord,
    // The end record is not the one every reader takes: another end
    // signature follows it (in its comment or not), or its comment does not
    // run exactly to the file's end. unzip takes the last signature whatever
    // it claims, libarchive the last that looks sound.
    EndRecord,
    // The end record counts other entries than its central directory holds.
    Count,
    // Bytes before the central directory that no entry accounts for: a
    // reader may take them for an archive of their own, or an offset moved.
    Unaccounted,
    // An end record whose directory does not fit the file, or does not end
    // where the end records start, or claims more entries than its size can
    // hold (or a size its entries cannot take): the file was cut or is
    // damaged.
    NoDirectory,
    ReadError,
};

// An entry as the central directory gives it.
struct ZipEntryName {
    // Its name, byte for byte (UTF-8 where it says so: every name beyond
    // ASCII does, or it is refused).
    std::string name;
    uint64_t size = 0;
};

struct ZipCheck {
    ZipHeaders verdict = ZipHeaders::Agree;
    // The entry the verdict is about (its name as the directory holds it),
    // for the verdicts that name one.
    std::string entry;
    // When the verdict is Agree: every entry, in the order of its local
    // header in the file, which is the order libarchive's seekable reader
    // hands the entries out in.
    std::vector<ZipEntryName> entries;
};

ZipCheck CheckZipHeaders(const PackageFile& file);

} // namespace Qrv::Tavrolix::InstallerLib
