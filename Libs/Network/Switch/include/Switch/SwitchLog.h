#pragma once
// The switch layer's log file, "/mnt/APPS/data/log/KJX_Switch.log" under the
// file root: opened at the layer's first use ("New Session"), closed at exit
// ("End Session"). Null when the file cannot be opened; the layer then works
// on unlogged.
#include <cstdarg>

class CRealTimeLog;

namespace Qrv::HwOsManager {

CRealTimeLog* SwitchLogFile();
// One line with the log's date prefix; nothing without a file.
void SwitchLogv(const char* format, va_list arguments);

} // namespace Qrv::HwOsManager
