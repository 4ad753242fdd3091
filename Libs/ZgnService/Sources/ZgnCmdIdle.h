#pragma once
// Co-processor command 0: does nothing; the co-processor only answers.
#include "ZgnBaseCmd.h"

class CZgnCmdIdle : public CZgnPlainCommand
{
public:
    enum : unsigned
    {
        COMMAND = 0
    };

    CZgnCmdIdle() : CZgnPlainCommand(COMMAND) {}
};
