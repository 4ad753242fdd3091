#pragma once
// Co-processor command 3: gives the co-processor its IP settings.
#include "ZgnCmdIpSettings.h"

class CZgnCmdSetIpSettings : public CZgnCmdIpSettings
{
public:
    enum : unsigned
    {
        COMMAND = 3
    };

    CZgnCmdSetIpSettings() : CZgnCmdIpSettings(COMMAND) {}
};
