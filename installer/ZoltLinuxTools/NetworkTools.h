// Network settings of the installed system (interfaces, host name, hosts
// table, resolver), edited through Augeas below the installed system's
// root, and the validation rules of the network form.
#pragma once

#include "ZoltLinuxTools/NetworkInterface.h"

#include <iosfwd>
#include <string>

struct augeas;

namespace Qrv::ZoltLinuxTools {

class NetworkTools {
public:
    // The installed system's root while the installer runs.
    static const char* const SystemRoot; // "/mnt/SYS/Versions/current"

    // Process-wide Augeas tree of "/etc/network/interfaces", "/etc/hostname"
    // and "/etc/hosts", loaded once.
    class NetworkAccessor {
    public:
        static NetworkAccessor* GetInstance();
        augeas* Handle() const { return aug_; }
        ~NetworkAccessor();

    private:
        NetworkAccessor();
        augeas* aug_ = nullptr;
    };

    NetworkTools();

    // Runs the installed system's network settings script with "start".
    static bool UpdateNetworkConfiguration(std::ostream& out);
    NetworkInterface GetInterface(const char* name);
    static NetworkInterface CreateDefaultPcLan1Interface();
    bool SetInterface(const char* name, NetworkInterface& iface);
    // The host name held by the accessor (not to be freed); null when none.
    const char* GetHostname();
    bool SetHostname(const char* hostname);
    bool Save();

    // Four decimal numbers of 0 to 255 separated by dots; a final dot is
    // tolerated.
    static bool ValidateIpAddress(const char* text);
    static bool ValidateNetMask(const char* text);
    static bool ValidateHostname(const char* text);

    // Closes both accessors, so that the next use loads the files again
    // (tests, or a new root).
    static void ResetAccessors();

private:
    std::string FindInterface(const char* name);
    NetworkAccessor* accessor_;
};

class DnsTools {
public:
    class DnsAccessor {
    public:
        static DnsAccessor* GetInstance();
        augeas* Handle() const { return aug_; }
        ~DnsAccessor();

    private:
        DnsAccessor();
        augeas* aug_ = nullptr;
    };

    DnsTools();

    DnsInterface GetInterface();
    // False (and the resolver file kept as it is) when a value cannot be set.
    bool SetInterface(DnsInterface& dns);
    bool Save();

    static bool ValidateIpAddress(const char* text);
    static bool ValidateDomain(const char* text);

private:
    DnsAccessor* accessor_;
    bool emptyFile_ = false;
};

} // namespace Qrv::ZoltLinuxTools
