// Files replaced whole: written to a temporary file beside the target,
// flushed to the disk, then renamed over it.
#pragma once

#include <string>

namespace Qrv::ZoltLinuxTools {

// Writes `content` to a temporary file beside `path`, synced; the
// temporary file's name in `tempPath`. False (and no file left) on failure.
bool WriteTempFile(const std::string& path, const std::string& content, std::string& tempPath);

// Renames the temporary file over the target; removes it on failure.
bool CommitTempFile(const std::string& tempPath, const std::string& path);

// Removes a temporary file that will not be committed.
void DiscardTempFile(const std::string& tempPath);

// Both steps at once.
bool ReplaceFile(const std::string& path, const std::string& content);

} // namespace Qrv::ZoltLinuxTools
