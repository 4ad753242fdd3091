#include "ZgnCmdSetMediaType.h"

CZgnCmdSetMediaType::CZgnCmdSetMediaType()
{
    CZgnCmdSetMediaType::Clear();
}

unsigned CZgnCmdSetMediaType::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [this](ImageReader& image) {
        m_Params.mediaType = image.U32();
        m_Params.teamingMode = image.U32();
    });
}

unsigned CZgnCmdSetMediaType::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.mediaType);
        image.Put<unsigned>(m_Params.teamingMode);
    });
}

void CZgnCmdSetMediaType::Clear()
{
    CZgnBaseCommand::Clear();
    m_Params = {};
    SetCommand(COMMAND);
}

unsigned CZgnCmdSetMediaType::GetStruct(ZGN_SET_MEDIA_TYPE_PARAMS* out) const noexcept
{
    return CopyStruct(m_Params, out);
}

unsigned CZgnCmdSetMediaType::SetStruct(const ZGN_SET_MEDIA_TYPE_PARAMS* in) noexcept
{
    return CopyStruct(in, m_Params);
}

unsigned CZgnCmdSetMediaType::SetMediaType(unsigned value) noexcept
{
    const unsigned previous = m_Params.mediaType;
    m_Params.mediaType = value;
    return previous;
}

unsigned CZgnCmdSetMediaType::SetTeamingMode(unsigned value) noexcept
{
    const unsigned previous = m_Params.teamingMode;
    m_Params.teamingMode = value;
    return previous;
}
