/*
 * Gives access to the process environment: command line, variables, folders, system facts and exit
 * code. Initialize fills the command line, the arguments and a copy of the variables, which live
 * in function-local statics and stay empty until then. The other queries mostly ask the Os layer
 * or the C library at the time of the call.
 */
#include "Core/System/Environment.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/Dictionary.hpp"
#include "Core/System/Diagnostics/StackTrace.hpp"
#include "Core/System/IO/File.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/IntPtr.hpp"
#include "Core/System/Os/Directory.h"
#include "Core/System/Os/Drive.h"
#include "Core/System/Os/Information.h"
#include "Core/System/Os/Thread.h"
#include "Core/System/OperatingSystem.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/Thread.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {

// As function-local statics, this and the next three are built on first use, so code that runs
// during static initialization can already reach them.
String& StoredCommandLine()
{
    static String value;
    return value;
}

Array<String, 1>& StoredArguments()
{
    static Array<String, 1> value;
    return value;
}

Collections::Generic::Dictionary<String, String>& StoredVariables()
{
    static Collections::Generic::Dictionary<String, String> value;
    return value;
}

int& StoredExitCode()
{
    static int value = 0;
    return value;
}

// UTF-8 bytes for the system; a NUL inside would cut the text short.
bool Bytes(String const& text, std::string& out)
{
    out = text.Text().bytes();
    return out.find('\0') == std::string::npos;
}

} // namespace

String Environment::NewLine()
{
    return String("\n");
}

String const& Environment::CommandLine()
{
    return StoredCommandLine();
}

String const& Environment::CommandLine(String const& value)
{
    StoredCommandLine() = value;
    return StoredCommandLine();
}

Array<String, 1> const& Environment::GetCommandLineArgs()
{
    return StoredArguments();
}

// This is the table filled by SetEnvironmentVariables(), not the live environment.
// GetEnvironmentVariable() and SetEnvironmentVariable() go to the C library, so a change on one
// side does not show on the other.
Collections::Generic::IDictionary<String, String>& Environment::GetEnvironmentVariables()
{
    return StoredVariables();
}

String Environment::GetEnvironmentVariable(String const& name)
{
    std::string bytes;
    // The null test has to come first, because Bytes reads the text. A null name, a name with a
    // NUL inside and an unset variable all give String().
    if (IsNullRef(name) || !Bytes(name, bytes)) {
        return String();
    }
    char const* value = std::getenv(bytes.c_str());
    return value == nullptr ? String() : String(value);
}

void Environment::SetEnvironmentVariable(String const& name, String const& value)
{
    std::string n;
    std::string v;
    // An empty value is refused like an empty name, so a variable cannot be cleared or removed
    // through this method.
    if (IsNullRef(name) || IsNullRef(value) || name.IsEmpty() || value.IsEmpty() || !Bytes(name, n) ||
        !Bytes(value, v)) {
        JVX_THROW(ArgumentException);
    }
    // The 1 lets setenv replace an existing value. It still fails for a name that contains "=",
    // which the test above lets through.
    if (setenv(n.c_str(), v.c_str(), 1) != 0) {
        JVX_THROW(ArgumentException);
    }
}

String Environment::ExpandEnvironmentVariables(String const& text)
{
    return text;
}

String Environment::CurrentDirectory()
{
    std::vector<char> buffer(4096, '\0');
    if (Os::Directory::GetCwd(buffer.data(), static_cast<int>(buffer.size())) == nullptr) {
        return String();
    }
    return String(buffer.data());
}

void Environment::CurrentDirectory(String const& path)
{
    if (String::IsNullOrEmpty(path)) {
        JVX_THROW(ArgumentException);
    }
    // Checked apart from the change itself, so that a missing directory has its own exception and
    // IOException is left for other failures, such as denied access.
    if (!IO::Directory::Exists(path)) {
        JVX_THROW(IO::DirectoryNotFoundException);
    }
    if (Os::Directory::ChDir(path.c_str()) != 0) {
        JVX_THROW(IO::IOException);
    }
}

String Environment::GetExecutablePath()
{
    std::vector<char> buffer(4096, '\0');
    if (Os::Directory::GetExecutablePath(buffer.data(), static_cast<int>(buffer.size())) == nullptr) {
        return String();
    }
    return String(buffer.data());
}

// Most folders are a fixed suffix on HOME: with HOME=/home/u, MyMusic gives /home/u/Music. The two
// common folders return at once and do not need HOME; a folder without a case gives String().
String Environment::GetFolderPath(SpecialFolder folder)
{
    char const* underHome = nullptr;
    switch (folder) {
    case Desktop:
    case DesktopDirectory: underHome = "/Desktop"; break;
    case Personal:
    case UserProfile: underHome = ""; break;
    case MyMusic: underHome = "/Music"; break;
    case MyVideos: underHome = "/Videos"; break;
    case Fonts: underHome = "/.fonts"; break;
    case Templates: underHome = "/Templates"; break;
    case ApplicationData: underHome = "/.config"; break;
    case LocalApplicationData: underHome = "/.local/share"; break;
    case MyPictures: underHome = "/Pictures"; break;
    case CommonApplicationData: return String("/usr/share");
    case CommonTemplates: return String("/usr/share/templates");
    default: return String();
    }
    char const* home = std::getenv("HOME");
    // Without this test an empty HOME would turn MyMusic into /Music at the root.
    if (home == nullptr || *home == '\0') {
        return String();
    }
    return String(std::string(home) + underHome);
}

String Environment::SystemDirectory()
{
    return GetFolderPath(System);
}

Array<String, 1> const& Environment::GetLogicalDrives()
{
    static Array<String, 1> drives;
    // The list is kept once it has entries; while it is empty, each call asks the system again.
    if (drives.Count() == 0) {
        std::vector<char> buffer(1024, '\0');
        int length = Os::Drive::GetLogicalDriveStrings(buffer.data(), static_cast<int>(buffer.size()));
        if (length > 0 && buffer[0] != '\0') {
            std::vector<String> found;
            // The buffer holds names that each end in NUL, with an empty name closing the list.
            // For "/", NUL, "/mnt", NUL, NUL the names start at 0 and 2, and the NUL at 7 ends the
            // loop.
            for (std::size_t at = 0; at < buffer.size() && buffer[at] != '\0';) {
                std::string one(buffer.data() + at);
                found.emplace_back(one);
                at += one.size() + 1;
            }
            Array<String, 1> filled(static_cast<int>(found.size()));
            for (std::size_t i = 0; i < found.size(); ++i) {
                filled[static_cast<int>(i)] = found[i];
            }
            drives = filled;
        }
    }
    return drives;
}

String Environment::MachineName()
{
    return String(Os::Information::GetMachineName());
}

String Environment::UserDomainName()
{
    return String(Os::Information::GetUserDomainName());
}

String Environment::UserName()
{
    return String(Os::Information::GetUserName());
}

String Environment::StackTrace()
{
    Diagnostics::StackTrace trace;
    // The frame numbering passes over FillFrames and this method, so the text starts at this
    // method's caller. Without file information each line holds just the method name.
    trace.FillFrames(0, false);
    return trace.ToString();
}

int Environment::CurrentManagedThreadId()
{
    void* handle = Threading::Thread::GetCurrentThread()->GetHandle();
    if (handle == nullptr) {
        return 0;
    }
    auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    // 0 is kept for "no handle", so a handle whose low 32 bits are zero, such as 0x7f0000000000,
    // becomes 1. The id is negative when bit 31 is set.
    return bits == 0 ? 1 : static_cast<int>(bits);
}

int Environment::ProcessorCount()
{
    return Os::Information::GetProcessorCount();
}

int Environment::TickCount()
{
    return Os::Information::GetTickCount();
}

long long Environment::WorkingSet()
{
    return Os::Information::GetWorkingSet();
}

OperatingSystem const& Environment::OSVersion()
{
    // Queried once, on the first call. Negative parts become 0, and the revision is read but not
    // passed on.
    static OperatingSystem const os = [] {
        int major = 0;
        int minor = 0;
        int build = 0;
        int revision = 0;
        Os::Information::GetOsVersion(&major, &minor, &build, &revision);
        return OperatingSystem(static_cast<PlatformID>(Os::Information::GetOsPlatformID()),
                               System::Version(major < 0 ? 0 : major, minor < 0 ? 0 : minor, build < 0 ? 0 : build));
    }();
    return os;
}

System::Version const& Environment::Version()
{
    return GetVersion();
}

bool Environment::Is64BitOperatingSystem()
{
    return Os::Information::IsOs64Bit();
}

bool Environment::Is64BitProcess()
{
    return IntPtr::Size() == 8;
}

bool Environment::UserInteractive()
{
    return Os::Information::GetUserInteractive();
}

int Environment::ExitCode()
{
    return StoredExitCode();
}

// Only stores the code and returns a reference to the stored value, through which it can still be
// changed. Exit() does not read it; it ends with the code it is given.
int& Environment::ExitCode(int code)
{
    StoredExitCode() = code;
    return StoredExitCode();
}

void Environment::Exit(int code)
{
    Os::Thread::Exit(code);
}

void Environment::Initialize(char const** argv, int argc, char const** envp)
{
    // A null argv or envp leaves the stored values of that part alone, whereas
    // SetEnvironmentVariables called directly with null empties the table.
    if (argv != nullptr) {
        SetCommandLineArgs(argv, argc);
    }
    if (envp != nullptr) {
        SetEnvironmentVariables(envp);
    }
}

void Environment::Initialize(String const& program, String const& arguments, char const** envp)
{
    std::vector<std::string> parts;
    std::string const& text = arguments.Text().bytes();
    std::size_t start = 0;
    // Every single space splits and quotes have no meaning: "a  b" gives "a", "" and "b". Empty
    // arguments still give one empty part, so the array has at least one element.
    for (;;) {
        std::size_t space = text.find(' ', start);
        parts.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) {
            break;
        }
        start = space + 1;
    }
    Array<String, 1> args(static_cast<int>(parts.size()));
    // The text is appended to the command line already stored. The program appears only in this
    // line, not in the argument array.
    std::string line = StoredCommandLine().Text().bytes() + program.Text().bytes();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line += " " + parts[i];
        args[static_cast<int>(i)] = String(parts[i]);
    }
    StoredArguments() = args;
    StoredCommandLine() = String(line);
    if (envp != nullptr) {
        SetEnvironmentVariables(envp);
    }
}

void Environment::Initialize(String const& program, String const& arguments)
{
    Initialize(program, arguments, nullptr);
}

void Environment::SetCommandLineArgs(char const** argv, int argc)
{
    if (argv == nullptr || argc < 0) {
        JVX_THROW(ArgumentException);
    }
    Array<String, 1> args(argc);
    std::string line = StoredCommandLine().Text().bytes();
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] == nullptr ? std::string() : std::string(argv[i]);
        // Quotes go only into the joined line, around an argument with a space: app and my file
        // become app "my file". The array keeps the argument unquoted.
        line += arg.find(' ') != std::string::npos ? "\"" + arg + "\"" : arg;
        if (i + 1 < argc) {
            line += ' ';
        }
        args[i] = String(arg);
    }
    StoredArguments() = args;
    StoredCommandLine() = String(line);
}

void Environment::SetEnvironmentVariables(char const** envp)
{
    auto& variables = StoredVariables();
    // Cleared before the null test, so the new block replaces the old table and a null one leaves
    // it empty.
    variables.Clear();
    if (envp == nullptr) {
        return;
    }
    // The block must end with a null pointer, as no count is passed.
    for (char const** entry = envp; *entry != nullptr; ++entry) {
        std::string text(*entry);
        // For "A=b=c" the name is "A" and the value "b=c"; an entry without "=" is stored as a
        // name with String() as its value.
        std::size_t equals = text.find('=');
        // Split at the first "=": a value may hold "=" itself.
        if (equals == std::string::npos) {
            variables[String(text)] = String();
        } else {
            variables[String(text.substr(0, equals))] = String(text.substr(equals + 1));
        }
    }
}

} // namespace Jvx::System
