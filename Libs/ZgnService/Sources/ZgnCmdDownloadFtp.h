#pragma once
// Co-processor command 5: has the co-processor download a file from a server; it reports its progress in percent.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdDownloadFtp : public CZgnParamCommand<ZGN_DOWNLOAD_FTP_PARAMS>
{
public:
    enum : unsigned
    {
        COMMAND = 5,
        IMAGE_SIZE = 135
    };

    CZgnCmdDownloadFtp() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned char GetProgress() const noexcept { return m_Params.progress; }
    unsigned char SetProgress(unsigned char value) noexcept;
    unsigned GetIpAddress() const noexcept { return m_Params.ipAddress; }
    unsigned SetIpAddress(unsigned value) noexcept;
    unsigned GetPath(char* text, unsigned size) const noexcept { return CopyText(m_Params.path, text, size); }
    unsigned SetPath(const char* text, unsigned length) noexcept { return StoreText(m_Params.path, text, length); }
};
