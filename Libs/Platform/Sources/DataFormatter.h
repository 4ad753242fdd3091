#pragma once
// Hexadecimal dumps and durations as text for the debug screens.
#include <cstdint>

struct DATA_FORMATTER_OPERATION {
    const void* pData;
    std::uint32_t Count_U32;   // grid: bytes; time: width of the value (1, 2 or 4)
    char* pOutput;
    std::uint32_t OutputSize_U32;
    std::uint32_t Lines_U32;   // written by the grid
    std::int32_t Kind_S32;     // 0 grid, 1 time
    union {
        std::uint32_t PerLine_U32; // grid: bytes per line
        float Rate_F;              // time: value units per second
    };
    union {
        struct {
            std::uint8_t Header_U8;
            std::uint8_t Address_U8;
            std::uint8_t Characters_U8;
            std::uint8_t CrLf_U8;
        } Grid;
        std::uint32_t TimeFormat_U32; // 0 with days, 1 without
    };
    std::uint32_t BaseAddress_U32;
};

class CDataFormatter {
public:
    static const char S_pHexChars_c[17];

    static int S_Format(DATA_FORMATTER_OPERATION* op);
    static int S_FormatAsGrid(DATA_FORMATTER_OPERATION* op);
    static int S_FormatAsTime(DATA_FORMATTER_OPERATION* op);
    // Grids of 8, 16 or 32 bytes a line with every column, into 4,096 bytes.
    static int S_DumpBuffer8(const void* data, std::uint32_t count, std::uint32_t baseAddress, char* output);
    static int S_DumpBuffer16(const void* data, std::uint32_t count, std::uint32_t baseAddress, char* output);
    static int S_DumpBuffer32(const void* data, std::uint32_t count, std::uint32_t baseAddress, char* output);
    // A duration with days, into 16 bytes.
    static int S_ToTime(std::uint32_t value, float rate, char* output);
};
