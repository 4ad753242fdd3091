// The variable-id import: the identifier settings of the server's clips from
// the variable-id file.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "Core/System/Os/RootedPath.h"
#include "ParameterStore/Config.h"

namespace {

// Reads the variable-id text file line by line into a settings record that starts with defaults,
// then writes the record to the parameter store. Nothing is stored until reading has ended, so a
// file that can't be opened stores the defaults. Lines that aren't understood are skipped, and a
// repeated key overrides the earlier one.
constexpr std::size_t ListSize = 29;
// The longest line the settings are read from; a longer one is ignored.
constexpr std::size_t MaxLineLength = 299;

using List = std::array<std::uint8_t, ListSize>;

struct VarIdSettings
{
    // These defaults hold for any key the file lacks; a user without a line gets a list of zeros.
    unsigned length = 32;
    unsigned uniqueness = 1;
    unsigned format = 0;
    std::array<List, CConfig::UserCount> users{};
};

bool StartsWith(const std::string& text, const char* key, std::string& rest)
{
    std::size_t const n = std::strlen(key);
    if (text.compare(0, n, key) != 0)
        return false;
    rest = text.substr(n);
    // When only spaces follow the key, the search gives npos and the erase empties the rest.
    rest.erase(0, rest.find_first_not_of(' '));
    return true;
}

// strtol-like reading of a decimal number, saturated instead of overflowing.
unsigned long DecimalValue(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + static_cast<unsigned long>(text[i] - '0'), 0xFFFFFFFFul);
    // A negative number becomes 0, so "LENGTH=-8" is not taken as 8.
    return negative ? 0 : value;
}

// Turns a user's text into a zero-padded list of numbers from 1 to 29. "*" gives all 29, and an
// empty text only the server's own number.
List UserList(const std::string& value, unsigned ownNumber)
{
    List list{};
    if (value == "*") {
        for (std::size_t i = 0; i < ListSize; ++i)
            list[i] = static_cast<std::uint8_t>(i + 1);
        return list;
    }
    if (value.empty()) {
        list[0] = static_cast<std::uint8_t>(ownNumber);
        return list;
    }
    std::size_t count = 0;
    std::size_t i = 0;
    // Any non-digit separates numbers, so "3-5" gives 3 and 5, not a range. Duplicates are kept.
    while (i < value.size() && count < ListSize) {
        if (!std::isdigit(static_cast<unsigned char>(value[i]))) {
            ++i;
            continue;
        }
        // The cap at 1000 stops long digit runs from overflowing while staying above 29, so they
        // are still dropped.
        unsigned long number = 0;
        for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i)
            number = std::min(number * 10 + static_cast<unsigned long>(value[i] - '0'), 1000ul);
        if (number >= 1 && number <= ListSize)
            list[count++] = static_cast<std::uint8_t>(number);
    }
    return list;
}

void ReadLine(std::string line, VarIdSettings& settings, unsigned ownNumber)
{
    // The file is opened in binary mode, so a CRLF line end may leave its '\r' here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > MaxLineLength)
        return;
    for (char& ch : line)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::size_t const first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (line[0] == ';')
        return;
    // Inner spaces go too, so "LENGTH = 8" matches its key. List numbers need another separator,
    // such as a comma: "3 4" becomes 34 and is dropped.
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());

    std::string value;
    if (StartsWith(line, "UNIQUENESS=", value)) {
        if (value == "LOCAL")
            settings.uniqueness = 1;
        else if (value == "GLOBAL")
            settings.uniqueness = 0;
    } else if (StartsWith(line, "FORMAT=", value)) {
        if (value == "ASCII")
            settings.format = 0;
        else if (value == "BINARY")
            settings.format = 1;
    } else if (StartsWith(line, "LENGTH=", value)) {
        unsigned long const length = DecimalValue(value);
        if (length == 8 || length == 32)
            settings.length = static_cast<unsigned>(length);
    } else if (line.size() >= 2 && line[0] >= '1' && line[0] <= '8' && line[1] == '=') {
        settings.users[static_cast<std::size_t>(line[0] - '1')] = UserList(line.substr(2), ownNumber);
    }
}

} // namespace

int CConfig::ImportVarId()
{
    unsigned const ownNumber = GetIntegerParameterValue(CFG_PARAM_NET_NUMBER);
    VarIdSettings settings;
    std::ifstream file(Jvx::Os::RootedPath(VarIdFile), std::ios::binary);
    std::string line;
    while (file && std::getline(file, line))
        ReadLine(line, settings, ownNumber);
    file.close();

    // The cast to const void* selects the raw-bytes write, which takes the whole list including
    // its zero padding.
    for (unsigned u = 0; u < UserCount; ++u)
        SetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_SUBNET_USER_1 + u),
                      static_cast<const void*>(settings.users[u].data()), static_cast<unsigned>(ListSize));
    SetParamValue(CFG_PARAM_VARID_MODE, settings.uniqueness);
    SetParamValue(CFG_PARAM_VARID_SIZE, settings.length);
    SetParamValue(CFG_PARAM_VARID_FORMAT, settings.format);
    return 0;
}
