/*
 * Sends the host's formatted lines and the device layer's lines to one log server, under the
 * host's channel. The run's log object installs the hooks when built and winds the log down when
 * destroyed. Device lines pass through its sink member, which maps their level before logging
 * them.
 */
#include "HostLog.h"

#include <ConfigurationLogSinks.h>
#include <HwOsBase/PyvVersion.h>

#include <Dependencies/SystemHardware.h>
#include <IPConfigurationBridge/IPConfigurationBridge.h>

#include <syslog.h>

#include <cstdarg>

void HostLog(unsigned char criticity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(HostLogChannel, criticity, 0, 0, 0, format, args);
    va_end(args);
}

void WriteLogHeader()
{
    CSysLogServer::GetInstance().SetLogFileHeader(0, GL_PyvVersion_O.mSpecialFullVersion_C,
                                                  Qrv::Tavrolix::Configuration::System::Hardware().Revision());
}

RunLog::RunLog()
{
    CSysLogServer::GetInstance();
    // Every save and load of a configuration line carries the line over to
    // its IP configuration.
    Qrv::Tavrolix::Configuration::IPConfigurationBridge::Install();
    Qrv::Tavrolix::Configuration::InstallConfigurationLogSinks();
    Qrv::Device::InstallLogSink(&m_deviceLines);
}

RunLog::~RunLog()
{
    CSysLogServer& log = CSysLogServer::GetInstance();
    log.Shutdown();
    log.DisableLogs();
    // The sink is a member of this object, so it must be unhooked before the object goes.
    Qrv::Device::InstallLogSink(nullptr);
}

void RunLog::DeviceLines::Write(int level, const char* text)
{
    // Syslog levels grow as severity falls: LOG_ERR (3) gives 1, LOG_WARNING (4) gives 2, LOG_INFO
    // (6) gives 3.
    const unsigned char criticity = level <= LOG_ERR ? 1 : (level <= LOG_NOTICE ? 2 : 3);
    HostLog(criticity, "%s", text);
}
