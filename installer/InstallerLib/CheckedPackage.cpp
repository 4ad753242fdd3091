#include "InstallerLib/CheckedPackage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace Qrv::Tavrolix::InstallerLib {

CheckedPackage::CheckedPackage(const std::string& path, bool dos) : file_(path), dos_(dos) {}

std::string CheckedPackage::ChangedText() const
{
    return "The package " + file_.Path() + " changed since it was checked";
}

PackageContents CheckedPackage::Changed(bool& changed) const
{
    changed = true;
    PackageContents contents;
    contents.dos = dos_;
    contents.problem = ChangedText() + ".";
    return contents;
}

bool CheckedPackage::Unchanged() const
{
    return identity_.has_value() && file_.Identity() == identity_ && file_.PathNamesIt();
}

PackageContents CheckedPackage::Read(bool& changed)
{
    changed = false;
    const std::optional<FileIdentity> before = file_.Identity();
    if (Recorded() && !Unchanged()) {
        // A package that is gone is said so.
        struct stat st {};
        if (::stat(file_.Path().c_str(), &st) != 0) {
            PackageContents contents;
            contents.dos = dos_;
            contents.problem = "The package " + file_.Path() + " cannot be read: " + std::strerror(errno) + ".";
            return contents;
        }
        return Changed(changed);
    }
    // A zip is read out of order: its digest is a reading of its own. A tar
    // package's comes with the check's reading, which compares it with the
    // one recorded at its end.
    std::optional<PackageDigest> digest;
    if (dos_ && file_.Opened()) {
        digest = DigestOf(file_);
        if (Recorded() && digest != digest_) {
            return Changed(changed);
        }
    }
    PackageContents contents = ReadPackageContents(file_, Digest());
    if (!dos_) {
        digest = contents.digest;
    }
    // The bytes judged are those of one file that nothing wrote meanwhile.
    if (file_.Opened() && (!before || file_.Identity() != before)) {
        return Changed(changed);
    }
    if (contents.problem == ChangedText() + ".") {
        changed = true;
        return contents;
    }
    if (!contents.problem.empty()) {
        return contents;
    }
    if (!digest) {
        contents.problem = "The package " + file_.Path() + " cannot be read whole.";
        return contents;
    }
    if (!Recorded()) {
        identity_ = before;
        digest_ = digest;
    } else if (digest != digest_) {
        return Changed(changed);
    }
    return contents;
}

} // namespace Qrv::Tavrolix::InstallerLib
