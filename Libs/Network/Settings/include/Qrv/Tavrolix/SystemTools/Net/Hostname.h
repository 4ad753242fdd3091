#pragma once
// The host name: a snapshot read from the daemon and written back to it.

#include <memory>
#include <string>

namespace Qrv::Tavrolix::SystemTools::Net {

class Hostname
{
public:
    Hostname();
    ~Hostname();
    Hostname(const Hostname&) = delete;
    Hostname& operator=(const Hostname&) = delete;

    std::string Get() const;
    // Null stores the empty text.
    bool Set(const char* name);

    // A name the daemon has not set reads empty; a failed read keeps the old.
    bool ReadFromDaemon();
    bool SaveToFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
