#pragma once
// Co-processor command 13: asks the co-processor's software version (32-bit numbers).
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdGetVersion2 : public CZgnParamCommand<ZGN_GET_VERSION2_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 13,
        IMAGE_SIZE = 18
    };

    CZgnCmdGetVersion2() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetMajor() const noexcept { return m_Params.major; }
    unsigned SetMajor(unsigned value) noexcept;
    unsigned GetMinor() const noexcept { return m_Params.minor; }
    unsigned SetMinor(unsigned value) noexcept;
    unsigned GetBuild() const noexcept { return m_Params.build; }
    unsigned SetBuild(unsigned value) noexcept;
    unsigned GetRevision() const noexcept { return m_Params.revision; }
    unsigned SetRevision(unsigned value) noexcept;
};
