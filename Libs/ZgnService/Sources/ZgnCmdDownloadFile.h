#pragma once
// Co-processor command 9: moves one block of a file between the PC and the co-processor.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdDownloadFile : public CZgnParamCommand<ZGN_DOWNLOAD_FILE_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 9,
        IMAGE_SIZE = 26
    };

    CZgnCmdDownloadFile() : CZgnParamCommand(COMMAND) {}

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
    unsigned GetTotalSize() const noexcept { return m_Params.totalSize; }
    unsigned SetTotalSize(unsigned value) noexcept;
    unsigned GetDirection() const noexcept { return m_Params.direction; }
    unsigned SetDirection(unsigned value) noexcept;
    unsigned GetFileType() const noexcept { return m_Params.fileType; }
    unsigned SetFileType(unsigned value) noexcept;
};
