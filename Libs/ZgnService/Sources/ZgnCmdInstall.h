#pragma once
// Co-processor command 6: Has the co-processor install what it downloaded.
#include "ZgnBaseCmd.h"

class CZgnCmdInstall : public CZgnBaseCommand
{
public:
    enum : unsigned
    {
        COMMAND = 6,
        IMAGE_SIZE = 2
    };

    CZgnCmdInstall();

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;
    void Clear() override;
};
