#pragma once
// Co-processor command 10: asks the co-processor's capabilities, board type and hardware description.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdGetCapabilities : public CZgnParamCommand<ZGN_GET_CAPABILITIES>
{
public:
    enum : unsigned
    {
        COMMAND = 10,
        IMAGE_SIZE = 138
    };

    CZgnCmdGetCapabilities() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetCapabilities() const noexcept { return m_Params.capabilities; }
    unsigned SetCapabilities(unsigned value) noexcept;
    unsigned GetBoardType() const noexcept { return m_Params.boardType; }
    unsigned SetBoardType(unsigned value) noexcept;
    unsigned GetHardwareDescription(char* text, unsigned size) const noexcept { return CopyText(m_Params.hardwareDescription, text, size); }
    unsigned SetHardwareDescription(const char* text, unsigned length) noexcept { return StoreText(m_Params.hardwareDescription, text, length); }
};
