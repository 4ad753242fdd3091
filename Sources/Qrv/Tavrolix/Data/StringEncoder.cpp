/*
 * Converts text between two-byte units and UTF-8, and trims or filters strings. Both conversions
 * feed a decoder byte by byte, and once it reports a complete character they pass the code point
 * to the encoder of the other form. They stop at a zero code point, and a character left
 * incomplete at the end of the input is dropped.
 */
#include <Qrv/Tavrolix/Data/StringEncoder.h>
#include <Qrv/Tavrolix/Data/Unicode/Decoders.h>
#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <cctype>

namespace Qrv::Tavrolix::Data {

// The length counts bytes, not characters. Null data or a length of 0 gives an empty string.
std::string StringEncoder::Ucs2ToUtf8(const unsigned char* data, unsigned int length)
{
    std::string result;
    if (data == nullptr || length == 0)
        return result;
    // Two bytes of UTF-16 become at most three of UTF-8, so this reserve covers the whole result.
    result.reserve(2 * static_cast<std::size_t>(length));
    Unicode::DecoderUTF16 decoder(false);
    const Unicode::EncoderUTF8 encoder;
    for (unsigned int i = 0; i < length; ++i) {
        decoder.Add(data[i]);
        if (!decoder.IsComplete())
            continue;
        const Unicode::CodePoint codePoint = decoder.GetResult();
        if (codePoint == 0)
            break;
        unsigned char out[4];
        const int n = encoder.GetNbBytes(codePoint);
        encoder.Encode(codePoint, out);
        result.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    }
    return result;
}

// The result ends with two zero bytes even for empty text, and they count in its size.
std::vector<unsigned char> StringEncoder::Utf8ToUcs2(const std::string& text, unsigned int length)
{
    std::vector<unsigned char> result;
    result.reserve(2 * text.size() + 2);
    // Never read beyond the text, whatever length the caller gives.
    const std::size_t count = length < text.size() ? length : text.size();
    Unicode::DecoderUTF8 decoder;
    const Unicode::EncoderUTF16 encoder(false);
    for (std::size_t i = 0; i < count; ++i) {
        decoder.Add(static_cast<unsigned char>(text[i]));
        if (!decoder.IsComplete())
            continue;
        const Unicode::CodePoint codePoint = decoder.GetResult();
        if (codePoint == 0)
            break;
        unsigned char out[4];
        // Only characters that fit one two-byte unit are kept. One that needs a pair, such as an
        // emoji, becomes a single question mark, stored low byte first.
        if (encoder.GetNbBytes(codePoint) == 2) {
            encoder.Encode(codePoint, out);
            result.push_back(out[0]);
            result.push_back(out[1]);
        } else {
            result.push_back(0x3F);
            result.push_back(0x00);
        }
    }
    result.push_back(0);
    result.push_back(0);
    return result;
}

namespace {
// The cast is needed because isspace is undefined for negative values, which bytes from 0x80 up
// have where char is signed.
bool IsSpace(char c) noexcept
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

// For text made only of spaces, start reaches size(), where substr is still valid and returns an
// empty string.
std::string StringUtils::ltrim(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    return text.substr(start);
}

std::string StringUtils::rtrim(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string StringUtils::trim(const std::string& text)
{
    return rtrim(ltrim(text));
}

// Drops bytes 1 to 0x1F, tabs and line breaks included, so "a\tb" becomes "ab". Zero bytes stay,
// and so does 0x7F.
std::string StringUtils::RemoveControlCharacters(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + 1);
    for (char c : text) {
        // As unsigned, the bytes of multi-byte UTF-8 characters are 0x80 or more and pass the test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x20)
            result.push_back(c);
    }
    return result;
}

} // namespace Qrv::Tavrolix::Data
