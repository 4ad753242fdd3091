#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace Qrv::Tavrolix::Configuration {

// The process-wide catalogue that gives legacy parameters the URI under which
// the newer configuration interfaces address them, their kind and, for
// enumerations, the name of the enumeration type.
//
// The catalogue is built and filled by the first GetInstance() and never
// changes until DeleteInstance(). GetInstance() may be called from any thread;
// between the two, any number of threads may run the lookups. DeleteInstance()
// may run only when no other thread uses the catalogue or holds a reference or
// position obtained from it.
//
// Lookups that return a value throw UnkownParameterException for a number or
// URI without a row; those that only test answer false. URIs are matched whole
// and byte for byte.
class ParameterDescriptions
{
public:
    // Kind codes.
    static constexpr std::int32_t KindText = 0;
    static constexpr std::int32_t KindInteger = 1;
    static constexpr std::int32_t KindEnumeration = 2;
    static constexpr std::int32_t KindBoolean = 3;

    struct Description
    {
        std::int32_t id;       // number of the parameter in the legacy store
        std::int32_t kind;     // kind code
        std::string enumType;  // enumeration type name for KindEnumeration, else empty
    };

    using UriIndex = std::map<std::string, Description>;
    using IdIndex = std::map<std::int32_t, std::string>;

    static ParameterDescriptions* GetInstance();
    static void DeleteInstance();

    virtual ~ParameterDescriptions();

    ParameterDescriptions(const ParameterDescriptions&) = delete;
    ParameterDescriptions& operator=(const ParameterDescriptions&) = delete;

    bool ContainsParameterID(std::int32_t id) const;
    // On success uri holds the row's URI; otherwise it is left as it was.
    bool TryIntegerToUri(std::int32_t id, std::string& uri) const;
    std::string IntegerToUri(std::int32_t id) const;

    bool ContainsParameterUri(const std::string& uri) const;
    // Position of the row in the URI index; valid until DeleteInstance().
    UriIndex::const_iterator FindDescription(const std::string& uri) const;
    std::int32_t UriToInteger(const std::string& uri) const;
    std::int32_t GetParameterKind(const std::string& uri) const;
    // Reference into the catalogue; valid until DeleteInstance().
    const std::string& GetEnumType(const std::string& uri) const;

protected:
    // Builds both indexes with every row of the catalogue.
    ParameterDescriptions();

    // Adds one row to both indexes. Each index keeps the first row added for
    // a key; a repeated key is dropped from that index only.
    void AddParameter(const std::string& uri, Description description);
    void InitConversionTables();

private:
    UriIndex _uriIndex;
    IdIndex _idIndex;

    static std::atomic<ParameterDescriptions*> _instance;
};

} // namespace Qrv::Tavrolix::Configuration
