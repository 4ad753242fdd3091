#include "ConfigurationLogSinks.h"

#include "IPConfiguration/Logger.h"
#include "SysLogMessage.h"
#include "SysLogServer.h"

namespace Qrv::Tavrolix::Configuration {

namespace {

Logger::Sink To(unsigned char criticity)
{
    return [criticity](const char* text) {
        // An empty text would be an empty record, which readers take for
        // the end of the log.
        if (text == nullptr || *text == '\0')
            return;
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ConfigurationLogChannel, criticity, 0, 0, 0, "%s",
                                                                text);
    };
}

} // namespace

void InstallConfigurationLogSinks()
{
    Log() = Logger(To(SysLog::Critical), To(SysLog::Normal), To(SysLog::Debug));
}

} // namespace Qrv::Tavrolix::Configuration
