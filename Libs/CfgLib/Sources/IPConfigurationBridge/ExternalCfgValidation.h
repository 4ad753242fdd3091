#pragma once
// The rules and dependencies of the IP configuration that come from the
// legacy store and the hardware: 2022-7 redundancy against chassis,
// bandwidth and audio load, ancillary content against the outputs' timecode
// and SMPTE 334M settings, the multiviewer switch and the visibility of
// audio streams. The rules read the store each time they run; the object
// (and the store it reads) must outlive every tree built with its rules.

#include <map>

#include "IPConfiguration/ExternalValidation.h"

class CConfigControl;

namespace Qrv::Tavrolix::Configuration {

class ExternalCfgValidation : public ExternalValidation
{
public:
    // Reads the process-wide shared configuration.
    ExternalCfgValidation();
    explicit ExternalCfgValidation(const CConfigControl& control);

    void CreateExternalValidation(::Qrv::Configuration::ConfigurationBuilder& builder) const override;
    void CreateExternalDependencies(::Qrv::Configuration::ConfigurationBuilder& builder) const override;

    void CreateValidation(::Qrv::Configuration::ConfigurationBuilder& builder) const;
    void CreateDependencies(::Qrv::Configuration::ConfigurationBuilder& builder) const;

    const CConfigControl& Store() const { return *control_; }

private:
    const CConfigControl* control_;
};

namespace HelpersExternalCfg {

// Camera streams of a super-slow-motion speed index: 0 to 6 give 2, 3, 4,
// 6, 8, 10, 16; a larger index 0.
unsigned ConvertSPYVSpeedToInteger(unsigned speed);
// The same, with 2 for an index outside 1 to 6.
unsigned GetIntSPYV(unsigned speed);
// True when no codec module carries more than two logical recorder
// channels (the name says the opposite; kept as callers know it).
bool HasMore2LogicalChannelsByModules(const CConfigControl& control);
// Adds 1 to the count of every codec module that carries stream `stream`
// of recorder `recorder`.
void GetVideoCodecInput(const CConfigControl& control, unsigned recorder, unsigned stream,
                        std::map<unsigned short, unsigned short>& modules);

} // namespace HelpersExternalCfg

} // namespace Qrv::Tavrolix::Configuration
