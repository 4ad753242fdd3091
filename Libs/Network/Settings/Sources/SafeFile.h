#pragma once
// Whole-file writes that never leave a half-written file behind.

#include <string>

namespace Qrv::Tavrolix::SystemTools::Net::Detail {

// Writes `text` to "<path>.tmp" in the same folder, flushes it to disk and
// renames it over `path`. False when any step fails; the old file is then
// untouched (and the temporary removed when it was created).
bool ReplaceFile(const std::string& path, const std::string& text);

} // namespace Qrv::Tavrolix::SystemTools::Net::Detail
