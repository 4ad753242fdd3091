/*
 * Checksums, base64 text and ticket numbers. The CRC-32 functions start from a register of all
 * ones and invert it at the end, except crc32_runtime, which returns it uninverted. Update sends
 * long input through carry-less multiplication where the CPU has it, then takes 16, 8 and finally
 * single bytes through the tables; each stage carries on from the register the one before left, so
 * the path taken does not change the result. The base64 pair shares one alphabet, from which the
 * decoding table is built at compile time.
 */
#include <QRV/Generic/Hash.h>

#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace QRV::Generic::Hash {

namespace {
// Slicing-by-16 tables; table[0] is the standard byte table of the reflected
// polynomial 0xEDB88320.
struct Tables {
    std::uint32_t t[16][256];
    constexpr Tables() : t{}
    {
        // Each of the eight steps shifts out one bit and XORs in the polynomial if that bit was 1;
        // 0u - (c & 1u) is then all ones. For i = 128, seven steps only shift it down to 1 and the
        // eighth gives 0xEDB88320.
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        // t[s][i] is the effect of byte i followed by s zero bytes. This needs a second loop
        // because the lookup into t[0] can hit any index, so t[0] must be complete first.
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 16; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr Tables kTables;
static_assert(kTables.t[0][1] == 0x77073096u && kTables.t[0][2] == 0xEE0E612Cu);

#if defined(__x86_64__)
// Moves x forward over the distance set by k and XORs in the data found there: each 64-bit half is
// multiplied by its own constant, and the two products are combined.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) noexcept
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const std::uint8_t* q) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// Folding with carry-less multiplication (the reflected CRC-32 constants of the
// published folding method). Takes and returns the running register; n is at
// least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldClmul(std::uint32_t crc, const std::uint8_t* p,
                                                                  std::size_t n) noexcept
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);

    // The running register goes into the first four bytes, just as the table loops XOR it into
    // their first word.
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    p += 64;
    n -= 64;
    // Four lanes advance 64 bytes per round, independent of each other. k1k2 is the constant pair
    // for that distance; k3k4, used below, covers 16 bytes.
    while (n >= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        n -= 64;
    }
    // The lanes are merged in stream order, x1 being the oldest, so each fold carries the sum 16
    // bytes ahead onto the next lane.
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (n >= 16) {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        n -= 16;
    }
    // 128 to 64 bits.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2b = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask);
    x1 = _mm_clmulepi64_si128(x1, k5k0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    // Barrett reduction to 32 bits.
    x2b = _mm_and_si128(x1, mask);
    x2b = _mm_clmulepi64_si128(x2b, poly, 0x10);
    x2b = _mm_and_si128(x2b, mask);
    x2b = _mm_clmulepi64_si128(x2b, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    // The reduced register ends up in the second 32-bit lane.
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// Set during static initialization. A checksum computed by another initializer before that reads
// false and simply takes the table path, with the same result.
const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

// Takes and returns the raw register without any inversion, so calls can be chained over
// consecutive pieces. With n = 0 it returns crc and never touches p, which may then be null.
std::uint32_t Update(std::uint32_t crc, const std::uint8_t* p, std::size_t n) noexcept
{
#if defined(__x86_64__)
    if (n >= 64 && kHasClmul) {
        // Rounds down to a multiple of 16, as FoldClmul requires: n = 100 folds 96 bytes and
        // leaves 4 for the byte loop.
        const std::size_t chunk = n & ~std::size_t(15);
        crc = FoldClmul(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
#endif
    const auto& t = kTables.t;
    while (n >= 16) {
        std::uint32_t w[4];
        std::memcpy(w, p, 16);
        // The tables expect the first byte of the input in the low bits of the word, so big-endian
        // hosts swap after loading.
        if constexpr (std::endian::native == std::endian::big)
            for (auto& x : w) x = __builtin_bswap32(x);
        w[0] ^= crc;
        // The first byte has 15 more after it in the block and so uses t[15]; the last has none
        // and uses t[0].
        crc = t[15][w[0] & 0xFF] ^ t[14][(w[0] >> 8) & 0xFF] ^ t[13][(w[0] >> 16) & 0xFF] ^ t[12][w[0] >> 24] ^
              t[11][w[1] & 0xFF] ^ t[10][(w[1] >> 8) & 0xFF] ^ t[9][(w[1] >> 16) & 0xFF] ^ t[8][w[1] >> 24] ^
              t[7][w[2] & 0xFF] ^ t[6][(w[2] >> 8) & 0xFF] ^ t[5][(w[2] >> 16) & 0xFF] ^ t[4][w[2] >> 24] ^
              t[3][w[3] & 0xFF] ^ t[2][(w[3] >> 8) & 0xFF] ^ t[1][(w[3] >> 16) & 0xFF] ^ t[0][w[3] >> 24];
        p += 16;
        n -= 16;
    }
    while (n >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}
} // namespace

// Takes the index of the last byte, not a length, so 0xFFFFFFFF stands for empty input: it is what
// length - 1 wraps to when length is 0. The caller has to invert the result.
std::uint32_t Crc32_Impl::crc32_runtime(const char* data, std::uint32_t lastIndex) noexcept
{
    if (lastIndex == 0xFFFFFFFFu || data == nullptr)
        return 0xFFFFFFFFu;
    return Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(data), std::size_t(lastIndex) + 1);
}

// Null is treated like an empty text, and both give 0, the inverse of the untouched start value.
std::uint32_t Crc32_Runtime(const char* text) noexcept
{
    const std::size_t n = text ? std::strlen(text) : 0;
    return ~Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(text), n);
}

std::uint32_t Crc32_Runtime(const void* data, std::uint32_t length) noexcept
{
    if (data == nullptr)
        return 0;
    // With length 0 the index wraps to 0xFFFFFFFF, the register comes back as all ones, and the
    // inverted result is 0.
    return ~Crc32_Impl::crc32_runtime(static_cast<const char*>(data), length - 1);
}

std::uint32_t Crc32_Runtime(const std::string& text) noexcept
{
    return ~Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace QRV::Generic::Hash

namespace QRV::Generic {

// Bitwise CRC-16 with the reflected polynomial 0xA001 and no final inversion. Null and empty input
// both return the start value 0xFFFF.
std::uint16_t Crc16_Modbus(const std::uint8_t* data, std::uint32_t length) noexcept
{
    std::uint16_t crc = 0xFFFF;
    if (data == nullptr)
        return crc;
    for (std::uint32_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
struct Decode {
    std::int8_t v[256];
    constexpr Decode() : v{}
    {
        // -1 marks characters outside the alphabet; it must be set first, since value 0 is the
        // valid code of 'A'.
        for (auto& x : v) x = -1;
        for (int i = 0; i < 64; ++i) v[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
};
constexpr Decode kDecode;
} // namespace

std::string ToBase64(const std::string& bytes)
{
    // At this limit the output has 1073741823 * 4 = 4294967292 characters, which still fits in 32
    // bits.
    if (bytes.size() > 0xBFFFFFFDu)
        throw std::length_error("Converting too large a string to base64.");
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t i = 0, n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte becomes two characters and two pads: 'f' is 0x66, whose top six bits are
    // 25 ('Z') and whose last two, padded with zeros, are 32 ('g'), giving "Zg==".
    if (n - i == 1) {
        const std::uint32_t v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Padding and white space are skipped wherever they stand, and any other character outside the
// alphabet throws. For "Zg==" the values 25 and 32 make 1632 with 12 bits pending; shifting right
// by 4 gives 102, 'f'. Bits short of a full byte at the end are dropped, so "A===" decodes to
// nothing.
std::string FromBase64(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        // The unsigned cast matters: a negative char would be an invalid argument to isspace and a
        // negative table index.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '=' || std::isspace(c))
            continue;
        const int v = kDecode.v[c];
        if (v < 0)
            throw std::invalid_argument("This contains characters not legal in a base64 encoded string.");
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// 0 and 0xFFFFFFFF are never handed out: a counter standing at 0xFFFFFFFF skips two values and
// returns 1. Relaxed order is enough because the atomic increment alone keeps concurrent callers
// apart, and no other data is published with it.
std::uint32_t TicketGenerator::Get() noexcept
{
    for (;;) {
        const std::uint32_t t = m_next.fetch_add(1, std::memory_order_relaxed);
        if (t != 0 && t != 0xFFFFFFFFu)
            return t;
    }
}

TicketGenerator& TicketGenerator::GetUnique()
{
    // Built on the first call, which the language makes thread-safe, and shared by the whole
    // process.
    static TicketGenerator generator;
    return generator;
}

} // namespace QRV::Generic
