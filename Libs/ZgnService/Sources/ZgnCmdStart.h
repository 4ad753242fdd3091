#pragma once
// Co-processor command 4: starts the co-processor's software: a start mode and 20 further words.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdStart : public CZgnParamCommand<ZGN_START_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 4,
        IMAGE_SIZE = 86
    };

    CZgnCmdStart() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetStartMode() const noexcept { return m_Params.startMode; }
    unsigned SetStartMode(unsigned value) noexcept;
};
