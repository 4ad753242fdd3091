/*
 * Scans the port table in index order only while the flag is 0, so a nonzero flag comes back
 * without a scan or a log line.
 */
#include "SerialPortFlag.h"

#include "IntrSer.h"

#include <MorbServerLog.h>

std::uint32_t MorbSerialPortFlag(unsigned slot, unsigned link, std::uint32_t flag)
{
    for (unsigned i = 0; i < SERIALDEVICE_NB_ENTRY && flag == 0; ++i) {
        const CESERIALDEVICE& e = GL_mpCeSerialDeviceList_X[i];
        const cIntrSer* port = e.Open_U8 != 0 ? e.pSer_O : nullptr;
        if (port == nullptr || !port->IsDsp() || port->Port() != link || !port->IsPortOpen())
            continue;
        // Making the flag nonzero ends the loop, so one match is logged.
        flag = 2;
        MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] RS232 or UDP Port (%d)", static_cast<int>(slot),
                static_cast<int>(link), static_cast<int>(i));
    }
    return flag;
}
