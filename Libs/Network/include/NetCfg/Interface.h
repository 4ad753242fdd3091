/*
 * Declares operations that read an interface's running state, read and change its configured
 * values, and handle the host name and DNS settings. Yes/no queries return a bool; text answers go
 * into the caller's buffer beside an int code, 0 meaning success. Name and timeout belong to the
 * object and are set before the calls they should affect.
 */
#pragma once
// The network-configuration daemon as the network settings see it: the
// operations of the daemon client, behind an interface so that tests can put
// another in its place (see Qrv::Tavrolix::SystemTools::Factory). Arguments,
// results and codes are those of NetCfg::NetCfgApi.

namespace NetCfg {

class Interface
{
public:
    // Virtual so that an implementation can be deleted through the Interface pointer its user
    // holds.
    virtual ~Interface() = default;

    virtual bool SetName(const char* name) = 0;
    // A value below one poll period makes the next call fail and leaves the client unusable, even
    // if the timeout is raised later.
    virtual bool SetDefaultTimeout(unsigned long ms) = 0;
    virtual unsigned long GetDefaultTimeout() const = 0;
    // False means either "no" or that no usable answer came.
    virtual bool DoesInterfaceExist(const char* ifname) const = 0;
    virtual bool HasIpv4(const char* ifname) const = 0;
    virtual bool HasIpv6(const char* ifname) const = 0;
    virtual bool IsUp(const char* ifname) const = 0;
    // The length counts the terminating zero: 32 leaves room for 31 characters, and a longer
    // answer is cut.
    virtual int GetIPv4Address(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetIPv4Netmask(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetIPV4Gateway(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetIPv6Address(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetIPv6Netmask(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetIPV6Gateway(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetMacAddress(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int GetMtu(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual bool Config_DoesInterfaceExist(const char* ifname) const = 0;
    virtual bool Config_IsDhcp(const char* ifname) const = 0;
    virtual bool Config_HasIpv4(const char* ifname) const = 0;
    virtual bool Config_HasIpv6(const char* ifname) const = 0;
    virtual int Config_GetAddress(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int Config_GetNetmask(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int Config_GetGateway(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int Config_GetMtu(const char* ifname, char* buffer, unsigned long length) const = 0;
    virtual int Config_GetHostName(char* buffer, unsigned long length) const = 0;
    // Gives 0 only when the daemon answers exactly "ok"; another text gives 5.
    virtual int Config_SetAddress(const char* ifname, const char* value) const = 0;
    virtual int Config_SetNetmask(const char* ifname, const char* value) const = 0;
    virtual int Config_SetGateway(const char* ifname, const char* value) const = 0;
    virtual int Config_SetMtu(const char* ifname, const char* value) const = 0;
    virtual int Config_SetDhcp(const char* ifname) const = 0;
    virtual int Config_SetHostName(const char* name) const = 0;
    virtual int Dns_GetPrimary(char* buffer, unsigned long length) const = 0;
    virtual int Dns_GetSecondary(char* buffer, unsigned long length) const = 0;
    virtual int Dns_GetDomain(char* buffer, unsigned long length) const = 0;
    virtual int Dns_SetPrimary(const char* address) const = 0;
    virtual int Dns_SetSecondary(const char* address) const = 0;
    virtual int Dns_SetDomain(const char* domain) const = 0;
    // Unlike the setters it returns no code, so a refusal and a timeout both read as false.
    virtual bool Config_NetworkRestart() = 0;
};

} // namespace NetCfg
