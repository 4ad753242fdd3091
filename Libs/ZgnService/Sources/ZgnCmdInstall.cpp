/*
 * Reads and writes a command image that carries no parameters: the callbacks given to ReadImage
 * and WriteImage are empty, and Clear sets COMMAND after the base class has reset its part.
 */
#include "ZgnCmdInstall.h"

CZgnCmdInstall::CZgnCmdInstall()
{
    CZgnCmdInstall::Clear();
}

unsigned CZgnCmdInstall::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [](ImageReader&) {});
}

unsigned CZgnCmdInstall::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [](ImageWriter&) {});
}

void CZgnCmdInstall::Clear()
{
    CZgnBaseCommand::Clear();
    SetCommand(COMMAND);
}
