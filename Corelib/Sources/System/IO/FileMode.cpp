#include "Core/System/IO/FileMode.hpp"

#include <string>

#include "Core/System/String.hpp"

namespace Jvx::System::IO {

namespace {

String NameOf(int value, char const* const* names, int const* values, int n)
{
    for (int i = 0; i < n; ++i) {
        if (values[i] == value) {
            return String(names[i]);
        }
    }
    return String(std::to_string(value));
}

} // namespace

FileMode::~FileMode() = default;

String FileMode::ToString() const
{
    static char const* const names[] = {"CreateNew", "Create", "Open", "OpenOrCreate", "Truncate", "Append"};
    static int const values[] = {1, 2, 3, 4, 5, 6};
    return NameOf(value_, names, values, 6);
}

FileShare::~FileShare() = default;

String FileShare::ToString() const
{
    static char const* const names[] = {"None", "Read", "Write", "ReadWrite", "Delete", "Inheritable"};
    static int const values[] = {0, 1, 2, 3, 4, 16};
    return NameOf(value_, names, values, 6);
}

} // namespace Jvx::System::IO
