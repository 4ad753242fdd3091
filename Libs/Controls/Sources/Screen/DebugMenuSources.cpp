#include "DebugMenuSources.h"

#include <Dependencies/SystemHardware.h>
#include <HwOsBase/PyvVersion.h>
#include <ParameterStore/Config.h>

const char* DebugMenuVersionText() { return GL_PyvVersion_O.mSpecialFullVersion_C; }

const char* DebugMenuTestText(const CConfigControl* store)
{
    return store != nullptr && store->IsTrue(CFG_PARAM_TEST_DEPARTMENT_MODE) ? "TEST" : "";
}

// The process-wide store is GL_pConfig_O, which the host installs; until
// then it is null and the title reads as it does without a store.
const CConfigControl* DebugMenuStore() { return GL_pConfig_O; }

std::string DebugMenuHardwareRevision()
{
    return Qrv::Tavrolix::Configuration::System::Hardware().Revision();
}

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
