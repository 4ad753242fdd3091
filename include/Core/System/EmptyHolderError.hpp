#pragma once

#include <exception>

namespace Jvx {

// Raised when an empty Sp, Up or Ref is accessed, or an Sp is reset from a
// null reference. A plain standard exception, outside the library's tree.
class EmptyHolderError : public std::exception {
public:
    explicit EmptyHolderError(char const* what) noexcept : what_(what) {}
    char const* what() const noexcept override { return what_; }

private:
    char const* what_;
};

} // namespace Jvx
