// Files replaced whole: written to a temporary file of its own beside the
// target, flushed to the disk, then renamed over it and the folder flushed.
#pragma once

#include <ReplacedFile.h>

#include <string>

namespace Qrv::ZoltLinuxTools {

// How the installer replaces a file: mode 0644 exactly, flushed with its
// folder, the old file freed by the rename itself.
QrvPlatform::ReplacedFile::Options SafeFileOptions();

// `content` as the whole new `path`. False on any failure, `path` then as
// it was and no temporary file left.
bool ReplaceFile(const std::string& path, const std::string& content);

} // namespace Qrv::ZoltLinuxTools
