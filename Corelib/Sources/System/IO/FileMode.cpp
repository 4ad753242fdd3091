/*
 * Supplies the number-to-name tables behind FileMode and FileShare; each GetValues passes its
 * constant rows to EnumTable and returns the resulting dictionary by reference.
 */
#include "Core/System/IO/FileMode.hpp"

#include "../EnumTable.hpp"

namespace Jvx::System::IO {

namespace {

constexpr Detail::EnumRow kModes[] = {
    {1, "CreateNew"}, {2, "Create"}, {3, "Open"}, {4, "OpenOrCreate"}, {5, "Truncate"}, {6, "Append"},
};

// 3 is 1 and 2 together and has a name of its own.
constexpr Detail::EnumRow kShares[] = {
    {0, "None"}, {1, "Read"}, {2, "Write"}, {3, "ReadWrite"}, {4, "Delete"}, {16, "Inheritable"},
};

} // namespace

FileMode::~FileMode() = default;

Collections::Generic::IDictionary<int, String> const& FileMode::GetValues() const
{
    return Detail::EnumTable<FileMode>(kModes);
}

FileShare::~FileShare() = default;

Collections::Generic::IDictionary<int, String> const& FileShare::GetValues() const
{
    return Detail::EnumTable<FileShare>(kShares);
}

} // namespace Jvx::System::IO
