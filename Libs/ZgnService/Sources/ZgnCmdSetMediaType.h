#pragma once
// Co-processor command 8: sets the media type and teaming mode of the network ports.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdSetMediaType : public CZgnParamCommand<ZGN_SET_MEDIA_TYPE_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 8,
        IMAGE_SIZE = 10
    };

    CZgnCmdSetMediaType() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetMediaType() const noexcept { return m_Params.mediaType; }
    unsigned SetMediaType(unsigned value) noexcept;
    unsigned GetTeamingMode() const noexcept { return m_Params.teamingMode; }
    unsigned SetTeamingMode(unsigned value) noexcept;
};
