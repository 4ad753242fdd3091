#pragma once
// Co-processor command 12: reboots the co-processor; its one word is 0 in every use.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdReboot : public CZgnParamCommand<ZGN_REBOOT>
{
public:
    enum : unsigned
    {
        COMMAND = 12,
        IMAGE_SIZE = 6
    };

    CZgnCmdReboot() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;
};
