#pragma once

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Dependencies/ProcessLockGuard.h"

namespace CfgTest {

// Forks a process that takes the configuration process lock and keeps it
// until it is killed. Returns the child's id once it holds the lock; -1 when
// the fork failed or the child could not take the lock (that child is gone).
inline pid_t StartLockHolderUntilKilled()
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t const child = fork();
    if (child < 0) {
        close(ready[0]);
        close(ready[1]);
        return -1;
    }
    if (child == 0) {
        Qrv::Tavrolix::Configuration::System::ProcessLockGuard guard;
        char const state = guard.Good() ? 'y' : 'n';
        if (write(ready[1], &state, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char state = 0;
    ssize_t const got = read(ready[0], &state, 1);
    close(ready[0]);
    if (got != 1 || state != 'y') {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

} // namespace CfgTest
