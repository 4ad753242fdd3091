#pragma once
// Client of the network-configuration daemon: each call sends one JSON
// request with a ticket to the daemon's messaging endpoint, waits a bounded
// time for the reply with the same ticket, and turns it into a small result
// code and, for queries, a text in the caller's buffer.
//
// Result codes: 0 success (answer in the buffer); 1 the daemon has no such
// value (its error 2); 3 another daemon error, no reply in time, a reply
// under another ticket or a transport failure; 4 the daemon's error 4;
// 6 a reply that is not a JSON object with a "reply".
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

    // Primary DNS server (command 21) into `buffer`, cut to fit with its
    // terminating zero; the buffer is left untouched on any failure.
    int Dns_GetPrimary(char* buffer, unsigned long length) const;

    // The request every operation shares: command, optional interface and
    // property texts, the answer buffer and the time allowed.
    int GetSetPropertyValue(std::int32_t command, const char* interface, const char* property, char* buffer,
                            unsigned long length, unsigned long timeoutMs) const;

    // "ipc://" and the daemon's socket path under the file root.
    static std::string DaemonEndpoint();

private:
    sNetCfgApiImpl* impl;
};

// The reply handling of a request, given the reply bytes: the result code,
// the answer copied into `buffer` on success (cut to fit with its zero).
int HandleReply(const std::uint8_t* data, std::size_t size, char* buffer, unsigned long length);

// The request text of a command.
std::string MakeRequest(const std::string& name, std::int32_t command, const char* interface, const char* property);

} // namespace NetCfg
