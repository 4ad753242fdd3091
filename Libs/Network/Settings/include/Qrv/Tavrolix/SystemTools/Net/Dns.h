#pragma once
// The DNS servers and domain: a snapshot read from the daemon and written
// back to it.

#include <memory>
#include <string>

namespace Qrv::Tavrolix::SystemTools::Net {

class Dns
{
public:
    Dns();
    ~Dns();
    Dns(const Dns&) = delete;
    Dns& operator=(const Dns&) = delete;

    std::string GetPrimary() const;
    std::string GetSecondary() const;
    std::string GetDomain() const;
    void SetPrimary(std::string text);
    void SetSecondary(std::string text);
    void SetDomain(std::string text);

    // A server the daemon has not set reads "0.0.0.0", a domain the empty
    // text; false when one of the three could not be read.
    bool ReadFromDaemon();
    bool SaveToFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
