#pragma once
// Text helpers for what the runtime reads from files and peers.
#include <cstdint>
#include <string>
#include <vector>

namespace QRV::Generic {

std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string Trim(const std::string& s);
void ReplaceAll(std::string& s, const std::string& from, const std::string& to);
std::string AsciiToUpper(const std::string& s);
std::string AsciiToLower(const std::string& s);
std::string StripUnprintable(const std::string& s);
std::vector<std::string> Split(const std::string& s, char delimiter);
std::vector<std::string> SplitLines(const std::string& s);
std::string ReadTextFile(const std::string& path);
std::vector<std::uint8_t> ReadBinaryFile(const std::string& path);
std::int64_t GetLastModifiedTimeStamp(const std::string& path);
void Print_Vector(const std::vector<std::uint8_t>& bytes);

template <typename T>
std::string ToHexString(T value);
template <typename T>
std::string ArrayToString(const T* data, std::uint32_t count);

// An absolute path under the file root: the value of QRV_ROOT (when set and not
// empty) put in front of it. Relative paths are returned unchanged.
std::string RootedPath(const std::string& path);

} // namespace QRV::Generic
