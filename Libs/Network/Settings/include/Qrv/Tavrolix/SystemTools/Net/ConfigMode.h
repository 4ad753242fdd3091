#pragma once
// The network mode (one PC LAN, two PC LANs, or both bonded for redundancy)
// and the kind of on-board switch, kept in a small JSON settings file:
//
//     {"ConfigMode":0,"SwitchType":1}
//
// A missing, non-numeric or out-of-range value loads as one PC LAN and the
// Kj3p switch; a file that is not a JSON object leaves both unchanged.

#include <memory>
#include <string>

namespace Qrv::Tavrolix::SystemTools::Net {

class ConfigMode
{
public:
    // Mode 3 (not valid until a file was loaded or a mode set), switch kind
    // -1 (neither), no path.
    ConfigMode();
    ~ConfigMode();
    ConfigMode(const ConfigMode&) = delete;
    ConfigMode& operator=(const ConfigMode&) = delete;

    // Null: false, nothing changed.
    bool SetConfigFilePath(const char* path);
    std::string GetConfigFilePath() const;

    bool SetSinglePcLan();
    bool SetDualPcLan();
    bool SetRedundancy();
    bool SetSwitchKj3p();
    bool SetSwitchKj4();

    bool IsSinglePcLan() const;
    bool IsDualPCLanEnabled() const;
    bool IsRedundancyEnabled() const;
    bool IsValid() const;
    bool IsSwitchKj3p() const;
    bool IsSwitchKj4() const;

    // Writes the file beside itself first and renames it into place; false
    // (the old file whole) when there is no path or any step fails.
    bool SaveToFile() const;
    // False, values unchanged, when the file is missing or not a JSON object.
    bool LoadFromFile();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
