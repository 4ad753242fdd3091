#pragma once

#include <istream>
#include <string>

// What the key writer reads of a package's manifest "Version.json".
struct PackageManifest
{
    std::string packagePath;
    std::string version;       // "version" and "revision" joined by a full stop
    std::string name;
    std::string compatibility; // "usbCreatorCompatibility"
    // Why no manifest could be read (package unreadable, or no manifest in it).
    std::string problem;
};

// True when a manifest entry ("Version.json", or the older "Version.txt"
// of packages that predate it; the first one found) was read. Otherwise
// `problem` says why.
bool readPackageManifest(PackageManifest& manifest, const char* packagePath);
// Fills the members that are present as strings; always true.
bool parsePackageManifest(PackageManifest& manifest, std::istream& input);
// The older manifest: the name on the first line, the full version on the
// second. It carries no compatibility requirement.
void parseTextManifest(PackageManifest& manifest, std::istream& input);
// True when the entry path ends with "Version.json".
bool isManifestEntry(const char* path);
// True when the entry path ends with "Version.txt".
bool isTextManifestEntry(const char* path);

// The compatibility rule: an empty requirement passes; otherwise the own
// major number must be greater, or equal with an own minor number at least
// the required one. Numbers that do not parse count as 0.
bool isVersionCompatible(const std::string& ownVersion, const std::string& required);
