#pragma once
// Area paths of the configuration ("/production/video"), lower-cased, and
// scopes made of them.

#include <string>
#include <vector>

namespace Qrv::Tavrolix::Configuration::Validation {

class Uri
{
public:
    Uri() = default;
    // ConfigurationException "Invalid URI format" for a text that is neither
    // empty nor "/" followed by non-empty segments.
    explicit Uri(const std::string& text);
    virtual ~Uri() = default;

    void Parse(const std::string& text);
    bool IsUriValid() const;
    bool operator==(const Uri& other) const { return segments == other.segments; }
    bool StartsWith(const Uri& prefix) const;
    const std::vector<std::string>& Segments() const { return segments; }

private:
    std::vector<std::string> segments;
};

class Scope
{
public:
    explicit Scope(const Uri& uri) : uris{uri} {}
    explicit Scope(const std::vector<Uri>& uris_) : uris(uris_) {}
    virtual ~Scope() = default;

    // `uri` lies at or below one URI of the scope.
    bool IsInScope(const Uri& uri) const;
    // Every URI of the scope lies at or below `uri`.
    bool IsScopeIn(const Uri& uri) const;
    bool operator==(const Scope& other) const { return uris == other.uris; }
    const std::vector<Uri>& Uris() const { return uris; }

private:
    std::vector<Uri> uris;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
