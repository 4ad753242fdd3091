#pragma once
// The microcode's linker map ("ucode.map"): names of code addresses for a
// decoded call stack, and the place of one symbol.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CUcodeMap {
public:
    static constexpr unsigned NameSize = 80;        // 79 characters and the zero
    static constexpr unsigned LineSize = 1024;
    static constexpr std::uint32_t FirstResolved = 0x80000400u;

    // Names every address above 0x800003FF from the map read from `file`;
    // the others, and those no range holds, are "unknown". False when the
    // file is null.
    static bool Resolve(std::FILE* file, const std::vector<std::uint32_t>& addresses, std::vector<std::string>& names);
    static bool Resolve(const char* path, const std::vector<std::uint32_t>& addresses, std::vector<std::string>& names);
    // The address and size of a symbol's line ("%08X %08X %s   %s").
    static bool FindSymbol(std::FILE* file, const char* symbol, std::uint32_t& address, std::uint32_t& size);
    static bool FindSymbol(const char* path, const char* symbol, std::uint32_t& address, std::uint32_t& size);

private:
    // Reads one line of at most 1,024 characters (a longer one is cut and
    // the rest skipped), leading blanks removed; false at the end.
    static bool ReadLine(std::FILE* file, char (&line)[LineSize + 1], const char*& text);
};
