#include "ZgnCmdDownloadFtp.h"

CZgnCmdDownloadFtp::CZgnCmdDownloadFtp()
{
    CZgnCmdDownloadFtp::Clear();
}

unsigned CZgnCmdDownloadFtp::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [this](ImageReader& image) {
        m_Params.progress = image.U8();
        m_Params.ipAddress = image.U32();
        image.Text(m_Params.path);
    });
}

unsigned CZgnCmdDownloadFtp::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned char>(m_Params.progress);
        image.Put<unsigned>(m_Params.ipAddress);
        image.PutText(m_Params.path);
    });
}

void CZgnCmdDownloadFtp::Clear()
{
    CZgnBaseCommand::Clear();
    m_Params = {};
    SetCommand(COMMAND);
}

unsigned CZgnCmdDownloadFtp::GetStruct(ZGN_DOWNLOAD_FTP_PARAMS* out) const noexcept
{
    return CopyStruct(m_Params, out);
}

unsigned CZgnCmdDownloadFtp::SetStruct(const ZGN_DOWNLOAD_FTP_PARAMS* in) noexcept
{
    return CopyStruct(in, m_Params);
}

unsigned char CZgnCmdDownloadFtp::SetProgress(unsigned char value) noexcept
{
    const unsigned char previous = m_Params.progress;
    m_Params.progress = value;
    return previous;
}

unsigned CZgnCmdDownloadFtp::SetIpAddress(unsigned value) noexcept
{
    const unsigned previous = m_Params.ipAddress;
    m_Params.ipAddress = value;
    return previous;
}

unsigned CZgnCmdDownloadFtp::GetPath(char* text, unsigned size) const noexcept
{
    return CopyText(m_Params.path, text, size);
}

unsigned CZgnCmdDownloadFtp::SetPath(const char* text, unsigned length) noexcept
{
    return StoreText(m_Params.path, text, length);
}
