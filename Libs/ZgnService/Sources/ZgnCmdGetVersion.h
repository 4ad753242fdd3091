#pragma once
// Co-processor command 1: asks the co-processor's software version (8-bit numbers).
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdGetVersion : public CZgnParamCommand<ZGN_GET_VERSION_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 1,
        IMAGE_SIZE = 5
    };

    CZgnCmdGetVersion() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned char GetMajor() const noexcept { return m_Params.major; }
    unsigned char SetMajor(unsigned char value) noexcept;
    unsigned char GetMinor() const noexcept { return m_Params.minor; }
    unsigned char SetMinor(unsigned char value) noexcept;
    unsigned char GetBuild() const noexcept { return m_Params.build; }
    unsigned char SetBuild(unsigned char value) noexcept;
};
