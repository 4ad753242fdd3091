#include "HwOsBase/PyvVersion.h"

#include <cstring>

#ifndef QRV_FULL_VERSION
#error "QRV_FULL_VERSION is given by the build"
#endif

CPyvVersion GL_PyvVersion_O;

CPyvVersion::CPyvVersion()
{
    std::memset(mFullVersion_C, 0, sizeof mFullVersion_C);
    std::memset(mSpecialFullVersion_C, 0, sizeof mSpecialFullVersion_C);
    std::strncpy(mFullVersion_C, QRV_FULL_VERSION, sizeof mFullVersion_C - 1);
    std::strncpy(mSpecialFullVersion_C, mFullVersion_C, sizeof mSpecialFullVersion_C - 1);
}
