#include "DebugMenuSources.h"

#include <HwOsBase/PyvVersion.h>

const char* DebugMenuVersionText() { return GL_PyvVersion_O.mSpecialFullVersion_C; }

// The process-wide parameter store (GL_pConfig_O) is installed by the host
// once the store's configuration object exists; until then no store is
// installed and the switch reads as off, as it does with a null store.
const char* DebugMenuTestText() { return ""; }

// Comes from the process-wide hardware description
// (Qrv::Tavrolix::Configuration::System::Hardware().Revision()) once it is
// part of the build; until then the revision is unknown and shown empty.
std::string DebugMenuHardwareRevision() { return std::string(); }

const char* DebugMenuCompilerName()
{
#if defined(__clang__)
    return "clang";
#elif defined(__GNUC__)
    return "gcc";
#else
    return "cc";
#endif
}

int DebugMenuCompilerMajor()
{
#if defined(__clang__)
    return __clang_major__;
#elif defined(__GNUC__)
    return __GNUC__;
#else
    return 0;
#endif
}

int DebugMenuCompilerMinor()
{
#if defined(__clang__)
    return __clang_minor__;
#elif defined(__GNUC__)
    return __GNUC_MINOR__;
#else
    return 0;
#endif
}
