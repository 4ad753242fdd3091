/*
 * Reads and writes the idle command as a bare header, with no parameters behind it.
 */
#include "ZgnCmdIdle.h"

CZgnCmdIdle::CZgnCmdIdle()
{
    CZgnCmdIdle::Clear();
}

unsigned CZgnCmdIdle::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadImage(offset, buffer, size, IMAGE_SIZE, COMMAND, [](ImageReader&) {});
}

unsigned CZgnCmdIdle::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [](ImageWriter&) {});
}

void CZgnCmdIdle::Clear()
{
    CZgnBaseCommand::Clear();
    // Comes after the base Clear, which sets the number to 0.
    SetCommand(COMMAND);
}
