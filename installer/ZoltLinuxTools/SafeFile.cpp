/*
 * Gives the installer one way to replace a file whole, by handing QrvPlatform::ReplacedFile a
 * fixed set of options.
 */
#include "ZoltLinuxTools/SafeFile.h"

namespace Qrv::ZoltLinuxTools {

QrvPlatform::ReplacedFile::Options SafeFileOptions()
{
    QrvPlatform::ReplacedFile::Options options;
    options.mode = 0644;
    options.flush = true;
    options.temporarySuffix = nullptr; // made private, then given the mode
    options.releaseOld = false;
    return options;
}

bool ReplaceFile(const std::string& path, const std::string& content)
{
    QrvPlatform::ReplacedFile file(path, SafeFileOptions());
    // Commit is reached only when Write succeeded.
    return file.Write(content.data(), content.size()) && file.Commit();
}

} // namespace Qrv::ZoltLinuxTools
