/*
 * Splits area paths into lower-case segments and compares them segment by segment. The constructor
 * parses the text, then throws if the segments break the path rules. Both Scope queries rest on
 * StartsWith, applied in opposite directions.
 */
#include "Validation/Uri.h"

#include "Dependencies/ConfigurationException.h"

namespace Qrv::Tavrolix::Configuration::Validation {

Uri::Uri(const std::string& text)
{
    Parse(text);
    if (!IsUriValid()) {
        segments.clear();
        throw ConfigurationException("Invalid URI format", __FILE__, __LINE__);
    }
}

// "/Production/video" becomes "", "production", "video"; the empty first segment stands for the
// leading slash. One trailing slash adds nothing, so "/a/" equals "/a", but "/a//b" keeps an empty
// middle segment that IsUriValid refuses.
void Uri::Parse(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t const slash = text.find('/', start);
        std::string segment = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos && segment.empty())
            break;  // nothing after the last separator
        for (char& c : segment)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        segments.push_back(std::move(segment));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

bool Uri::IsUriValid() const
{
    if (segments.empty())
        return true;
    if (!segments.front().empty())
        return false;
    for (std::size_t i = 1; i < segments.size(); ++i)
        if (segments[i].empty())
            return false;
    return true;
}

// Whole segments must match: "/prod" is no prefix of "/production". An empty prefix matches any
// path.
bool Uri::StartsWith(const Uri& prefix) const
{
    if (prefix.segments.size() > segments.size())
        return false;
    for (std::size_t i = 0; i < prefix.segments.size(); ++i)
        if (segments[i] != prefix.segments[i])
            return false;
    return true;
}

bool Scope::IsInScope(const Uri& uri) const
{
    for (const Uri& own : uris)
        if (uri.StartsWith(own))
            return true;
    return false;
}

// A scope without URIs gives true here and false in IsInScope.
bool Scope::IsScopeIn(const Uri& uri) const
{
    for (const Uri& own : uris)
        if (!own.StartsWith(uri))
            return false;
    return true;
}

} // namespace Qrv::Tavrolix::Configuration::Validation
