#pragma once

#include <string>

// Absolute paths of the machine ("/sys/block", "/proc/mounts", "/mnt/...")
// are reached through this function: it prefixes the root named by the
// environment variable QRV_ROOT (unset or empty: the path as given).
std::string rootedPath(const std::string& path);
