#include "ZgnCmdGetCapabilities.h"

CZgnCmdGetCapabilities::CZgnCmdGetCapabilities()
{
    CZgnCmdGetCapabilities::Clear();
}

unsigned CZgnCmdGetCapabilities::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [this](ImageReader& image) {
        m_Params.capabilities = image.U32();
        m_Params.boardType = image.U32();
        image.Text(m_Params.hardwareDescription);
    });
}

unsigned CZgnCmdGetCapabilities::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.capabilities);
        image.Put<unsigned>(m_Params.boardType);
        image.PutText(m_Params.hardwareDescription);
    });
}

void CZgnCmdGetCapabilities::Clear()
{
    CZgnBaseCommand::Clear();
    m_Params = {};
    SetCommand(COMMAND);
}

unsigned CZgnCmdGetCapabilities::GetStruct(ZGN_GET_CAPABILITIES* out) const noexcept
{
    return CopyStruct(m_Params, out);
}

unsigned CZgnCmdGetCapabilities::SetStruct(const ZGN_GET_CAPABILITIES* in) noexcept
{
    return CopyStruct(in, m_Params);
}

unsigned CZgnCmdGetCapabilities::SetCapabilities(unsigned value) noexcept
{
    const unsigned previous = m_Params.capabilities;
    m_Params.capabilities = value;
    return previous;
}

unsigned CZgnCmdGetCapabilities::SetBoardType(unsigned value) noexcept
{
    const unsigned previous = m_Params.boardType;
    m_Params.boardType = value;
    return previous;
}

unsigned CZgnCmdGetCapabilities::GetHardwareDescription(char* text, unsigned size) const noexcept
{
    return CopyText(m_Params.hardwareDescription, text, size);
}

unsigned CZgnCmdGetCapabilities::SetHardwareDescription(const char* text, unsigned length) noexcept
{
    return StoreText(m_Params.hardwareDescription, text, length);
}
