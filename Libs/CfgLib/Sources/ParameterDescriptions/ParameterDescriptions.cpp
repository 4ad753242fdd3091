/*
 * Builds a two-way lookup between parameter numbers and URIs from the built-in rows and shares it
 * through one lazily created instance. The constructor sends every row through AddParameter, which
 * fills a map keyed by URI and a map keyed by number. After that the lookups only read, so they
 * take no lock; the mutex guards creation and deletion. The lookups by URI that return a value go
 * through FindDescription, which throws for an unknown URI, and IntegerToUri does the same for
 * numbers on top of TryIntegerToUri.
 */
#include "ParameterDescriptions/ParameterDescriptions.h"

#include "Dependencies/UnkownParameterException.h"
#include "ParameterDescriptions/ParameterDescriptionRows.h"

#include <mutex>
#include <utility>

namespace Qrv::Tavrolix::Configuration {

namespace {

// Source location recorded in the exceptions of the lookups. The values are
// fixed: tools that match on them must not depend on how this file is laid out.
constexpr const char* kSourceFile = "Libs/CfgLib/Sources/ParameterDescriptions";
constexpr std::int32_t kInvalidUriLine = 59;
constexpr std::int32_t kInvalidIdLine = 80;

// A static inside a function is built on first use, so the mutex exists even when GetInstance() is
// called while other globals are still being initialised.
std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::atomic<ParameterDescriptions*> ParameterDescriptions::_instance{nullptr};

ParameterDescriptions* ParameterDescriptions::GetInstance()
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled maps behind it.
    ParameterDescriptions* instance = _instance.load(std::memory_order_acquire);
    if (instance != nullptr) {
        return instance;
    }
    std::lock_guard<std::mutex> lock(InstanceMutex());
    // A second look is needed because another thread may have built the instance while this one
    // waited. Relaxed order is enough, as the mutex already orders the two threads.
    instance = _instance.load(std::memory_order_relaxed);
    if (instance == nullptr) {
        // A failure while filling frees the object and leaves no instance.
        instance = new ParameterDescriptions();
        _instance.store(instance, std::memory_order_release);
    }
    return instance;
}

void ParameterDescriptions::DeleteInstance()
{
    std::lock_guard<std::mutex> lock(InstanceMutex());
    // The exchange leaves null behind, so a repeated call deletes a null pointer, which does
    // nothing, and the next GetInstance() builds a new catalogue.
    delete _instance.exchange(nullptr, std::memory_order_acq_rel);
}

ParameterDescriptions::ParameterDescriptions()
{
    InitConversionTables();
}

// The members go in reverse order: the number index first, then the URI index.
ParameterDescriptions::~ParameterDescriptions() = default;

void ParameterDescriptions::AddParameter(const std::string& uri, Description description)
{
    // Copied first because the description may be moved into the URI index on the next line, while
    // the number index still needs the number.
    const std::int32_t id = description.id;
    _uriIndex.try_emplace(uri, std::move(description));
    if (_idIndex.find(id) == _idIndex.end()) {
        _idIndex.emplace(id, uri);
    }
}

void ParameterDescriptions::InitConversionTables()
{
    for (const ParameterDescriptionRow& row : GetParameterDescriptionRows()) {
        AddParameter(row.uri, Description{row.id, row.kind, row.enumType});
    }
}

bool ParameterDescriptions::ContainsParameterID(std::int32_t id) const
{
    return _idIndex.find(id) != _idIndex.end();
}

bool ParameterDescriptions::TryIntegerToUri(std::int32_t id, std::string& uri) const
{
    const auto found = _idIndex.find(id);
    if (found == _idIndex.end()) {
        return false;
    }
    uri = found->second;
    return true;
}

std::string ParameterDescriptions::IntegerToUri(std::int32_t id) const
{
    std::string uri;
    if (!TryIntegerToUri(id, uri)) {
        throw UnkownParameterException("Invalid parameter ID!", kSourceFile, kInvalidIdLine);
    }
    return uri;
}

bool ParameterDescriptions::ContainsParameterUri(const std::string& uri) const
{
    return _uriIndex.find(uri) != _uriIndex.end();
}

ParameterDescriptions::UriIndex::const_iterator ParameterDescriptions::FindDescription(const std::string& uri) const
{
    const auto found = _uriIndex.find(uri);
    if (found == _uriIndex.end()) {
        throw UnkownParameterException("Invalid parameter uri!", kSourceFile, kInvalidUriLine);
    }
    return found;
}

std::int32_t ParameterDescriptions::UriToInteger(const std::string& uri) const
{
    return FindDescription(uri)->second.id;
}

std::int32_t ParameterDescriptions::GetParameterKind(const std::string& uri) const
{
    return FindDescription(uri)->second.kind;
}

const std::string& ParameterDescriptions::GetEnumType(const std::string& uri) const
{
    return FindDescription(uri)->second.enumType;
}

} // namespace Qrv::Tavrolix::Configuration
