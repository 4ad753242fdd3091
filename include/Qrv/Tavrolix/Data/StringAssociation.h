#pragma once
// Name table of one enumeration: every value with its fixed text, and the
// reverse index from text to value. Built once while the library loads,
// read-only afterwards, so lookups need no lock.
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace Qrv::Tavrolix::Data {

template <class T>
class StringAssociation {
public:
    using Row = std::pair<const T, const std::string>;

    explicit StringAssociation(std::initializer_list<Row> rows) : typeToString(), defaultValue(), hasDefault(false)
    {
        Build(rows);
    }

    StringAssociation(std::initializer_list<Row> rows, const T& fallback)
        : typeToString(), defaultValue(fallback), hasDefault(true)
    {
        Build(rows);
    }

    StringAssociation(const StringAssociation&) = delete;
    StringAssociation& operator=(const StringAssociation&) = delete;
    ~StringAssociation() = default;

    const std::string& ToString(T value) const
    {
        auto found = typeToString.find(value);
        if (found != typeToString.end())
            return found->second;
        if (hasDefault)
            return typeToString.at(defaultValue);  // "map::at" when the fallback has no row
        throw std::out_of_range("Unknown value");
    }

    T ToType(const std::string& text) const
    {
        auto found = stringToType.find(&text);
        if (found != stringToType.end())
            return found->second;
        if (hasDefault)
            return defaultValue;
        throw std::out_of_range("Unknown value : " + text);
    }

private:
    struct ByValue {
        bool operator()(const T& a, const T& b) const noexcept
        {
            return static_cast<long long>(a) < static_cast<long long>(b);
        }
    };

    void Build(std::initializer_list<Row> rows)
    {
        for (const Row& row : rows)
            typeToString.emplace(row.first, row.second);  // first row of a value wins
        for (const auto& row : typeToString)
            stringToType.emplace(&row.second, row.first);  // a shared text reads back as the smaller value
    }

    std::map<const T, const std::string, ByValue> typeToString;
    std::map<const std::string*, const T, std::function<bool(const std::string*, const std::string*)>> stringToType{
        [](const std::string* a, const std::string* b) { return *a < *b; }};
    T defaultValue;
    bool hasDefault;
};

} // namespace Qrv::Tavrolix::Data
