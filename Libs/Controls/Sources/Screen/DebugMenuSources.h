#pragma once
// Texts of the debug menu's title that belong to other subsystems.
#include <string>

// The application version text.
const char* DebugMenuVersionText();
class CConfigControl;

// "TEST" when the store's test switch (parameter 25) is on; empty otherwise
// and without a store.
const char* DebugMenuTestText(const CConfigControl* store);
// The process-wide parameter store the title reads; null while none is installed.
const CConfigControl* DebugMenuStore();
// The hardware revision of the server (the process-wide hardware description,
// read from its file at first use).
std::string DebugMenuHardwareRevision();
// Short name and major and minor version of the compiler that built the program.
const char* DebugMenuCompilerName();
int DebugMenuCompilerMajor();
int DebugMenuCompilerMinor();
