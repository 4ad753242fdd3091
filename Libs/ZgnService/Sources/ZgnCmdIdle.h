#pragma once
// Co-processor command 0: Does nothing; the co-processor only answers.
#include "ZgnBaseCmd.h"

class CZgnCmdIdle : public CZgnBaseCommand
{
public:
    enum : unsigned
    {
        COMMAND = 0,
        IMAGE_SIZE = 2
    };

    CZgnCmdIdle();

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;
    void Clear() override;
};
