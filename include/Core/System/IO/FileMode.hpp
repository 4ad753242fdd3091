#pragma once

#include "Core/System/EnumDeprecated.hpp"

namespace Jvx::System::IO {

// How a file is opened.
class FileMode : public EnumDeprecated {
public:
    enum Value { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };

    FileMode(Value value) noexcept : EnumDeprecated(value) {}
    explicit FileMode(int value) noexcept : EnumDeprecated(value) {}
    FileMode(FileMode const&) = default;
    FileMode& operator=(FileMode const&) = default;
    ~FileMode() override;

    operator int() const noexcept { return value_; }
    // The six names, filled once per process.
    Collections::Generic::IDictionary<int, String> const& GetValues() const override;
};

// Sharing wish of an opening; kept for callers, without effect here.
class FileShare : public EnumDeprecated {
public:
    enum Value { None = 0, Read = 1, Write = 2, ReadWrite = 3, Delete = 4, Inheritable = 16 };

    FileShare(Value value) noexcept : EnumDeprecated(value) {}
    explicit FileShare(int value) noexcept : EnumDeprecated(value) {}
    FileShare(FileShare const&) = default;
    FileShare& operator=(FileShare const&) = default;
    ~FileShare() override;

    operator int() const noexcept { return value_; }
    Collections::Generic::IDictionary<int, String> const& GetValues() const override;
};

enum class FileAccess { Read = 0, Write = 1, ReadWrite = 2 };

} // namespace Jvx::System::IO
