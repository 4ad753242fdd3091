#pragma once

#include <cstdint>
#include <string>

namespace Qrv::Common::Messaging {

// Settings of one endpoint object. A high-water mark or the identity reaches
// the socket only when its setter was called.
class Options
{
public:
    Options() = default;

    void SetOutboundHighWaterMark(std::int32_t value);
    bool IsOutboundHighWaterMarkSet() const { return isOutboundHighWaterMarkSet; }
    std::int32_t OutboundHighWaterMark() const { return outboundHighWaterMark; }

    void SetInboundHighWaterMark(std::int32_t value);
    bool IsInboundHighWaterMarkSet() const { return isInboundHighWaterMarkSet; }
    std::int32_t InboundHighWaterMark() const { return inboundHighWaterMark; }

    void SetIdentity(const std::string& value);
    bool IsIdentitySet() const { return isIdentitySet; }
    const std::string& Identity() const { return identity; }

    void EnableResourceMutualization(const std::string& poolId);
    bool IsResourceMutualizationEnabled() const { return isResourceMutualizationEnabled; }
    const std::string& GetResourcePoolId() const { return resourcePoolId; }

    void TicketManagement(bool enabled);
    bool IsTicketEnabled() const { return isTicketEnabled; }

private:
    bool isOutboundHighWaterMarkSet = false;
    std::int32_t outboundHighWaterMark = 1000;
    bool isInboundHighWaterMarkSet = false;
    std::int32_t inboundHighWaterMark = 1000;
    bool isIdentitySet = false;
    std::string identity;
    bool isResourceMutualizationEnabled = false;
    std::string resourcePoolId;
    bool isTicketEnabled = true;
};

} // namespace Qrv::Common::Messaging
