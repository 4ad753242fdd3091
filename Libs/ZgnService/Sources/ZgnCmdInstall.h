#pragma once
// Co-processor command 6: has the co-processor install what it downloaded.
#include "ZgnBaseCmd.h"

class CZgnCmdInstall : public CZgnPlainCommand
{
public:
    enum : unsigned
    {
        COMMAND = 6
    };

    CZgnCmdInstall() : CZgnPlainCommand(COMMAND) {}
};
