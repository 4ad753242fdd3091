/*
 * Turns code addresses into symbol names, or finds one symbol's address and size, by reading a
 * linker map as plain text. ReadLine yields trimmed lines, Parse splits them into fields, and both
 * public operations work on the resulting records. Naming makes a single pass over the file and
 * tests the address list against the range of each line it accepts. The path overloads open and
 * close the file around the stream overloads, which read from the stream's current position and
 * leave it open.
 */
#include "UcodeMap.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {
struct MapLine {
    bool valid = false;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::string section;
    std::string name;
};

// Takes one to eight digits with no 0x prefix, so the value cannot overflow 32 bits; "1F" gives 1
// * 16 + 15 = 31. The output is written only on success.
bool ParseHex(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    value = v;
    return true;
}

// "address size section name" (the section may be missing for a label).
MapLine Parse(const char* text)
{
    MapLine line;
    std::istringstream in(text);
    std::vector<std::string> tokens;
    // Stops at four tokens; further text on the line is ignored.
    for (std::string t; in >> t && tokens.size() < 4;)
        tokens.push_back(t);
    if (tokens.size() < 2 || !ParseHex(tokens[0], line.address) || !ParseHex(tokens[1], line.size))
        return line;
    line.valid = true;
    if (tokens.size() >= 4) {
        line.section = tokens[2];
        line.name = tokens[3];
    } else if (tokens.size() == 3) {
        // With three tokens, a leading dot decides: ".text" is a section and leaves the name
        // empty, "main" is a name and leaves the section empty.
        if (tokens[2][0] == '.')
            line.section = tokens[2];
        else
            line.name = tokens[2];
    }
    return line;
}

// Rejected names leave their addresses unnamed, so a later range can still claim them.
bool Usable(const std::string& name) { return !name.empty() && name[0] != '@' && name[0] != '.'; }
} // namespace

bool CUcodeMap::ReadLine(std::FILE* file, char (&line)[LineSize + 1], const char*& text)
{
    if (std::fgets(line, sizeof line, file) == nullptr)
        return false;
    const std::size_t n = std::strlen(line);
    // No newline in a full buffer means the line goes on; the rest is read away, or the next call
    // would take it for a line of its own.
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = '\0';
    } else if (n == LineSize) {
        for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
        }
    }
    const std::size_t m = std::strlen(line);
    // The carriage return of a CRLF file has to go, because the section header is compared as a
    // whole string.
    if (m > 0 && line[m - 1] == '\r')
        line[m - 1] = '\0';
    text = line;
    while (*text == ' ' || *text == '\t')
        ++text;
    return true;
}

bool CUcodeMap::Resolve(std::FILE* file, const std::vector<std::uint32_t>& addresses, std::vector<std::string>& names)
{
    names.assign(addresses.size(), "unknown");
    if (file == nullptr)
        return false;
    std::vector<bool> named(addresses.size(), false);
    auto give = [&](std::uint32_t from, std::uint64_t to, const std::string& name) {
        // The first usable range that holds an address wins; later ones skip it through the named
        // flags.
        if (!Usable(name))
            return;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (named[i] || addresses[i] < FirstResolved)
                continue;
            if (addresses[i] >= from && addresses[i] < to) {
                // Cut to 79 characters, the length NameSize allows beside a terminating zero.
                names[i] = name.substr(0, NameSize - 1);
                named[i] = true;
            }
        }
    };
    char buffer[LineSize + 1];
    const char* text = nullptr;
    bool inText = false;
    bool pending = false;
    MapLine label;
    while (ReadLine(file, buffer, text)) {
        if (!inText) {
            // Lines before this exact header are skipped, and so is the header itself.
            inText = std::strcmp(text, "# .text") == 0;
            continue;
        }
        const MapLine line = Parse(text);
        if (!line.valid)
            continue;
        if (line.section == ".rodata")
            break;
        if (pending) {
            // A label runs from its address to the next line's, under its
            // own name or, without one, the name of the following line.
            give(label.address, line.address, label.name.empty() ? line.name : label.name);
            pending = false;
        }
        // A line of size zero gives no end of its own, so it waits for the next valid line: a
        // label at 80001000 followed by a line at 80001040 covers 80001000 to 8000103F.
        if (line.size == 0) {
            label = line;
            pending = true;
        } else if (line.section == ".text") {
            // The end is computed in 64 bits so that a range reaching the top of the address space
            // does not wrap to a small number.
            give(line.address, std::uint64_t(line.address) + line.size, line.name);
        }
    }
    return true;
}

bool CUcodeMap::Resolve(const char* path, const std::vector<std::uint32_t>& addresses, std::vector<std::string>& names)
{
    // A null path or a failed open passes on a null file, which still fills the names with
    // "unknown" before returning false.
    std::FILE* file = path != nullptr ? std::fopen(path, "re") : nullptr;
    const bool ok = Resolve(file, addresses, names);
    if (file != nullptr)
        std::fclose(file);
    return ok;
}

bool CUcodeMap::FindSymbol(std::FILE* file, const char* symbol, std::uint32_t& address, std::uint32_t& size)
{
    if (file == nullptr || symbol == nullptr)
        return false;
    char buffer[LineSize + 1];
    const char* text = nullptr;
    while (ReadLine(file, buffer, text)) {
        const MapLine line = Parse(text);
        // Unlike naming, the search is not limited to the text section; the first line with the
        // exact name ends it, and without a match the outputs stay untouched.
        if (line.valid && line.name == symbol) {
            address = line.address;
            size = line.size;
            return true;
        }
    }
    return false;
}

bool CUcodeMap::FindSymbol(const char* path, const char* symbol, std::uint32_t& address, std::uint32_t& size)
{
    std::FILE* file = path != nullptr ? std::fopen(path, "re") : nullptr;
    const bool ok = FindSymbol(file, symbol, address, size);
    if (file != nullptr)
        std::fclose(file);
    return ok;
}
