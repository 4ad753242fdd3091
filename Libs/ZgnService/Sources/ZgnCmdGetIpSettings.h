#pragma once
// Co-processor command 2: asks the co-processor's IP settings.
#include "ZgnCmdIpSettings.h"

class CZgnCmdGetIpSettings : public CZgnCmdIpSettings
{
public:
    enum : unsigned
    {
        COMMAND = 2
    };

    CZgnCmdGetIpSettings() : CZgnCmdIpSettings(COMMAND) {}
};
