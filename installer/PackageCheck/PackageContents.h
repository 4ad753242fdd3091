// What a package file holds, read once from its archive without extracting
// anything: whether it can be installed, and how much installing it or
// putting it on an installation key writes. The installer and the key writer
// judge a package by this one reading, so a key is never made for a package
// the installer then refuses, nor the other way round.
#pragma once

#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

// Entries of a Linux package that an installation key receives as its
// microcode folder.
inline constexpr char MicrocodePrefix[] = "./apps/const/zolt/";

// An entry's path as every package rule compares it: without its leading
// "./", so that "./Install.sh" and "Install.sh" are one entry whichever way
// the package was made.
std::string PackageEntryName(const char* path);
// True when the entry lies below the folder `prefix` (itself excluded),
// each compared without its leading "./".
bool IsEntryBelow(const char* path, const std::string& prefix);

// Name and version text of a package from its path, by the file-name rule
// of its kind (Linux: "<name>_<version>.tar.gz"; DOS: "<version>.zip", the
// name then being empty); false when the path does not follow it.
bool PackageFileNameParts(const std::string& path, bool dos, std::string& name, std::string& version);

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
    // The manifest at the archive's root ("Version.json", else the older
    // "Version.txt"), as text; empty when there is none.
    std::string manifest;
    bool textManifest = false;
};

// Reads the package at `path`. A Linux package (".tar.gz") can be installed
// when it is named by the rule, reads to its end with every gzip member
// matching its checksum and length, and holds "Install.sh" and a manifest at
// its root; a DOS package (".zip") when it is named by the rule and reads to
// its end with every entry matching its checksum.
PackageContents ReadPackageContents(const std::string& path);

} // namespace Qrv::Tavrolix::InstallerLib
