/*
 * Stores endpoint settings, pairing a value with a flag where "set" must differ from the default:
 * SetInboundHighWaterMark(1000) leaves the number at 1000 but turns its flag on. KeepResourcePool
 * passes the pool id to the ContextFactory instance.
 */
#include "Qrv/Common/Messaging/Options.h"

#include "Qrv/Common/Messaging/ContextFactory.h"

namespace Qrv::Common::Messaging {

void Options::SetOutboundHighWaterMark(std::int32_t value)
{
    outboundHighWaterMark = value;
    isOutboundHighWaterMarkSet = true;
}

void Options::SetInboundHighWaterMark(std::int32_t value)
{
    inboundHighWaterMark = value;
    isInboundHighWaterMarkSet = true;
}

void Options::SetIdentity(const std::string& value)
{
    identity = value;
    isIdentitySet = true;
}

void Options::EnableResourceMutualization(const std::string& poolId)
{
    isResourceMutualizationEnabled = true;
    resourcePoolId = poolId;
}

void Options::TicketManagement(bool enabled)
{
    isTicketEnabled = enabled;
}

void KeepResourcePool(const std::string& poolId)
{
    ContextFactory::GetInstance().Keep(poolId);
}

} // namespace Qrv::Common::Messaging
