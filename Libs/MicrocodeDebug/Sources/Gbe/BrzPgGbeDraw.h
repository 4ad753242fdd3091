#pragma once
// Drawing helpers shared by the gigabit pages: placed and coloured prints,
// bounded board texts and the fixed texts of the pages.
#include "UCodeDebugTypes.h"

#include <cstdint>
#include <initializer_list>

namespace GbeDraw {

constexpr int Title = 0x7E, Label = 0x7F, Heading = 0x72, Value = 0x71, Hint = 0x74;
constexpr int Footer = 0x17, FooterId = 0x14, Watchdog = 0x7C;
constexpr unsigned LabelColumn = 3, ValueColumn = 22;

// Prints at column x, row y in attribute `attribute`.
void At(unsigned x, unsigned y, int attribute, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Prints at column x, row y in the value attribute.
void VAt(unsigned x, unsigned y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The title of a sub-page (column 3, row 3).
void TitleF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A hint right after what was drawn last.
void HintAfter(const char* hint);
// Labels at column 3: one, or one a row from `row` on; a heading.
void Lab(unsigned row, const char* text);
void Labs(unsigned row, std::initializer_list<const char*> texts);
void Head(unsigned row, const char* text);
// A character the board sent: itself when printable, else '?'.
inline int Char(std::uint8_t c) { return c < 0x20 ? '?' : c; }

// A board text of at most `width` bytes, up to its first zero, copied into
// `out` (at least width + 1 bytes); bytes below 0x20 become '?'.
void Text(const CDebugBlockReader& in, unsigned offset, unsigned width, char* out);
void Text(const std::uint8_t* bytes, unsigned width, char* out);

inline const char* Bool(std::uint32_t value) { return value != 0 ? "TRUE " : "FALSE"; }
// A name of a table, or `fallback` for a value past its end.
const char* Name(const char* const* table, unsigned count, std::uint32_t value, const char* fallback);

// Hours:minutes:seconds:milliseconds of a time point in nanoseconds since
// 1970 (12 characters and a zero); "--:--:--:---" for a negative one.
void TimeOfDay(std::int64_t nanoseconds, char out[13]);

// The block word as the 32-bit signed number the board meant.
inline std::int32_t S32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A big-endian field of a record copied byte for byte, in host order.
template <typename T> T FromBe(T raw)
{
    unsigned char b[sizeof(T)];
    __builtin_memcpy(b, &raw, sizeof(T));
    T value = 0;
    for (unsigned char c : b)
        value = static_cast<T>((value << 8) | c);
    return value;
}
inline std::uint16_t FromBe16(std::uint16_t raw) { return FromBe(raw); }
inline std::uint32_t FromBe32(std::uint32_t raw) { return FromBe(raw); }
inline std::uint64_t FromBe64(std::uint64_t raw) { return FromBe(raw); }

} // namespace GbeDraw

// Fixed texts of the pages, indexed by the value shown (the tables of the
// ARP states, transfer users and FTP client states are BrzPgGbe's).
extern const char* const GL_pDbOperation_c[8];
extern const char* const GL_pComRamCmd_c[10];
extern const char* const GL_pHbufTrfState_c[7];
extern const char* const GL_pBgTrfState_c[5];
extern const char* const GL_pEssenceId_c[3];
