#pragma once

#include "Core/System/ICloneable.hpp"
#include "Core/System/IComparable.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Runtime/Serialization/ISerializable.hpp"

namespace Jvx::System {

class String;

// major.minor[.build[.revision]]; an absent part is -1.
class Version : public Object,
                public ICloneable,
                public IComparable,
                public Runtime::Serialization::ISerializable {
public:
    // 0.0
    Version() noexcept = default;
    // A negative part: ArgumentOutOfRangeException.
    Version(int major, int minor);
    Version(int major, int minor, int build);
    Version(int major, int minor, int build, int revision);
    Version(Version const&) = default;
    Version& operator=(Version const&) = default;

    bool Equals(Object const& obj) const override;
    String ToString() const override;
    ~Version() override;
    Version* Clone() const override;
    int CompareTo(IComparable const& obj) const override;
    virtual int GetHashCode() const;
    void GetObjectData(Runtime::Serialization::SerializationInfo& info) const override;

    bool Equals(Version const& other) const;
    // Weighted: 8 major, 4 minor, 2 build, 1 revision; the sign is that of
    // the most significant differing part (-15..15).
    int CompareTo(Version const& other) const;

    int Major() const noexcept { return major_; }
    int Minor() const noexcept { return minor_; }
    int Build() const noexcept { return build_; }
    int Revision() const noexcept { return revision_; }

    // The numbers between '.' (empty fields dropped); the missing ones -1.
    static Version Parse(String const& text);

private:
    int major_ = 0;
    int minor_ = 0;
    int build_ = -1;
    int revision_ = -1;
};

} // namespace Jvx::System

namespace Jvx {

// The version of this class library, 3.0.0: one object for the whole process,
// made at the first call.
System::Version const& GetVersion();

} // namespace Jvx
