/*
 * Turns a request record into text, either a hexadecimal grid or a duration. S_Format picks the
 * formatter by the record's kind, and the dump and S_ToTime helpers only fill in a record and go
 * through it. The grid works out its whole size before writing a line, since its writing loops do
 * no bounds checks of their own. A result of 0 means the request was refused.
 */
#include "DataFormatter.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const char CDataFormatter::S_pHexChars_c[17] = "0123456789ABCDEF";

int CDataFormatter::S_Format(DATA_FORMATTER_OPERATION* op)
{
    if (op == nullptr)
        return 0;
    switch (op->Kind_S32) {
    case 0: return S_FormatAsGrid(op);
    case 1: return S_FormatAsTime(op);
    default: return 0;
    }
}

int CDataFormatter::S_FormatAsGrid(DATA_FORMATTER_OPERATION* op)
{
    if (op == nullptr || op->pData == nullptr || op->pOutput == nullptr)
        return 0;
    const std::uint32_t n = op->PerLine_U32;
    const bool header = op->Grid.Header_U8 != 0, address = op->Grid.Address_U8 != 0;
    const bool chars = op->Grid.Characters_U8 != 0, crlf = op->Grid.CrLf_U8 != 0;
    // A line length of 0 would divide by zero below.
    if ((chars && n >= 256) || n == 0)
        return 0;
    // From here on a refused request leaves an empty string rather than old text; the refusals
    // above leave the output untouched.
    if (op->OutputSize_U32)
        op->pOutput[0] = '\0';
    // Address: "0x", eight digits and a blank, 11 in all. Bytes: two digits each with blanks
    // between, 3n - 1. Characters: a blank and n more. With 16 bytes a line and everything on,
    // that is 11 + 47 + 17 + 2 = 77. Any change to what the loops write must be made here too.
    const std::uint64_t lineLength = (address ? 11u : 0u) + (3ull * n - 1) + (chars ? n + 1ull : 0u) + (crlf ? 2u : 1u);
    // Rounded up, so a partly filled last line counts: 20 bytes at 16 a line give 35 / 16 = 2.
    const std::uint64_t dataLines = (std::uint64_t(op->Count_U32) + n - 1) / n;
    // Those 2 lines and a header take 3 * 77 + 1 = 232 bytes, and the test below wants the output
    // to be larger than that, so 233 is the least accepted.
    const std::uint64_t lines = dataLines + (header ? 1 : 0);
    // Computed in 64 bits so a large request cannot wrap past the check.
    if (lines * lineLength + 1 >= op->OutputSize_U32)
        return 0;

    const auto* bytes = static_cast<const std::uint8_t*>(op->pData);
    char* out = op->pOutput;
    auto hex = [&out](std::uint8_t b) {
        *out++ = S_pHexChars_c[b >> 4];
        *out++ = S_pHexChars_c[b & 0xF];
    };
    // Without CR LF each line becomes a string of its own, one after another in the output, and
    // Lines_U32 tells the caller how many to walk through.
    auto lineEnd = [&] {
        if (crlf) {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            *out++ = '\0';
        }
    };
    if (header) {
        // snprintf returns 11 without its terminating null, so the first column number overwrites
        // that null.
        if (address)
            out += std::snprintf(out, 12, "%11s", "");
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i)
                *out++ = ' ';
            // Column numbers keep two digits: with the characters off a line may be longer than
            // 256 bytes, and column 256 shows as 00 again.
            hex(static_cast<std::uint8_t>(i));
        }
        if (chars)
            for (std::uint32_t i = 0; i <= n; ++i)
                *out++ = ' ';
        lineEnd();
    }
    for (std::uint64_t k = 0; k < dataLines; ++k) {
        if (address) {
            // Addresses wrap at 32 bits: base 0xFFFFFFF0 with 16 bytes a line shows 0x00000000 on
            // the second line.
            const std::uint32_t a = static_cast<std::uint32_t>(op->BaseAddress_U32 + k * n);
            *out++ = '0';
            *out++ = 'x';
            for (int shift = 28; shift >= 0; shift -= 4)
                *out++ = S_pHexChars_c[(a >> shift) & 0xF];
            *out++ = ' ';
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t idx = k * n + i;
            if (i)
                *out++ = ' ';
            // Cells past the end of the data print as 00, and as a dot among the characters, so
            // that the last line keeps its full width without reading beyond the buffer.
            hex(idx < op->Count_U32 ? bytes[idx] : 0);
        }
        if (chars) {
            *out++ = ' ';
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t idx = k * n + i;
                // Kept unsigned because isalpha is undefined for negative values other than EOF.
                const unsigned char c = idx < op->Count_U32 ? bytes[idx] : 0;
                *out++ = (idx < op->Count_U32 && (std::isalpha(c) || (c >= '0' && c <= '9'))) ? static_cast<char>(c) : '.';
            }
        }
        lineEnd();
    }
    *out = '\0';
    // Includes the header line; an empty buffer with a header gives 1.
    op->Lines_U32 = static_cast<std::uint32_t>(lines);
    return 1;
}

int CDataFormatter::S_FormatAsTime(DATA_FORMATTER_OPERATION* op)
{
    if (op == nullptr || op->pData == nullptr || op->pOutput == nullptr)
        return 0;
    if ((op->Count_U32 != 1 && op->Count_U32 != 2 && op->Count_U32 != 4) || op->Rate_F == 0.0f)
        return 0;
    if (op->OutputSize_U32)
        op->pOutput[0] = '\0';
    // Widths 2 and 4 are copied with memcpy because the data may not be aligned; the bytes are
    // taken in the machine's own order.
    std::uint32_t value = 0;
    if (op->Count_U32 == 1) {
        value = *static_cast<const std::uint8_t*>(op->pData);
    } else if (op->Count_U32 == 2) {
        std::uint16_t v;
        std::memcpy(&v, op->pData, 2);
        value = v;
    } else {
        std::memcpy(&value, op->pData, 4);
    }
    const float quotient = static_cast<float>(value) / op->Rate_F;
    // Truncated toward zero to 64 bits; a value outside that range counts as 0.
    const std::int64_t whole = (quotient >= -9.2e18f && quotient <= 9.2e18f) ? static_cast<std::int64_t>(quotient) : 0;
    const std::uint32_t s = static_cast<std::uint32_t>(whole);
    // 93784 seconds give 1 day, then 7384 / 3600 = 2 hours, 184 / 60 = 3 minutes and 4 seconds:
    // "01D:02H:03M:04S".
    const unsigned days = s / 86400, hours = (s % 86400) / 3600, minutes = (s % 3600) / 60, seconds = s % 60;
    if (op->OutputSize_U32 == 0)
        return 1;
    // Any format other than 0 and 1 leaves the string empty and still returns 1.
    if (op->TimeFormat_U32 == 0)
        std::snprintf(op->pOutput, op->OutputSize_U32, "%2.2dD:%2.2dH:%2.2dM:%2.2dS", static_cast<int>(days), static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
    else if (op->TimeFormat_U32 == 1)
        std::snprintf(op->pOutput, op->OutputSize_U32, "%2.2dH:%2.2dM:%2.2dS", static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
    return 1;
}

namespace {
int Dump(const void* data, std::uint32_t count, std::uint32_t base, char* output, std::uint32_t perLine)
{
    DATA_FORMATTER_OPERATION op{};
    op.pData = data;
    op.Count_U32 = count;
    op.pOutput = output;
    // The caller's buffer must really have this size, as only the pointer is passed in. At 16
    // bytes a line, 53 lines of 77 fit, which is the header and 832 bytes of data; a longer dump
    // is refused whole, not cut.
    op.OutputSize_U32 = 4096;
    op.Kind_S32 = 0;
    op.PerLine_U32 = perLine;
    op.Grid.Header_U8 = 1;
    op.Grid.Address_U8 = 1;
    op.Grid.Characters_U8 = 1;
    op.Grid.CrLf_U8 = 1;
    op.BaseAddress_U32 = base;
    return CDataFormatter::S_Format(&op);
}
} // namespace

int CDataFormatter::S_DumpBuffer8(const void* d, std::uint32_t c, std::uint32_t b, char* o) { return Dump(d, c, b, o, 8); }
int CDataFormatter::S_DumpBuffer16(const void* d, std::uint32_t c, std::uint32_t b, char* o) { return Dump(d, c, b, o, 16); }
int CDataFormatter::S_DumpBuffer32(const void* d, std::uint32_t c, std::uint32_t b, char* o) { return Dump(d, c, b, o, 32); }

int CDataFormatter::S_ToTime(std::uint32_t value, float rate, char* output)
{
    DATA_FORMATTER_OPERATION op{};
    op.pData = &value;
    op.Count_U32 = 4;
    op.pOutput = output;
    // Exactly the 15 characters of a duration with two-digit days, and the null.
    op.OutputSize_U32 = 16;
    op.Kind_S32 = 1;
    op.Rate_F = rate;
    op.TimeFormat_U32 = 0;
    return CDataFormatter::S_Format(&op);
}
