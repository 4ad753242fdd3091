/*
 * Writes each request to act on the system as one journal line instead of carrying it out. The
 * methods that would act all go through Write, which opens the journal for appending on each call
 * and holds the mutex meanwhile, so that lines from several threads stay whole.
 */
#include "ZoltLinuxTools/RecordingSystemRunner.h"

#include <fstream>

namespace Qrv::ZoltLinuxTools {

namespace {

// An empty word has to be quoted, or it would vanish from the journal line; a word such as
// /dev/sda1 stays bare.
bool QuotingNeeded(const std::string& word)
{
    if (word.empty()) {
        return true;
    }
    for (char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '-' || c == '_' || c == '=' || c == ':' || c == ',';
        if (!plain) {
            return true;
        }
    }
    return false;
}

} // namespace

RecordingSystemRunner::RecordingSystemRunner(std::string journal) : journal_(std::move(journal)) {}

void RecordingSystemRunner::Write(const std::string& kind, const CommandLine& argv, bool asRoot)
{
    std::lock_guard lock(mutex_);
    std::ofstream out(journal_, std::ios::app);
    out << kind << (asRoot ? " root" : "");
    for (const auto& a : argv) {
        out << ' ' << (QuotingNeeded(a) ? ShellQuote(a) : a);
    }
    out << '\n';
}

bool RecordingSystemRunner::Run(const CommandLine& argv, std::ostream&, bool asRoot)
{
    Write("run", argv, asRoot);
    return true;
}

int RecordingSystemRunner::Start(const CommandLine& argv, bool asRoot)
{
    Write("start", argv, asRoot);
    // No child exists, so the caller gets the value for none created.
    return -1;
}

int RecordingSystemRunner::Mount(const std::string& source, const std::string& target, const std::string& type,
                                 unsigned long)
{
    // The mount flags are not recorded.
    Write("mount", {source, target, type}, false);
    return 0;
}

int RecordingSystemRunner::Umount(const std::string& target)
{
    Write("umount", {target}, false);
    return 0;
}

bool RecordingSystemRunner::Reboot()
{
    Write("reboot", {}, true);
    return true;
}

} // namespace Qrv::ZoltLinuxTools
