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

    // Endpoint objects of the same pool share one ZeroMQ context (its I/O
    // thread), which lives as long as one of them does, or for the whole
    // process once KeepResourcePool was called for the pool.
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

// Keeps the context of the pool from now until the process ends: endpoint
// objects of the pool made and destroyed one after another then share it
// instead of each starting and ending a context of its own.
void KeepResourcePool(const std::string& poolId);

} // namespace Qrv::Common::Messaging
