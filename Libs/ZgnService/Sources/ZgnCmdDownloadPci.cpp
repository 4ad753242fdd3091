#include "ZgnCmdDownloadPci.h"

CZgnCmdDownloadPci::CZgnCmdDownloadPci()
{
    CZgnCmdDownloadPci::Clear();
}

unsigned CZgnCmdDownloadPci::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [this](ImageReader& image) {
        m_Params.offset = image.U32();
        m_Params.size = image.U32();
        m_Params.hbufAddress = image.U32();
    });
}

unsigned CZgnCmdDownloadPci::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.offset);
        image.Put<unsigned>(m_Params.size);
        image.Put<unsigned>(m_Params.hbufAddress);
    });
}

void CZgnCmdDownloadPci::Clear()
{
    CZgnBaseCommand::Clear();
    m_Params = {};
    SetCommand(COMMAND);
}

unsigned CZgnCmdDownloadPci::GetStruct(ZGN_DOWNLOAD_PCI_PARAMS* out) const noexcept
{
    return CopyStruct(m_Params, out);
}

unsigned CZgnCmdDownloadPci::SetStruct(const ZGN_DOWNLOAD_PCI_PARAMS* in) noexcept
{
    return CopyStruct(in, m_Params);
}

unsigned CZgnCmdDownloadPci::SetOffset(unsigned value) noexcept
{
    const unsigned previous = m_Params.offset;
    m_Params.offset = value;
    return previous;
}

unsigned CZgnCmdDownloadPci::SetSize(unsigned value) noexcept
{
    const unsigned previous = m_Params.size;
    m_Params.size = value;
    return previous;
}

unsigned CZgnCmdDownloadPci::SetHbufAddress(unsigned value) noexcept
{
    const unsigned previous = m_Params.hbufAddress;
    m_Params.hbufAddress = value;
    return previous;
}
