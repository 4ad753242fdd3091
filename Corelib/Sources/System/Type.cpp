/*
 * Wraps a std::type_info pointer and derives readable names from it. Name queries demangle and
 * clean the raw name afresh, and the short name and namespace are then cut from that text.
 * Equality compares the type_info objects, never the text.
 */
#include "Core/System/Type.hpp"

#include <string>

#include "Core/System/Diagnostics/call_stack.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System {

namespace {

void RemoveAll(std::string& text, std::string const& what)
{
    // what must not be empty, or find would stop at the same place forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

bool StartsWith(std::string const& text, char const* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string Clean(std::type_info const& info)
{
    char const* raw = info.name();
    if (raw[0] == '*') {
        ++raw;
    }
    std::string name = stacktrace::demangle(raw);
    // The removal reaches the whole name, so "std::tuple<int, std::nullptr_t>" becomes
    // "std::tuple<int>".
    for (char const* prefix : {"Jvx::Fp", "System::Action", "System::Delegate", "System::Func", "std::tuple"}) {
        if (StartsWith(name, prefix)) {
            RemoveAll(name, ", std::nullptr_t");
            break;
        }
    }
    if (StartsWith(name, "System::Tuple")) {
        RemoveAll(name, ", System::NullType");
    }
    // A pointer type is named after what it points to: "int**" gives "int".
    while (!name.empty() && name.back() == '*') {
        name.pop_back();
    }
    RemoveAll(name, " const");
    RemoveAll(name, "const ");
    return name;
}

// Position of the "::" that separates namespace and name, or npos.
std::size_t Separator(std::string const& full)
{
    std::size_t limit = full.rfind('<');
    if (limit == std::string::npos) {
        limit = full.size();
    }
    // A two-character "::" can start no later than limit - 2, and for a smaller limit that
    // subtraction would wrap around.
    if (limit < 2) {
        return std::string::npos;
    }
    std::size_t at = full.rfind("::", limit - 2);
    return at;
}

} // namespace

// Without an argument the object describes Type itself, so info_ is never null.
Type::Type() noexcept : info_(&typeid(Type)) {}

Type::Type(std::type_info const& info) noexcept : info_(&info) {}

Type::~Type() = default;

bool Type::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* other = dynamic_cast<Type const*>(&obj);
    return other != nullptr && Equals(*other);
}

bool Type::Equals(Type const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    // One type can have several type_info objects across shared libraries, so their addresses are
    // not compared.
    return *info_ == *other.info_;
}

String Type::ToString() const
{
    return FullName();
}

String Type::FullName() const
{
    return String(Clean(*info_));
}

String Type::Name() const
{
    std::string full = Clean(*info_);
    std::size_t at = Separator(full);
    return String(at == std::string::npos ? full : full.substr(at + 2));
}

String Type::Namespace() const
{
    std::string full = Clean(*info_);
    std::size_t at = Separator(full);
    return String(at == std::string::npos ? full : full.substr(0, at));
}

} // namespace Jvx::System
