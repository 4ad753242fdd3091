#pragma once
// The process's one picture of the storage unit: the management API object
// that the runtime's refresh thread keeps up to date and that every storage
// page reads. Built on first use with the storage unit's endpoint (the
// board network's storage address, port 7000) and destroyed at exit.
#include <QRV/STRV/Api/System.h>

#include <string>

namespace QRV::STRV::Api::Management {

inline constexpr const char* DefaultSnapshotEndpoint = "tcp://169.254.0.3:7000";

// The shared object; never null.
System* SharedSystem();

// The endpoint the shared object is built with; takes effect only before
// its first use (false afterwards, nothing changed).
bool SetSharedSystemEndpoint(const std::string& endpoint);

} // namespace QRV::STRV::Api::Management
