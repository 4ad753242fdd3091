/*
 * Turns a number made of named bits into text and back, and tells whether the names cover it. The
 * three operations share the table that GetValues returns, from number to name. ToString and
 * IsValid walk that table backwards and take the bits of each matching entry off a remainder,
 * while TryParse goes the other way and adds up the numbers of comma-separated names.
 */
#include "Core/System/FlagsEnum.hpp"

#include <string>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/IDictionary.hpp"
#include "Core/System/Collections/Generic/KeyValuePair.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Linq/Enumerable.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "NullTarget.hpp"

namespace Jvx::System {

FlagsEnum::~FlagsEnum() = default;

String FlagsEnum::ToString() const
{
    auto const& values = GetValues();
    // Zero has no bits for the loop below to find, so it is looked up directly and shown as a
    // plain 0 when it has no name.
    if (value_ == 0) {
        return values.ContainsKey(0) ? values[0] : Int32(0).ToString();
    }
    String text;
    int remaining = value_;
    Up<Collections::Generic::IEnumerable<Linq::Enumerable::NamedValue>> descending = Linq::Enumerable::Reverse(values);
    for (auto const& entry : descending.ToObject()) {
        int const f = entry.Key();
        if (f != 0 && (remaining & f) == f) {
            // Entries come last to first, so each new name goes in front and the text ends in
            // table order. With A=1, B=2, AB=3 and C=4, the value 5 takes C, then A, and gives "A,
            // C"; the value 3 is used up by AB before B and A are tried.
            text = text.IsEmpty() ? entry.Value() : String(String(entry.Value(), String(", ")), text);
            remaining -= f;
        }
    }
    // Bits left over, a sign bit included, have no name: the number says it all.
    if (remaining != 0 || text.IsEmpty()) {
        return Int32(value_).ToString();
    }
    return text;
}

bool FlagsEnum::IsValid() const
{
    auto const& values = GetValues();
    if (value_ == 0) {
        return values.ContainsKey(0);
    }
    int remaining = value_;
    Up<Collections::Generic::IEnumerable<Linq::Enumerable::NamedValue>> descending = Linq::Enumerable::Reverse(values);
    for (auto const& entry : descending.ToObject()) {
        int const f = entry.Key();
        // An entry for zero passes this test too, but takes nothing off.
        if ((remaining & f) == f) {
            remaining -= f;
        }
    }
    return remaining == 0;
}

bool FlagsEnum::TryParse(String const& text, bool ignoreCase, EnumDeprecated& result) const
{
    if (Detail::IsNullTarget(result)) {
        JVX_THROW(ArgumentNullException);
    }
    // Cleared before parsing can fail. If a later name is unknown, the sum of the names before it
    // stays in result, so result counts only when true is returned.
    result.SetValue(0);
    if (IsNullRef(text)) {
        return false;
    }
    // Every comma separates two parts, so an empty text or a comma at either
    // end leaves an empty part, which names nothing.
    std::vector<String> parts;
    std::string const& bytes = text.Text().bytes();
    std::size_t start = 0;
    for (;;) {
        std::size_t const comma = bytes.find(',', start);
        parts.emplace_back(bytes.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    int number = 0;
    // A number is accepted only as the whole text, and is not checked against the table. In
    // "1,Read" the 1 is looked up as a name.
    if (parts.size() == 1 && Int32::TryParse(text, number)) {
        result.SetValue(number);
        return true;
    }
    auto const& values = GetValues();
    for (String const& untrimmed : parts) {
        String const part = untrimmed.TrimStart(U' ').TrimEnd(U' ');
        bool matched = false;
        for (auto const& entry : values) {
            if (String::Compare(part, entry.Value(), ignoreCase) == 0) {
                // Repeated names add up; the sum wraps rather than overflows.
                result.SetValue(static_cast<int>(static_cast<unsigned>(result.Value()) +
                                                 static_cast<unsigned>(entry.Key())));
                matched = true;
                break;
            }
        }
        if (!matched) {
            return false;
        }
    }
    return true;
}

} // namespace Jvx::System
