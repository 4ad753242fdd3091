/*
 * Holds a version of up to four numbers, where -1 in build or revision marks a part that was not
 * given. Ordering, hashing, text and serialization all follow that mark. Equality rests on
 * CompareTo, and Parse fills the parts from dotted text. GetVersion hands out one shared instance.
 */
#include "Core/System/Version.hpp"

#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// Passes zeros on because the four-part constructor rejects negative numbers, and sets the -1
// marks only afterwards.
Version::Version(int major, int minor) : Version(major, minor, 0, 0)
{
    build_ = -1;
    revision_ = -1;
}

Version::Version(int major, int minor, int build) : Version(major, minor, build, 0)
{
    revision_ = -1;
}

Version::Version(int major, int minor, int build, int revision)
{
    if (major < 0 || minor < 0 || build < 0 || revision < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    major_ = major;
    minor_ = minor;
    build_ = build;
    revision_ = revision;
}

Version::~Version() = default;

Version* Version::Clone() const
{
    return new Version(*this);
}

int Version::CompareTo(Version const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    int const g = (major_ > other.major_ ? 8 : 0) + (minor_ > other.minor_ ? 4 : 0) + (build_ > other.build_ ? 2 : 0) +
                  (revision_ > other.revision_ ? 1 : 0);
    int const l = (major_ < other.major_ ? 8 : 0) + (minor_ < other.minor_ ? 4 : 0) + (build_ < other.build_ ? 2 : 0) +
                  (revision_ < other.revision_ ? 1 : 0);
    return g - l;
}

int Version::CompareTo(IComparable const& obj) const
{
    if (IsNullRef(obj)) {
        return 1;
    }
    // An object of another type sorts like null, before this version, and so never compares as 0.
    auto const* v = dynamic_cast<Version const*>(&obj);
    return v == nullptr ? 1 : CompareTo(*v);
}

bool Version::Equals(Version const& other) const
{
    return !IsNullRef(other) && CompareTo(other) == 0;
}

bool Version::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* v = dynamic_cast<Version const*>(&obj);
    return v != nullptr && Equals(*v);
}

int Version::GetHashCode() const
{
    int h = major_ ^ minor_;
    // Absent parts are left out, as XOR with -1 would flip all bits. 3.0 and 3.0.0 therefore share
    // the hash 3 although they are not equal.
    if (build_ != -1) {
        h ^= build_;
    }
    if (revision_ != -1) {
        h ^= revision_;
    }
    return h;
}

String Version::ToString() const
{
    String text = String::Format(String("{0}.{1}"), major_, minor_);
    if (build_ != -1) {
        text = String(text, String::Format(String(".{0}"), build_));
    }
    if (revision_ != -1) {
        text = String(text, String::Format(String(".{0}"), revision_));
    }
    return text;
}

void Version::GetObjectData(Runtime::Serialization::SerializationInfo& info) const
{
    if (IsNullRef(info)) {
        JVX_THROW(ArgumentNullException);
    }
    // Absent build and revision parts are stored as -1, so the difference between 3.0 and 3.0.0 is
    // kept.
    info.AddValue(String("Major"), major_);
    info.AddValue(String("Minor"), minor_);
    info.AddValue(String("Build"), build_);
    info.AddValue(String("Revision"), revision_);
}

Version Version::Parse(String const& text)
{
    if (IsNullRef(text)) {
        JVX_THROW(ArgumentNullException);
    }
    std::vector<String> fields;
    std::vector<char32> current;
    for (unsigned cp : text.Text()) {
        if (cp == '.') {
            if (!current.empty()) {
                fields.emplace_back(current.data(), static_cast<int>(current.size()));
                current.clear();
            }
        } else {
            current.push_back(char32(cp));
        }
    }
    // No dot follows the last field, so the loop leaves it in current.
    if (!current.empty()) {
        fields.emplace_back(current.data(), static_cast<int>(current.size()));
    }
    Version v;
    // The pointers list the parts in text order, so one loop fills them: "3.1" gives 3, 1, -1, -1.
    int* const parts[4] = {&v.major_, &v.minor_, &v.build_, &v.revision_};
    for (std::size_t i = 0; i < 4; ++i) {
        *parts[i] = i < fields.size() ? Int32::Parse(fields[i]) : -1;
    }
    return v;
}

} // namespace Jvx::System

namespace Jvx {

System::Version const& GetVersion()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Its revision is absent.
    static System::Version const version(3, 0, 0);
    return version;
}

} // namespace Jvx
