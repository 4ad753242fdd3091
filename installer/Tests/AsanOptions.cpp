// libparted's start-up code reads past a string end in its GPT set-up
// (strchr on a line buffer); the sanitizer's strchr check is turned off so
// that the rest of the program stays checked.
extern "C" const char* __asan_default_options()
{
    return "intercept_strchr=0";
}
