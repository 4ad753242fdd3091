// An extraction killed half way, as a run of the installer or of the key
// writer can be: a child process extracts every entry of a package and is
// killed (SIGKILL) once the first block of its first entry is written. What
// was in that entry's way is set aside by then, and the entry's file holds a
// part of its data: what the next run's recovery must undo. For test
// programs that link the package check.
#pragma once

#include "ExtractionJournal.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

namespace QrvTest {

// True when the child ended killed so. `journals`: the folder its journal
// goes into (empty: the extraction's own base folder).
inline bool ExtractAndKillAtTheFirstBlock(const std::string& package, const std::string& destination,
                                         const std::string& journals = {})
{
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        using namespace Qrv::Tavrolix::InstallerLib;
        SetExtractionJournalFolder(journals);
        PackageReader reader(package, false);
        ExtractionOptions options;
        options.destination = destination;
        options.select = [](const std::string& name, archive_entry*) -> std::optional<std::string> { return name; };
        options.progress = [] { ::raise(SIGKILL); };
        ExtractPackage(reader, options);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace QrvTest
