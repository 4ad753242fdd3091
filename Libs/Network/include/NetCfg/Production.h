/*
 * Puts a concrete client behind virtual calls, so code written against the interface need not know
 * which implementation it holds. Name, default time-out and the state of the client belong to the
 * one member object and last as long as this object does. After a timed-out request or a transport
 * failure that member answers every later request with 3, so recovery means making a new object.
 * Calls on one object from several threads need a lock outside it.
 */
#pragma once
// The daemon client itself behind NetCfg::Interface: every call forwarded
// unchanged to a NetCfg::NetCfgApi made with its default constructor.

#include "NetCfg/Interface.h"
#include "NetCfg/NetCfgApi.h"

namespace NetCfg {

class Production : public Interface
{
public:
    // Takes no arguments, as a factory that makes instances with `new Production()` requires.
    Production() = default;
    // The member client cannot be copied, so neither can this.
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;
    // `override` compiles only while the base destructor is virtual, which is what lets an owner
    // delete this through an Interface pointer.
    ~Production() override;

    bool SetName(const char* name) override;
    bool SetDefaultTimeout(unsigned long ms) override;
    unsigned long GetDefaultTimeout() const override;
    // False covers failures too: a request that times out has result 3, which a boolean query
    // turns into false, so false alone does not prove the interface is absent.
    bool DoesInterfaceExist(const char* ifname) const override;
    bool HasIpv4(const char* ifname) const override;
    bool HasIpv6(const char* ifname) const override;
    bool IsUp(const char* ifname) const override;
    int GetIPv4Address(const char* ifname, char* buffer, unsigned long length) const override;
    int GetIPv4Netmask(const char* ifname, char* buffer, unsigned long length) const override;
    int GetIPV4Gateway(const char* ifname, char* buffer, unsigned long length) const override;
    int GetIPv6Address(const char* ifname, char* buffer, unsigned long length) const override;
    int GetIPv6Netmask(const char* ifname, char* buffer, unsigned long length) const override;
    int GetIPV6Gateway(const char* ifname, char* buffer, unsigned long length) const override;
    int GetMacAddress(const char* ifname, char* buffer, unsigned long length) const override;
    int GetMtu(const char* ifname, char* buffer, unsigned long length) const override;
    bool Config_DoesInterfaceExist(const char* ifname) const override;
    bool Config_IsDhcp(const char* ifname) const override;
    bool Config_HasIpv4(const char* ifname) const override;
    bool Config_HasIpv6(const char* ifname) const override;
    int Config_GetAddress(const char* ifname, char* buffer, unsigned long length) const override;
    int Config_GetNetmask(const char* ifname, char* buffer, unsigned long length) const override;
    int Config_GetGateway(const char* ifname, char* buffer, unsigned long length) const override;
    int Config_GetMtu(const char* ifname, char* buffer, unsigned long length) const override;
    int Config_GetHostName(char* buffer, unsigned long length) const override;
    int Config_SetAddress(const char* ifname, const char* value) const override;
    int Config_SetNetmask(const char* ifname, const char* value) const override;
    int Config_SetGateway(const char* ifname, const char* value) const override;
    int Config_SetMtu(const char* ifname, const char* value) const override;
    int Config_SetDhcp(const char* ifname) const override;
    int Config_SetHostName(const char* name) const override;
    int Dns_GetPrimary(char* buffer, unsigned long length) const override;
    int Dns_GetSecondary(char* buffer, unsigned long length) const override;
    int Dns_GetDomain(char* buffer, unsigned long length) const override;
    int Dns_SetPrimary(const char* address) const override;
    int Dns_SetSecondary(const char* address) const override;
    int Dns_SetDomain(const char* domain) const override;
    // Gives only true or false, so the result code that the setters would return is lost here.
    bool Config_NetworkRestart() override;

private:
    NetCfgApi api;
};

} // namespace NetCfg
