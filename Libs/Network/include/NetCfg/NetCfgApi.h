#pragma once
// Client of the network-configuration daemon: each call sends one JSON
// request with a ticket to the daemon's messaging endpoint, waits a bounded
// time for the reply with the same ticket, and turns it into a small result
// code and, for queries, a text in the caller's buffer.
//
// Result codes: 0 success (answer in the buffer); 1 the daemon has no such
// value (its error 2); 3 another daemon error, no reply in time, a reply
// under another ticket or a transport failure; 4 the daemon's error 4;
// 5 (setters) an answer other than "ok"; 6 a reply that is not a JSON
// object with a "reply" text or boolean.
//
// A client is not thread-safe. Once a request has timed out or the transport
// failed, the client is shut down and every later request returns 3: create
// a new one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace NetCfg {

struct sNetCfgApiImpl;

class NetCfgApi
{
public:
    // Time allowed for each reply unless QRV_NETCFG_TIMEOUT_MS says otherwise.
    static constexpr unsigned long DefaultTimeoutMs = 1000;
    // The environment variable that overrides the default time-out (ms).
    static constexpr char const* TimeoutVariable = "QRV_NETCFG_TIMEOUT_MS";
    // The daemon's endpoint, below the file root.
    static constexpr char const* DaemonSocketPath = "/tmp/socket/netcfgdaemon_in";

    NetCfgApi();
    // The name is sent in every request; null or empty leaves it empty.
    explicit NetCfgApi(const char* name);
    NetCfgApi(const NetCfgApi&) = delete;
    NetCfgApi& operator=(const NetCfgApi&) = delete;
    ~NetCfgApi();

    bool SetName(const char* name);
    bool SetDefaultTimeout(unsigned long ms);
    unsigned long GetDefaultTimeout() const;

    // ---- Live state of an interface. Boolean queries are true only when
    // the daemon answered exactly "yes" (or a JSON true).
    bool DoesInterfaceExist(const char* ifname) const;
    bool HasIpv4(const char* ifname) const;
    bool HasIpv6(const char* ifname) const;
    bool IsUp(const char* ifname) const;
    // Getters: the result code, the answer in `buffer` cut to fit with its
    // terminating zero; the buffer is left untouched on any failure.
    int GetIPv4Address(const char* ifname, char* buffer, unsigned long length) const;
    int GetIPv4Netmask(const char* ifname, char* buffer, unsigned long length) const;
    int GetIPV4Gateway(const char* ifname, char* buffer, unsigned long length) const;
    int GetIPv6Address(const char* ifname, char* buffer, unsigned long length) const;
    int GetIPv6Netmask(const char* ifname, char* buffer, unsigned long length) const;
    int GetIPV6Gateway(const char* ifname, char* buffer, unsigned long length) const;
    int GetMacAddress(const char* ifname, char* buffer, unsigned long length) const;
    int GetMtu(const char* ifname, char* buffer, unsigned long length) const;

    // ---- Stored configuration of an interface.
    bool Config_DoesInterfaceExist(const char* ifname) const;
    bool Config_IsDhcp(const char* ifname) const;
    bool Config_HasIpv4(const char* ifname) const;
    bool Config_HasIpv6(const char* ifname) const;
    int Config_GetAddress(const char* ifname, char* buffer, unsigned long length) const;
    int Config_GetNetmask(const char* ifname, char* buffer, unsigned long length) const;
    int Config_GetGateway(const char* ifname, char* buffer, unsigned long length) const;
    int Config_GetMtu(const char* ifname, char* buffer, unsigned long length) const;
    int Config_GetHostName(char* buffer, unsigned long length) const;

    // ---- DNS servers and domain; `Dns_GetPrimary` is what the configuration
    // validation asks.
    int Dns_GetPrimary(char* buffer, unsigned long length) const;
    int Dns_GetSecondary(char* buffer, unsigned long length) const;
    int Dns_GetDomain(char* buffer, unsigned long length) const;

    // ---- Setters: a nonzero request result unchanged, else 0 when the
    // daemon answered exactly "ok" and 5 otherwise.
    int Config_SetAddress(const char* ifname, const char* value) const;
    int Config_SetNetmask(const char* ifname, const char* value) const;
    int Config_SetGateway(const char* ifname, const char* value) const;
    int Config_SetMtu(const char* ifname, const char* value) const;
    int Config_SetDhcp(const char* ifname) const;
    int Config_SetHostName(const char* name) const;
    int Dns_SetPrimary(const char* address) const;
    int Dns_SetSecondary(const char* address) const;
    int Dns_SetDomain(const char* domain) const;
    // True only when the daemon answered exactly "ok".
    bool Config_NetworkRestart();

    // The request every operation shares: command, optional interface and
    // property texts, the answer buffer and the time allowed.
    int GetSetPropertyValue(std::int32_t command, const char* interface, const char* property, char* buffer,
                            unsigned long length, unsigned long timeoutMs) const;

    // "ipc://" and the daemon's socket path under the file root.
    static std::string DaemonEndpoint();

private:
    sNetCfgApiImpl* impl;
};

// Result codes.
enum Result : int
{
    Success = 0,
    NotAvailable = 1,
    Failure = 3,
    DaemonError4 = 4,
    NotOk = 5,
    BadReply = 6,
};

// Command numbers of the daemon's protocol.
enum Command : std::int32_t
{
    CmdDoesInterfaceExist = 0,
    CmdHasIpv4 = 1,
    CmdHasIpv6 = 2,
    CmdIsUp = 3,
    CmdGetIPv4Address = 4,
    CmdGetIPv4Netmask = 5,
    CmdGetIPv4Gateway = 6,
    CmdGetIPv6Address = 7,
    CmdGetIPv6Netmask = 8,
    CmdGetIPv6Gateway = 9,
    CmdGetMacAddress = 10,
    CmdGetMtu = 11,
    CmdConfigDoesInterfaceExist = 12,
    CmdConfigIsDhcp = 13,
    CmdConfigHasIpv4 = 14,
    CmdConfigHasIpv6 = 15,
    CmdConfigGetAddress = 16,
    CmdConfigGetNetmask = 17,
    CmdConfigGetGateway = 18,
    CmdConfigGetMtu = 19,
    CmdConfigGetHostName = 20,
    CmdDnsGetPrimary = 21,
    CmdDnsGetSecondary = 22,
    CmdDnsGetDomain = 23,
    CmdConfigSetAddress = 100,
    CmdConfigSetNetmask = 101,
    CmdConfigSetGateway = 102,
    CmdConfigSetMtu = 103,
    CmdConfigSetDhcp = 104,
    CmdConfigNetworkRestart = 105,
    CmdConfigSetHostName = 106,
    CmdDnsSetPrimary = 107,
    CmdDnsSetSecondary = 108,
    CmdDnsSetDomain = 109,
};

// The reply handling of a request, given the reply bytes: the result code,
// the answer copied into `buffer` on success (cut to fit with its zero).
int HandleReply(const std::uint8_t* data, std::size_t size, char* buffer, unsigned long length);

// The wrappers' rules on a request's result and answer: a boolean query is
// true only for result 0 and the answer "yes"; a setter keeps a nonzero
// result, else gives 0 for the answer "ok" and 5 for any other.
bool QueryResult(int result, const char* answer);
int SetterResult(int result, const char* answer);

// The request text of a command.
std::string MakeRequest(const std::string& name, std::int32_t command, const char* interface, const char* property);

} // namespace NetCfg
