#pragma once
// IP settings list of the co-processor, shared by commands 2 (get) and 3
// (set): the number of entries in use (0 to 10) and ten IPv4 settings, all ten
// always carried in the image whatever the number in use.
#include "IpV4Settings.h"
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdIpSettings : public CZgnParamCommand<ZGN_SET_GET_IP_SETTINGS_PARAMS>
{
public:
    enum : unsigned
    {
        IMAGE_SIZE = 123
    };

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    // The number of entries in use as stored or read (a peer may send more
    // than the list holds).
    unsigned GetNbIp() const noexcept { return m_Params.count; }
    // Above 10: 1 and nothing changed; otherwise stored and 0.
    unsigned SetNbIp(unsigned count) noexcept;
    // Entry `index` when it is in use and held by the list (0); otherwise
    // `settings` is cleared (1). A null `settings` gives 1.
    unsigned GetIpSettings(unsigned index, CIpV4Settings* settings) const noexcept;
    // Copies `settings` into entry `index` when both are valid; always 0.
    unsigned SetIpSettings(unsigned index, const CIpV4Settings* settings) noexcept;

protected:
    explicit CZgnCmdIpSettings(unsigned command) : CZgnParamCommand(command) {}
};
