#pragma once
// MD5 (RFC 1321), for the digest the embedded boards check after a file push.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZUQ {

class Md5 {
public:
    Md5();
    void Update(const void* data, std::size_t size);
    // The digest as md5sum prints it: 32 lower-case hexadecimal digits.
    std::string HexDigest();

    // The digest of a whole file; false when it cannot be read.
    static bool OfFile(const std::string& path, std::string& hex);

private:
    void Block(const std::uint8_t* block);

    std::uint32_t m_state[4];
    std::uint64_t m_length = 0;
    std::uint8_t m_buffer[64];
    std::size_t m_used = 0;
};

} // namespace ZUQ
