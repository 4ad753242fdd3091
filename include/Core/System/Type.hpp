#pragma once

#include <typeinfo>

#include "Core/System/Object.hpp"

namespace Jvx::System {

// Describes a class at run time; names come from the demangled type name.
class Type : public Object {
public:
    Type() noexcept;
    Type(std::type_info const& info) noexcept;
    Type(Type const& other) noexcept = default;
    Type& operator=(Type const& other) noexcept = default;

    bool Equals(Object const& obj) const override;
    String ToString() const override;
    ~Type() override;

    bool Equals(Type const& other) const;
    String FullName() const;
    String Name() const;
    String Namespace() const;

private:
    std::type_info const* info_;
};

} // namespace Jvx::System
