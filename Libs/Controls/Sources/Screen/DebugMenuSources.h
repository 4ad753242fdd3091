#pragma once
// Texts of the debug menu's title that belong to other subsystems.
#include <string>

// The application version text.
const char* DebugMenuVersionText();
// "TEST" when the store's test switch (parameter 25) is on, otherwise empty.
const char* DebugMenuTestText();
// The hardware revision of the server.
std::string DebugMenuHardwareRevision();
// Short name and major and minor version of the compiler that built the program.
const char* DebugMenuCompilerName();
int DebugMenuCompilerMajor();
int DebugMenuCompilerMinor();
