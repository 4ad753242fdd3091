/*
 * Reports the platform, system version, host name and user name. Version and host name come from
 * running uname in a shell, the user name from the environment, and some other answers are
 * constants. The name methods keep their text in static buffers, where an empty buffer means "not
 * found yet", so a lookup is repeated until it succeeds once.
 */
#include "Core/System/Os/Information.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Jvx::Os {

namespace {

// Runs a fixed shell command and returns all it wrote to standard output;
// the empty text when it cannot be started.
std::string CreateProcess(char const* command)
{
    std::string text;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return text;
    char chunk[512];
    size_t got = 0;
    // fread returns 0 at the end of the output or on an error, and either one ends the loop.
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        text.append(chunk, got);
    pclose(pipe);
    return text;
}

void FillHostName(char* name, std::size_t size)
{
    if (name[0] != '\0')
        return;
    std::string text = CreateProcess("uname -n");
    if (text.empty())
        return;
    text.pop_back(); // its line feed
    // strncpy writes no terminator when it cuts the text, so the last byte is set by hand.
    std::strncpy(name, text.c_str(), size - 1);
    name[size - 1] = '\0';
}

} // namespace

char const* Information::NewLine()
{
    return "\n";
}

int Information::GetOsPlatformID()
{
    return 4;
}

// Outputs are cleared first, so missing fields read 0. "5.15.0-91-generic" gives 5, 15, 0 and 91
// and stops at the fourth; "6.1" with a line feed gives 6, 1, 0 and 0. A null output is skipped,
// but its field is still used up.
void Information::ParseVersion(char const* text, int* major, int* minor, int* build, int* revision)
{
    int* outputs[4] = {major, minor, build, revision};
    for (int* out : outputs)
        if (out != nullptr)
            *out = 0;
    if (text == nullptr)
        return;
    // A number counts only when a cut character follows it.
    int next = 0;
    char const* field = text;
    for (char const* p = text; *p != '\0' && next < 4; ++p) {
        char c = *p;
        if (c == '.' || c == '-' || c == '\n') {
            std::string part(field, static_cast<std::size_t>(p - field));
            // strtol stops at the first character that is no digit, so "0rc1" reads as 0, as does
            // a part without a number.
            long value = std::strtol(part.c_str(), nullptr, 10);
            if (outputs[next] != nullptr)
                *outputs[next] = static_cast<int>(value);
            ++next;
            field = p + 1;
        }
    }
}

int Information::GetOsVersion(int* major, int* minor, int* build, int* revision)
{
    // The line feed that uname writes ends the last field, so it must stay in the text.
    std::string text = CreateProcess("uname -r");
    ParseVersion(text.c_str(), major, minor, build, revision);
    return 0;
}

bool Information::IsOs64Bit()
{
    return false;
}

// Returns the same static buffer on each call; the caller must not free it.
char const* Information::GetMachineName()
{
    static char name[512];
    FillHostName(name, sizeof(name));
    return name;
}

char const* Information::GetUserDomainName()
{
    static char name[512];
    FillHostName(name, sizeof(name));
    return name;
}

char const* Information::GetUserName()
{
    static char name[512];
    // Read from the environment until a name is found; later changes to USER are not noticed.
    // Without the variable the result is the empty string.
    if (name[0] == '\0') {
        char const* user = std::getenv("USER");
        if (user != nullptr) {
            std::strncpy(name, user, sizeof(name) - 1);
            name[sizeof(name) - 1] = '\0';
        }
    }
    return name;
}

int Information::GetProcessorCount()
{
    return 1;
}

int Information::GetTickCount()
{
    return 0;
}

bool Information::GetUserInteractive()
{
    return false;
}

long long Information::GetWorkingSet()
{
    return 0;
}

} // namespace Jvx::Os
