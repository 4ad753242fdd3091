/*
 * Holds six independent flags that are set at construction and read through const getters. There
 * is no setter, so a different combination means building or assigning a whole new object.
 */
#pragma once
// The six product feature switches that the parameter controller consults.

namespace Qrv::Tavrolix::Configuration {

class Features
{
public:
    // All six switches on.
    Features() = default;
    // All six parameters are plain bools, so the compiler accepts swapped arguments without
    // complaint. Callers must keep this order, from externalOSDLumDex first to liveToTape last,
    // and a new switch needs every call checked.
    Features(bool externalOSDLumDex, bool bitrateConfigurationExtended, bool new4KCodecs, bool b2PortsIPConfig,
             bool a1PortsIPConfig, bool liveToTape)
        : externalOSDLumDex_(externalOSDLumDex), bitrateConfigurationExtended_(bitrateConfigurationExtended),
          new4KCodecs_(new4KCodecs), b2PortsIPConfig_(b2PortsIPConfig), a1PortsIPConfig_(a1PortsIPConfig),
          liveToTape_(liveToTape)
    {
    }
    virtual ~Features() = default;

    bool IsExternalOSDLumDexAvailable() const { return externalOSDLumDex_; }
    bool IsBitrateConfigurationExtended() const { return bitrateConfigurationExtended_; }
    bool AreNew4KCodecsAvailable() const { return new4KCodecs_; }
    bool AreB2PortsIPConfigAvailable() const { return b2PortsIPConfig_; }
    bool AreA1PortsIPConfigAvailable() const { return a1PortsIPConfig_; }
    bool AreLiveToTapeAvailable() const { return liveToTape_; }

private:
    bool externalOSDLumDex_ = true;
    bool bitrateConfigurationExtended_ = true;
    bool new4KCodecs_ = true;
    bool b2PortsIPConfig_ = true;
    bool a1PortsIPConfig_ = true;
    bool liveToTape_ = true;
};

} // namespace Qrv::Tavrolix::Configuration
