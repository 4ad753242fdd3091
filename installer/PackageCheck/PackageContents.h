// What a package file holds, read once from its archive without extracting
// anything: whether it can be installed, and how much installing it or
// putting it on an installation key writes. The installer and the key writer
// judge a package by this one reading, so a key is never made for a package
// the installer then refuses, nor the other way round.
#pragma once

#include "PackageFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

// Entries of a Linux package that an installation key receives as its
// microcode folder.
inline constexpr char MicrocodePrefix[] = "./apps/const/zolt/";

// The parts of a path between its slashes, empty ones included.
std::vector<std::string_view> PathComponents(std::string_view path);
// An entry's path as every package rule compares it: its components
// without the empty and "." ones, so that "./Install.sh", "Install.sh" and
// ".//Install.sh" are one entry whichever way the package was made, and a
// folder "apps/" is "apps".
std::string PackageEntryName(const char* path);
// True when the entry lies below the folder `prefix` (itself excluded),
// both taken by PackageEntryName.
bool IsEntryBelow(const char* path, const std::string& prefix);
// True when an entry's path, as the archive holds it, stays inside the
// folder it is unpacked in: not empty, not absolute, without a ".."
// component.
bool IsContainedEntryPath(const std::string& path);
// True when `text` ends with `end` (a null text does not).
bool EndsWith(const char* text, const std::string& end);
bool EndsWith(const std::string& text, const std::string& end);

// Name and version text of a package from its path, by the file-name rule
// of its kind (Linux: "<name>_<version>.tar.gz"; DOS: "<version>.zip", the
// name then being empty); false when the path does not follow it.
bool PackageFileNameParts(const std::string& path, bool dos, std::string& name, std::string& version);

// A file of a package below MicrocodePrefix: its name below that folder, as
// it lands in the key's microcode folder, and its size.
struct MicrocodeFile {
    std::string name;
    uint64_t size = 0;
};

struct PackageContents {
    // Why the package cannot be installed, as one sentence naming the file;
    // empty when it can.
    std::string problem;
    bool dos = false;
    // The archive was read to its end.
    bool readable = false;
    // Bytes of every entry; an inner zip counts twice (it is unpacked
    // beside itself).
    uint64_t extractedBytes = 0;
    // Bytes and files below MicrocodePrefix.
    uint64_t microcodeBytes = 0;
    uint64_t microcodeFiles = 0;
    // Those files, in archive order.
    std::vector<MicrocodeFile> microcode;
    // The manifest at the archive's root ("Version.json", else the older
    // "Version.txt"), as text; empty when there is none.
    std::string manifest;
    bool textManifest = false;
    // The file's length and SHA-256 as this reading saw them (a Linux
    // package read to its end): what a later use of the file must read too.
    std::optional<PackageDigest> digest;
};

// Reads the package at `path`. A Linux package (".tar.gz") can be installed
// when it is named by the rule, is a gzip-compressed tar that reads whole by
// PackageReader's rules (every gzip member matching its checksum and length,
// the tar ending with its end-of-archive blocks, every entry keeping the
// entry rules), and holds "Install.sh" and a manifest at its root; a DOS
// package (".zip") when it is named by the rule and reads whole by the same
// rules (local headers agreeing with the central directory, every entry
// matching its checksum).
PackageContents ReadPackageContents(const std::string& path);
// The same, through a file already open, which later uses of the package
// then read too.
PackageContents ReadPackageContents(const PackageFile& file);
// The same, for a reading that must see the bytes of an earlier one: a Linux
// package whose digest is another says so ("changed since it was checked").
PackageContents ReadPackageContents(const PackageFile& file, const PackageDigest* expected);

} // namespace Qrv::Tavrolix::InstallerLib
