#pragma once
// Co-processor command 7: hands the co-processor a block to take over PCI.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdDownloadPci : public CZgnParamCommand<ZGN_DOWNLOAD_PCI_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 7,
        IMAGE_SIZE = 14
    };

    CZgnCmdDownloadPci() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetOffset() const noexcept { return m_Params.offset; }
    unsigned SetOffset(unsigned value) noexcept;
    unsigned GetSize() const noexcept { return m_Params.size; }
    unsigned SetSize(unsigned value) noexcept;
    unsigned GetHbufAddress() const noexcept { return m_Params.hbufAddress; }
    unsigned SetHbufAddress(unsigned value) noexcept;
};
