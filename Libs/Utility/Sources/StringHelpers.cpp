/*
 * Holds stateless helpers for trimming, case change, splitting, hex output and whole-file reading.
 * The string functions return a new value, apart from ReplaceAll, which edits its argument. A file
 * that cannot be opened gives an empty result, and a failed time query gives 0, so callers cannot
 * tell these from an empty file or a time of zero.
 */
#include <QRV/Generic/StringHelpers.h>
#include "Core/System/Os/RootedPath.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace QRV::Generic {

namespace {
const std::string kWhiteSpace = " \n\r\t";
bool NotPrintable(char c) { return !std::isprint(static_cast<unsigned char>(c)); }
} // namespace

std::string TrimLeft(const std::string& s)
{
    const auto p = s.find_first_not_of(kWhiteSpace);
    return p == std::string::npos ? std::string() : s.substr(p);
}

std::string TrimRight(const std::string& s)
{
    const auto p = s.find_last_not_of(kWhiteSpace);
    return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

std::string Trim(const std::string& s) { return TrimRight(TrimLeft(s)); }

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would never finish.
    if (from.empty())
        return;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Stepping over the inserted text keeps a replacement that contains the pattern from being
        // matched again: "a" to "aa" turns "ba" into "baa" and stops.
        pos += to.size();
    }
}

std::string AsciiToUpper(const std::string& s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string AsciiToLower(const std::string& s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string StripUnprintable(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!NotPrintable(c))
            out += c;
    return out;
}

// Inner empty fields are kept but a trailing one is not: "a,,b," gives "a", "" and "b", and an
// empty text gives no fields.
std::vector<std::string> Split(const std::string& s, char delimiter)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < s.size()) {
        const auto p = s.find(delimiter, start);
        if (p == std::string::npos) {
            fields.push_back(s.substr(start));
            break;
        }
        fields.push_back(s.substr(start, p - start));
        start = p + 1;
    }
    return fields;
}

std::vector<std::string> SplitLines(const std::string& s) { return Split(s, '\n'); }

// Lines are rejoined with a break between them, so a line break at the very end of the file is
// lost.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return {};
    std::string out, line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!first)
            out += '\n';
        out += line;
        first = false;
    }
    return out;
}

std::vector<std::uint8_t> ReadBinaryFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<std::uint8_t> out;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    // The size only saves reallocation; the loop below reads to the end even when the reported
    // size is zero.
    if (size > 0)
        out.reserve(static_cast<std::size_t>(size));
    char buf[4096];
    // A last block shorter than the buffer makes read fail, and gcount still tells how many bytes
    // arrived.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.insert(out.end(), buf, buf + in.gcount());
    return out;
}

std::int64_t GetLastModifiedTimeStamp(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_mtime) * 1000000000LL;
}

template <typename T>
std::string ToHexString(T value)
{
    static const char digits[] = "0123456789abcdef";
    using U = std::make_unsigned_t<T>;
    // Going through the unsigned type makes the shift bring in zeros, so a char of -1 gives "ff".
    U u = static_cast<U>(value);
    std::string out(sizeof(T) * 2, '0');
    // Digits fill from the right, lowest four bits first, which leaves leading zeros: 10u gives
    // "0000000a".
    for (std::size_t i = out.size(); i-- > 0; u = static_cast<U>(u >> 4))
        out[i] = digits[u & 0xF];
    return out;
}

template <typename T>
std::string ArrayToString(const T* data, std::uint32_t count)
{
    std::string out = "{ ";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        out += "0x" + ToHexString(data[i]);
    }
    return out + " }";
}

// The template bodies are in this source file, so callers elsewhere can link only against the
// types listed.
template std::string ToHexString<char>(char);
template std::string ToHexString<unsigned char>(unsigned char);
template std::string ToHexString<unsigned int>(unsigned int);
template std::string ToHexString<unsigned long long>(unsigned long long);
template std::string ArrayToString<char>(const char*, std::uint32_t);
template std::string ArrayToString<unsigned char>(const unsigned char*, std::uint32_t);

void Print_Vector(const std::vector<std::uint8_t>& bytes)
{
    std::cout << "std::vector<uint8_t>"
              << ArrayToString(bytes.data(), static_cast<std::uint32_t>(bytes.size())) << std::endl;
}

std::string RootedPath(const std::string& path)
{
    return Jvx::Os::RootedPath(path.c_str());
}

} // namespace QRV::Generic
