#pragma once
// Facts about the system and the user for the environment description.
// Text results are static buffers owned here; nothing reports failure.

namespace Jvx::Os {

class Information
{
public:
    static char const* NewLine();
    static int GetOsPlatformID();
    // The kernel release ("uname -r") as four numbers; always 0.
    static int GetOsVersion(int* major, int* minor, int* build, int* revision);
    static bool IsOs64Bit();
    static char const* GetMachineName();
    static char const* GetUserDomainName();
    static char const* GetUserName();
    static int GetProcessorCount();
    static int GetTickCount();
    static bool GetUserInteractive();
    static long long GetWorkingSet();

    // Splits a release text such as "4.19.94-rt39\n" into up to four numbers
    // at '.', '-' and line feeds; what GetOsVersion does with uname's answer.
    static void ParseVersion(char const* text, int* major, int* minor, int* build, int* revision);
};

} // namespace Jvx::Os
