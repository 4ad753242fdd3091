// One software version: an installable package, an installed version or
// the current one.
#pragma once

#include <iosfwd>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

class PackageVersion {
public:
    PackageVersion() = default;

    const char* GetVersion() const { return version_.c_str(); }
    // With true: version and revision when there is a revision.
    const char* GetVersion(bool withRevision) const;
    const char* GetRevision() const { return revision_.c_str(); }
    const char* GetDosVersion() const { return dosVersion_.c_str(); }
    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    const char* GetPath() const { return path_.c_str(); }
    void SetPath(const char* path) { path_ = path ? path : ""; }
    bool IsDos() const { return dos_; }
    void SetDos(bool dos) { dos_ = dos; }
    void SetVersion(const char* version);
    void SetRevision(const char* revision);
    bool IsEmpty() const { return name_.empty() && version_.empty(); }

    // Equal name, version and revision.
    bool operator==(const PackageVersion& other) const;
    bool operator!=(const PackageVersion& other) const { return !(*this == other); }
    // Ordered on name, version, then revision; revisions made of digits
    // compare as numbers (1000 above 999).
    bool operator<(const PackageVersion& other) const;
    bool operator>(const PackageVersion& other) const { return other < *this; }

    // "15.02.01.4567": version, revision and full version.
    void ParseFullVersion(const char* text);
    // "150201": DOS version text, DOS flag and version.
    void ParseDosVersion(const char* text);
    // "Version.json": members "name", "version", "revision".
    static PackageVersion ParseJs(std::istream& in);
    // "Version.txt": the name line, then the full version line.
    static PackageVersion ParseTxt(std::istream& in);
    // Removes one carriage return from the end of the text.
    static void removeLeadingCarriageReturn(std::string& text);

private:
    std::string version_;
    std::string revision_;
    std::string fullVersion_;
    std::string name_;
    std::string path_;
    std::string dosVersion_;
    bool dos_ = false;
};

} // namespace Qrv::Tavrolix::InstallerLib
