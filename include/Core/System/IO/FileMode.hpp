#pragma once

#include "Core/System/Object.hpp"

namespace Jvx::System {
class String;
}

namespace Jvx::System::IO {

// How a file is opened.
class FileMode : public Object {
public:
    enum Value { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };

    FileMode(Value value) noexcept : value_(value) {}
    explicit FileMode(int value) noexcept : value_(value) {}
    FileMode(FileMode const&) = default;
    FileMode& operator=(FileMode const&) = default;
    ~FileMode() override;

    operator int() const noexcept { return value_; }
    // The name of the value, or its decimal text when it has none.
    String ToString() const override;
    bool IsValid() const noexcept { return value_ >= CreateNew && value_ <= Append; }

private:
    int value_;
};

// Sharing wish of an opening; kept for callers, without effect here.
class FileShare : public Object {
public:
    enum Value { None = 0, Read = 1, Write = 2, ReadWrite = 3, Delete = 4, Inheritable = 16 };

    FileShare(Value value) noexcept : value_(value) {}
    explicit FileShare(int value) noexcept : value_(value) {}
    FileShare(FileShare const&) = default;
    FileShare& operator=(FileShare const&) = default;
    ~FileShare() override;

    operator int() const noexcept { return value_; }
    String ToString() const override;

private:
    int value_;
};

enum class FileAccess { Read = 0, Write = 1, ReadWrite = 2 };

} // namespace Jvx::System::IO
