/*
 * Passes each call on to the member `api`, with the same arguments in the same order, and returns
 * its result unchanged. Nothing is checked, converted or stored on the way, so null names, short
 * buffers and failures are dealt with by `api` alone. A change of behaviour therefore belongs
 * there, while a changed signature must be followed here.
 */
#include "NetCfg/Production.h"

namespace NetCfg {

Production::~Production() = default;

bool Production::SetName(const char* name)
{
    return api.SetName(name);
}

// Setting and reading the time-out both go to `api`; no copy is kept here that could fall out of
// step.
bool Production::SetDefaultTimeout(unsigned long ms)
{
    return api.SetDefaultTimeout(ms);
}

unsigned long Production::GetDefaultTimeout() const
{
    return api.GetDefaultTimeout();
}

// This and the other yes-or-no queries return a plain bool, so no result code is available through
// them.
bool Production::DoesInterfaceExist(const char* ifname) const
{
    return api.DoesInterfaceExist(ifname);
}

bool Production::HasIpv4(const char* ifname) const
{
    return api.HasIpv4(ifname);
}

bool Production::HasIpv6(const char* ifname) const
{
    return api.HasIpv6(ifname);
}

bool Production::IsUp(const char* ifname) const
{
    return api.IsUp(ifname);
}

// `length` must be the true size of `buffer`, since it is handed on without a look. The same holds
// for the getters that follow.
int Production::GetIPv4Address(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPv4Address(ifname, buffer, length);
}

int Production::GetIPv4Netmask(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPv4Netmask(ifname, buffer, length);
}

// The capital V in "IPV4" differs from the two methods above; the IPv6 gateway getter is spelled
// likewise.
int Production::GetIPV4Gateway(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPV4Gateway(ifname, buffer, length);
}

int Production::GetIPv6Address(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPv6Address(ifname, buffer, length);
}

int Production::GetIPv6Netmask(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPv6Netmask(ifname, buffer, length);
}

int Production::GetIPV6Gateway(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetIPV6Gateway(ifname, buffer, length);
}

int Production::GetMacAddress(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetMacAddress(ifname, buffer, length);
}

int Production::GetMtu(const char* ifname, char* buffer, unsigned long length) const
{
    return api.GetMtu(ifname, buffer, length);
}

// Has the same signature as DoesInterfaceExist, so forwarding to the wrong one of the two would
// compile unnoticed.
bool Production::Config_DoesInterfaceExist(const char* ifname) const
{
    return api.Config_DoesInterfaceExist(ifname);
}

bool Production::Config_IsDhcp(const char* ifname) const
{
    return api.Config_IsDhcp(ifname);
}

bool Production::Config_HasIpv4(const char* ifname) const
{
    return api.Config_HasIpv4(ifname);
}

bool Production::Config_HasIpv6(const char* ifname) const
{
    return api.Config_HasIpv6(ifname);
}

int Production::Config_GetAddress(const char* ifname, char* buffer, unsigned long length) const
{
    return api.Config_GetAddress(ifname, buffer, length);
}

int Production::Config_GetNetmask(const char* ifname, char* buffer, unsigned long length) const
{
    return api.Config_GetNetmask(ifname, buffer, length);
}

int Production::Config_GetGateway(const char* ifname, char* buffer, unsigned long length) const
{
    return api.Config_GetGateway(ifname, buffer, length);
}

int Production::Config_GetMtu(const char* ifname, char* buffer, unsigned long length) const
{
    return api.Config_GetMtu(ifname, buffer, length);
}

int Production::Config_GetHostName(char* buffer, unsigned long length) const
{
    return api.Config_GetHostName(buffer, length);
}

// Both parameters are plain text, so the compiler would not notice a swap: the interface name
// comes first, the value second. This applies to the next three setters too.
int Production::Config_SetAddress(const char* ifname, const char* value) const
{
    return api.Config_SetAddress(ifname, value);
}

int Production::Config_SetNetmask(const char* ifname, const char* value) const
{
    return api.Config_SetNetmask(ifname, value);
}

int Production::Config_SetGateway(const char* ifname, const char* value) const
{
    return api.Config_SetGateway(ifname, value);
}

int Production::Config_SetMtu(const char* ifname, const char* value) const
{
    return api.Config_SetMtu(ifname, value);
}

// The interface name is the whole input; there is no flag by which DHCP could be switched off
// through this call.
int Production::Config_SetDhcp(const char* ifname) const
{
    return api.Config_SetDhcp(ifname);
}

int Production::Config_SetHostName(const char* name) const
{
    return api.Config_SetHostName(name);
}

// The DNS calls take no interface name: the servers and the domain are not kept per interface.
int Production::Dns_GetPrimary(char* buffer, unsigned long length) const
{
    return api.Dns_GetPrimary(buffer, length);
}

int Production::Dns_GetSecondary(char* buffer, unsigned long length) const
{
    return api.Dns_GetSecondary(buffer, length);
}

int Production::Dns_GetDomain(char* buffer, unsigned long length) const
{
    return api.Dns_GetDomain(buffer, length);
}

int Production::Dns_SetPrimary(const char* address) const
{
    return api.Dns_SetPrimary(address);
}

int Production::Dns_SetSecondary(const char* address) const
{
    return api.Dns_SetSecondary(address);
}

int Production::Dns_SetDomain(const char* domain) const
{
    return api.Dns_SetDomain(domain);
}

// Not const, unlike the Config_ and Dns_ setters, and it reports a bool where they give a result
// code.
bool Production::Config_NetworkRestart()
{
    return api.Config_NetworkRestart();
}

} // namespace NetCfg
