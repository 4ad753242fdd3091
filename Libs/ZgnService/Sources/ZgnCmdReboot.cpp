#include "ZgnCmdReboot.h"

CZgnCmdReboot::CZgnCmdReboot()
{
    CZgnCmdReboot::Clear();
}

unsigned CZgnCmdReboot::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [this](ImageReader& image) {
        m_Params.word = image.U32();
    });
}

unsigned CZgnCmdReboot::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.word);
    });
}

void CZgnCmdReboot::Clear()
{
    CZgnBaseCommand::Clear();
    m_Params = {};
    SetCommand(COMMAND);
}

unsigned CZgnCmdReboot::GetStruct(ZGN_REBOOT* out) const noexcept
{
    return CopyStruct(m_Params, out);
}

unsigned CZgnCmdReboot::SetStruct(const ZGN_REBOOT* in) noexcept
{
    return CopyStruct(in, m_Params);
}
