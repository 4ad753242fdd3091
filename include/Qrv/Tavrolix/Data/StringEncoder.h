#pragma once
// Whole-string conversions between little-endian UTF-16 and UTF-8.
#include <string>
#include <vector>

namespace Qrv::Tavrolix::Data {

class StringEncoder {
public:
    // Stops at a zero unit; drops lone surrogates and a trailing odd byte.
    static std::string Ucs2ToUtf8(const unsigned char* data, unsigned int length);
    // The first length bytes of the text (clamped to its size), one 16-bit unit
    // per code point ('?' above 0xFFFF), stopping at U+0000, then two zero bytes.
    static std::vector<unsigned char> Utf8ToUcs2(const std::string& text, unsigned int length);
};

class StringUtils {
public:
    static std::string ltrim(const std::string& text);
    static std::string rtrim(const std::string& text);
    static std::string trim(const std::string& text);
    // Without the bytes 0x01 to 0x1F.
    static std::string RemoveControlCharacters(const std::string& text);
};

} // namespace Qrv::Tavrolix::Data
