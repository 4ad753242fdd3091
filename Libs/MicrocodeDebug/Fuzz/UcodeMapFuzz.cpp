// Random map files through the resolver and the symbol search: names stay
// within their 79 characters, every address gets a name, lines of any length
// are read within their buffer.
#include "UcodeMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<char> text(data, data + size);
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr)
        return 0;
    const std::vector<std::uint32_t> addresses = {0x80000400, 0x80001000, 0x80010000, 0x800FFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    std::vector<std::string> names;
    CUcodeMap::Resolve(file, addresses, names);
    if (names.size() != addresses.size())
        std::abort();
    for (const std::string& n : names)
        if (n.empty() || n.size() > 79)
            std::abort();
    std::rewind(file);
    std::uint32_t address = 0, length = 0;
    CUcodeMap::FindSymbol(file, "S_OAL_pTasks_X", address, length);
    std::fclose(file);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // A linker map: section lines, then symbols with addresses and sizes.
    seeds.Add("map", " .text          0x80000000     0x20000 main.o\n"
                     "                0x80000400                S_OAL_pTasks_X\n"
                     "                0x80001000                OAL_Init\n"
                     " .bss           0x80010000       0x100 oal.o\n"
                     "                0x80010000       0x40     S_OAL_pTasks_X\n"
                     "                0x800fffff                LastSymbol_With_A_Very_Long_Name_That_Goes_Past_"
                     "The_Seventy_Nine_Characters_Of_A_Name\n");
    seeds.Add("broken", "0x\n 0xZZZ name\n\t\t0x80000400\n" + std::string(5000, 'x') + "\n 0x80000400 tail");
}
