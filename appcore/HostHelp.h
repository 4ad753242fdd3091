#pragma once
// The text of appcore --help: the options, the screens to open first, the
// keys, where the files go and the exit codes.

void PrintHelp();
