#pragma once
// File-root seam of the operating-system layer: every fixed absolute path of
// the system (devices, mount points) is resolved here, so tests and the
// simulated run can place them under a folder of their own.

#include <string>

namespace Jvx::Os {

// The environment variable that names the file root; unset or empty means
// the real paths.
inline constexpr char const* RootVariable = "QRV_ROOT";

// `path` with the file root in front when it is absolute and a root is set;
// otherwise `path` unchanged. A null path gives the empty text.
std::string RootedPath(char const* path);

} // namespace Jvx::Os
