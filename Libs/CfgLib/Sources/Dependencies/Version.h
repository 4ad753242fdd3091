#pragma once
// Four-part version number (major.minor.patch.revision); -1 marks an absent
// part, which orders below every present one.

#include <string>

namespace Qrv::Tavrolix::Configuration {

class Version
{
public:
    Version(int major, int minor, int patch, int revision);
    Version(int major, int minor, int patch);
    // Parses "a.b.c.d": a part that is not a number, or whose number lies
    // outside int, is absent; a trailing dot ends the version; text after a
    // fourth part is dropped. Never throws.
    explicit Version(const std::string& text);
    virtual ~Version() = default;

    int Major() const { return major; }
    int Minor() const { return minor; }
    int Patch() const { return patch; }
    int Revision() const { return revision; }

    bool operator>(const Version& other) const;
    bool operator<(const Version& other) const;
    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const;

    // The parts from major on, joined by ".", up to the first absent one.
    std::string ToString() const;

    static int ParseToInt(const std::string& text, int defaultValue);
    static int ParseFirstPartAndRemove(std::string& text);

private:
    int major;
    int minor;
    int patch;
    int revision;
};

// The configuration version that saved lines record: "20.3.14".
const std::string& ConfigurationVersion();

} // namespace Qrv::Tavrolix::Configuration
