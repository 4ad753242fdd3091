#pragma once
// The application version object of the process. This first form carries the
// version text only: the four numbers of the project version compiled into
// the program.
class CPyvVersion {
public:
    CPyvVersion();

    // The full version text, and the same text as it is shown to the user.
    char mFullVersion_C[32];
    char mSpecialFullVersion_C[32];
};

extern CPyvVersion GL_PyvVersion_O;
