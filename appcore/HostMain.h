#pragma once
// The host's whole run, as appcore's main runs it: the options and what the
// README says is refused, the root, the run (the simulated server when asked
// for, then the host's steps), the console loop and the exit lines. Every way
// out, an exception of any kind among them, undoes what started, in reverse;
// the status: 0 after a quit, 1 when the run failed, 2 for a wrong use.
#include "BoardSide.h"

#include <functional>
#include <memory>

// What a program built on the host may put between the run's boards and the
// host's steps (appcore puts nothing): given the boards, the side the steps
// see; it goes before the boards.
using BoardSideWrapper = std::function<std::unique_ptr<BoardSide>(BoardSide& boards)>;

int HostMain(int argc, char** argv, const BoardSideWrapper& wrap = nullptr);
