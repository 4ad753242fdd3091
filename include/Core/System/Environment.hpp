#pragma once

namespace Jvx::System {

class String;
class OperatingSystem;
class Version;
template <class T, int Rank>
class Array;
namespace Collections::Generic {
template <class K, class V>
class IDictionary;
}

// Static gateway to the process and its operating system.
class Environment {
public:
    // Folder numbers of GetFolderPath.
    enum SpecialFolder {
        Desktop = 0,
        Personal = 5,
        MyMusic = 13,
        MyVideos = 14,
        DesktopDirectory = 16,
        Fonts = 20,
        Templates = 21,
        ApplicationData = 26,
        LocalApplicationData = 28,
        CommonApplicationData = 35,
        System = 37,
        MyPictures = 39,
        UserProfile = 40,
        CommonTemplates = 45,
    };

    Environment() = delete;
    // The platform's line break: "\n".
    static String NewLine();

    static String const& CommandLine();
    static String const& CommandLine(String const& value);
    static Array<String, 1> const& GetCommandLineArgs();
    // The snapshot taken by Initialize, name to value.
    static Collections::Generic::IDictionary<String, String>& GetEnvironmentVariables();
    // The live process environment; the empty String for an unset name.
    static String GetEnvironmentVariable(String const& name);
    // An empty name or value, or one the system refuses: ArgumentException.
    static void SetEnvironmentVariable(String const& name, String const& value);
    static String ExpandEnvironmentVariables(String const& text);
    static String CurrentDirectory();
    // Empty: ArgumentException; not a directory: DirectoryNotFoundException;
    // refused: IOException.
    static void CurrentDirectory(String const& path);
    static String GetExecutablePath();
    // The empty String for an unknown folder, and for a folder under HOME
    // while HOME is not set.
    static String GetFolderPath(SpecialFolder folder);
    static String SystemDirectory();
    // "/" and a "/media/<name>" root per mounted volume.
    static Array<String, 1> const& GetLogicalDrives();
    static String MachineName();
    static String UserDomainName();
    static String UserName();
    // The platform and kernel release, read at the first call and kept.
    static OperatingSystem const& OSVersion();
    // The class library's own version, 3.0.0.
    static System::Version const& Version();
    // The text of the calling thread's stack, one "   at " line per frame.
    static String StackTrace();
    // The calling thread's handle as 32 bits; 0 on a thread that the library
    // neither started nor registered.
    static int CurrentManagedThreadId();
    static int ProcessorCount();
    static int TickCount();
    static long long WorkingSet();
    static bool Is64BitOperatingSystem();
    static bool Is64BitProcess();
    static bool UserInteractive();
    static bool HasShutdownStarted() { return false; }
    static int GetWindowsInstance() { return 0; }
    static int ExitCode();
    static int& ExitCode(int code);
    // Ends the process at once: the terminal is restored and standard I/O
    // flushed, no other exit handler runs.
    [[noreturn]] static void Exit(int code);

    static void Initialize(char const** argv, int argc, char const** envp);
    static void Initialize(String const& program, String const& arguments, char const** envp);
    static void Initialize(String const& program, String const& arguments);
    static void SetCommandLineArgs(char const** argv, int argc);
    // One entry per "name=value" string, split at the first "="; a string
    // without "=" names a variable with an empty value.
    static void SetEnvironmentVariables(char const** envp);
};

} // namespace Jvx::System
