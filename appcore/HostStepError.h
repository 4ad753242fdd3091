#pragma once
// A step of the run's start that cannot be done: one line for the user,
// naming the step ("appcore: ..."). The steps done before it are undone by
// their own destructors.
#include <stdexcept>
#include <string>

class HostStepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
