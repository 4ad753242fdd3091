#pragma once
// The server configuration object: one configuration line as the rest of the
// server uses it, a parameter controller with the operations that concern the
// server as a whole. The board runtime reads the configuration in force
// through GL_pConfig_O, which the control application creates and installs;
// it is null until then, and readers test it before every read.
//
// The operations are spread over one source file per concern: Config.cpp
// (construction, save with checks, line and path, copies, chassis and
// network type, gigabit status).

#include <cstdint>

#include "ParameterStore/ConfigControl.h"

// Chassis type as CFG_PARAM_CHASSIS_TYPE holds it, and the case type of the
// operator screens; both are plain numbers here.
enum CFG_VALUE_CHASSIS_TYPE : std::uint32_t;
enum WZ_CASE_TYPE : std::uint32_t;

class CConfig : public CConfigControl
{
public:
    // A blob of its own, every parameter at its default.
    CConfig();
    CConfig(const ServerHardware& hardware, const Features& features);
    // Works on the given blob and keeps its values (the live shared
    // configuration).
    CConfig(DataPointer&& data, const ServerHardware& hardware, const Features& features);
    // A private copy (own blob), with the source's switches, hardware,
    // flags, warning table and notifier.
    CConfig(const CConfig& other) = default;
    ~CConfig() override;

    // Copies the values into this configuration's own blob (a configuration
    // over the shared blob writes them into shared memory), with the feature
    // switches and the hardware description. The applying and resetting
    // flags, the warning table and the observers stay this object's own.
    // Nothing is validated or notified.
    CConfig& operator=(const CConfig& other);
    // Exact copies: the target's model is assigned, so it gets a private copy
    // of the blob and stops working on any external one. Beware: an exact
    // copy into the live shared configuration detaches it from shared
    // memory; its later writes no longer reach the other processes.
    void ExactCopyTo(CConfig& target) const;
    void ExactCopyFrom(const CConfig& source);
    // Single-parameter copies through the validating setters.
    CONFIGRETURNCODE CopyNumericValueFrom(const CConfig& source, CONFIGPARAM id);
    void CopyRawValueFrom(const CConfig& source, CONFIGPARAM id);
    // Copies every detected-hardware and network-status parameter (bit 31 of
    // the row's high category word); string rows are skipped.
    void CopyHardwareFrom(const CConfig& source);

    // Unless skipChecks: the whole-configuration check and both audio matrix
    // exports must pass first (their code is returned and nothing is
    // written). Then the line file is written.
    CONFIGRETURNCODE Save(const char* path, bool overwrite, bool skipChecks);
    using CConfigControl::Save;

    bool IsBaseConfigQuorra() const;
    bool IsBaseConfigQuorra(unsigned int baseConfig) const;

    // The 0-based configuration line (CFG_PARAM_QRV_LINE).
    unsigned int GetLine() const;
    // The installed path of the line's file, "/mnt/APPS/data/setup/cfgNNNNN.lin"
    // with the line + 1, cut to `size` bytes with its terminator. Returns
    // `buffer`.
    char* GetPath(char* buffer, unsigned int size) const;

    static WZ_CASE_TYPE ChassisToCaseType(CFG_VALUE_CHASSIS_TYPE chassis);
    static CFG_VALUE_CHASSIS_TYPE CaseTypeToChassis(WZ_CASE_TYPE caseType);

    // Network type codes 0, 19, 20 and 21 read from CFG_PARAM_NET_TYPE; only
    // 0, 19 and 20 can be set.
    unsigned int GetNetworkType() const;
    CONFIGRETURNCODE SetNetworkType(unsigned int code);
    unsigned int GetMaxNetworkClips() const;

    // One status word for the whole process.
    void SetGbeConnectionStatus(unsigned int status);
    unsigned int GetGbeConnectionStatus() const;
    bool SetGigabitBandwithParameters();
};

// The configuration in force (null until the application installs one). No
// operation of the configuration library writes it.
extern CConfig* GL_pConfig_O;
