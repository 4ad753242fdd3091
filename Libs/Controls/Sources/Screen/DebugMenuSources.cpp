#include "DebugMenuSources.h"

#include <HwOsBase/PyvVersion.h>
#include <ParameterStore/ConfigControl.h>

const char* DebugMenuVersionText() { return GL_PyvVersion_O.mSpecialFullVersion_C; }

const char* DebugMenuTestText(const CConfigControl* store)
{
    return store != nullptr && store->IsTrue(CFG_PARAM_TEST_DEPARTMENT_MODE) ? "TEST" : "";
}

// The process-wide store is GL_pConfig_O, which the host installs once the
// server configuration object exists; until then there is none, and the
// title reads as it does with a null store.
const CConfigControl* DebugMenuStore() { return nullptr; }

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
