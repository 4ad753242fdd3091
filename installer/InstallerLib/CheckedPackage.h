// The package file an installation uses, held open from its first check on.
// Every later reading of it (the checks again after a question, the room
// count, the extraction of its install script) reads this one file, and is
// refused once the file is no longer the one first checked: its path names
// another file, its identity moved (a write sets its times), or its bytes
// give another digest.
#pragma once

#include "PackageContents.h"
#include "PackageFile.h"

#include <optional>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {

class CheckedPackage {
public:
    CheckedPackage(const std::string& path, bool dos);
    CheckedPackage(const CheckedPackage&) = delete;
    CheckedPackage& operator=(const CheckedPackage&) = delete;

    const PackageFile& File() const { return file_; }
    // Reads the package whole through the file. The first reading that finds
    // it installable records the file's identity and digest; each later one
    // must find both again. `changed` tells a refusal for that reason, whose
    // problem is then ChangedText() and a full stop.
    PackageContents Read(bool& changed);
    // A reading was recorded.
    bool Recorded() const { return digest_.has_value(); }
    // The digest recorded, null before.
    const PackageDigest* Digest() const { return digest_ ? &*digest_ : nullptr; }
    // Whether the file is still the one checked, without reading it again:
    // its path names it and its identity did not move. False before a
    // reading was recorded.
    bool Unchanged() const;
    // "The package <path> changed since it was checked".
    std::string ChangedText() const;

private:
    PackageContents Changed(bool& changed) const;

    PackageFile file_;
    bool dos_ = false;
    std::optional<FileIdentity> identity_;
    std::optional<PackageDigest> digest_;
};

} // namespace Qrv::Tavrolix::InstallerLib
