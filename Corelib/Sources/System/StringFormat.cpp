// String: the IConvertible conversions and composite formatting.
#include <string>

#include "Core/Os/UnicodeCharacters.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FloatValue.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/FormatProvider.hpp"
#include "Core/System/IFormattable.hpp"
#include "Core/System/IntegerValue.hpp"
#include "Core/System/Math.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System {

// ---- IConvertible

bool String::ToBoolean(IFormatProvider const&) const { return Boolean::Parse(*this); }
// The provider is ignored in this group of conversions: the text goes to the Parse of the target
// type, which also decides how bad input is reported.
unsigned char String::ToByte(IFormatProvider const&) const { return Byte::Parse(*this); }
char32 String::ToChar(IFormatProvider const&) const { return Char::Parse(*this); }
DateTime String::ToDateTime(IFormatProvider const&) const { return DateTime::Parse(*this); }
double String::ToDouble(IFormatProvider const&) const { return Double::Parse(*this); }
short String::ToInt16(IFormatProvider const&) const { return Int16::Parse(*this); }
int String::ToInt32(IFormatProvider const&) const { return Int32::Parse(*this); }
long long String::ToInt64(IFormatProvider const&) const { return Int64::Parse(*this); }
unsigned short String::ToUInt16(IFormatProvider const&) const { return UInt16::Parse(*this); }
unsigned int String::ToUInt32(IFormatProvider const&) const { return UInt32::Parse(*this); }
unsigned long long String::ToUInt64(IFormatProvider const&) const { return UInt64::Parse(*this); }
signed char String::ToSByte(IFormatProvider const&) const { return SByte::Parse(*this); }
float String::ToSingle(IFormatProvider const&) const { return Single::Parse(*this); }

// ---- composite formatting

namespace {

// The widest alignment accepted: a format text must not be able to ask for
// gigabytes of padding.
constexpr int MaxAlignment = 1000000;

// Must not return: Formatter reads *it right after checks that report the end of the text through
// this function.
[[noreturn]] void ThrowFormat(char const* message, int line)
{
    throw FormatException(String(message), String(__FILE__), line);
}

// A macro, so that __LINE__ is the line of the failed check and not a line inside ThrowFormat.
#define JVX_FORMAT_ERROR(message) ThrowFormat(message, __LINE__)

char const* const ClosingBracket = "Closing bracket '}' found without matching '{'";
char const* const OpenedBracket = "An opened bracket '{' is not closed by '}'";

// A placeholder number: a few plain digits directly, anything else (spaces,
// signs, errors) through Int32::Parse.
int ReadInt32(std::string const& text)
{
    // Nine digits reach at most 999999999, which fits in an int, so the loop cannot overflow.
    // Longer numbers and the empty text are left to Int32::Parse.
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        bool plain = true;
        for (char c : text) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain) {
            return value;
        }
    }
    return Int32::Parse(String(text));
}

// The text of argument i.
using ArgumentText = String (*)(void const* args, int i, String const& format, IFormatProvider const& provider);

// A null object gives an empty text. Only an IFormattable receives the format and the provider;
// for other objects the format written in the placeholder has no effect.
String TextOf(Object const* object, String const& format, IFormatProvider const& provider)
{
    if (object == nullptr) {
        return String();
    }
    if (auto const* formattable = dynamic_cast<IFormattable const*>(object)) {
        return formattable->ToString(format, provider);
    }
    return object->ToString();
}

// args has lost its element type, so this function must be paired with an array of __fmt_ptr__ and
// ReferenceText with an array of Ref<Object>. The Format overloads below make that pairing.
String HolderText(void const* args, int i, String const& format, IFormatProvider const& provider)
{
    return TextOf(static_cast<__fmt_ptr__ const*>(args)[i].Get(), format, provider);
}

String ReferenceText(void const* args, int i, String const& format, IFormatProvider const& provider)
{
    Ref<Object> const& ref = static_cast<Ref<Object> const*>(args)[i];
    return TextOf(&ref.ToObject(), format, provider);
}

// Expands the format text in one walk. Ordinary code points are copied, doubled brackets give a
// single one, {U...} or {u...} gives a code point by its hexadecimal number, and
// {index,alignment:format} gives an argument, with alignment and format optional. A null args is
// allowed when count is 0.
std::ustring Formatter(IFormatProvider const& provider, String const& format, void const* args, int count,
                 ArgumentText text)
{
    if (IsNullRef(provider) || IsNullRef(format) || (args == nullptr && count > 0)) {
        JVX_THROW(ArgumentNullException);
    }
    std::ustring result;
    std::ustring const& f = format.Text();
    auto it = f.begin();
    auto const end = f.end();
    while (it != end) {
        unsigned const c = *it;
        ++it;
        // Outside a placeholder a '}' is valid only when doubled; the one that closes a
        // placeholder is consumed further down.
        if (c == '}') {
            if (it == end || *it != '}') {
                JVX_FORMAT_ERROR(ClosingBracket);
            }
            ++it;
            result.append('}');
            continue;
        }
        if (c != '{') {
            result.append(c);
            continue;
        }
        if (it == end) {
            JVX_FORMAT_ERROR(OpenedBracket);
        }
        if (*it == '{') {
            ++it;
            result.append('{');
            continue;
        }
        bool const escape = *it == 'U' || *it == 'u';
        if (escape) {
            ++it;
        }
        // The body up to the next '}'.
        std::ustring body;
        // The first '}' ends the body, so an argument format cannot contain one. In "{0:}}}" the
        // body is "0:" and the remaining pair prints a single '}'.
        while (it != end && *it != '}') {
            body.append(*it);
            ++it;
        }
        if (it == end) {
            JVX_FORMAT_ERROR(OpenedBracket);
        }
        ++it;
        if (escape) {
            unsigned const cp = UInt32::Parse(String(body.c_str()), 16);
            // Zero and invalid code points add nothing and raise no error. A body of "41" gives
            // 65, which is 'A'.
            if (cp != 0 && Os::UnicodeCharacters::ValidateCodePoint(cp)) {
                result.append(cp);
            }
            continue;
        }
        std::string indexText = body.bytes();
        String argumentFormat;
        std::string alignmentText;
        bool aligned = false;
        // The format is split off before the comma is looked for, so commas inside it survive:
        // "0,8:#,##0" gives format "#,##0", alignment "8" and index "0". Only the first colon
        // separates, so "0:HH:mm" keeps "HH:mm".
        std::size_t colon = indexText.find(':');
        if (colon != std::string::npos) {
            argumentFormat = String(indexText.substr(colon + 1));
            indexText.erase(colon);
        }
        std::size_t comma = indexText.find(',');
        if (comma != std::string::npos) {
            alignmentText = indexText.substr(comma + 1);
            indexText.erase(comma);
            aligned = true;
        }
        int const alignment = aligned ? ReadInt32(alignmentText) : 0;
        int const index = ReadInt32(indexText);
        if (index < 0 || index >= count) {
            // This calls back into the formatter, but its placeholders 0 and 1 both have
            // arguments, so the nested call does not come here again.
            String const message =
                String::Format(String("Index out of bounds (used {0} where the number of Arguments is {1})"), index,
                               count);
            throw FormatException(message, String(__FILE__), __LINE__);
        }
        int const width = Math::Abs(alignment);
        // Checked before the argument is converted, so an excessive width fails without producing
        // any text.
        if (width > MaxAlignment) {
            JVX_THROW(FormatException);
        }
        String const argument = text(args, index, argumentFormat, provider);
        // Measured in code points; zero or negative when the argument fills the width, and the
        // argument is then added uncut. For "42", an alignment of 5 puts three spaces before it
        // and -5 puts them after it.
        int const padding = width - argument.Length();
        if (padding > 0 && alignment > 0) {
            for (int i = 0; i < padding; ++i) {
                result.append(' ');
            }
        }
        result.append(argument.Text());
        if (padding > 0 && alignment < 0) {
            for (int i = 0; i < padding; ++i) {
                result.append(' ');
            }
        }
    }
    return result;
}

} // namespace

String String::Format(IFormatProvider const& provider, String const& format, __fmt_ptr__ const* args, int count)
{
    String out;
    out.text_ = Formatter(provider, format, args, count, &HolderText);
    return out;
}

String String::Format(IFormatProvider const& provider, String const& format, Ref<Object> const* args, int count)
{
    String out;
    out.text_ = Formatter(provider, format, args, count, &ReferenceText);
    return out;
}

// Wraps each reference in a holder so that the __fmt_ptr__ overload can do the work. The holders
// keep only the addresses of the objects and are released once Format has returned.
String String::Format(IFormatProvider const& provider, String const& format, Array<Ref<Object>, 1> const& args)
{
    if (IsNullRef(args)) {
        JVX_THROW(ArgumentNullException);
    }
    int const n = args.Count();
    Up<__fmt_ptr__[]> holders(new __fmt_ptr__[static_cast<std::size_t>(n > 0 ? n : 1)]);
    for (int i = 0; i < n; ++i) {
        holders[i] = __fmt_ptr__(&args[i].ToObject(), false);
    }
    return Format(provider, format, holders.ToPointer(), n);
}

String String::Format(String const& format, Array<Ref<Object>, 1> const& args)
{
    if (IsNullRef(args)) {
        JVX_THROW(ArgumentNullException);
    }
    FormatProvider provider;
    int const n = args.Count();
    // Element 0 exists only in a non-empty array, so an empty one is passed as a null pointer with
    // count 0, which Formatter accepts.
    return Format(provider, format, n > 0 ? &args[0] : static_cast<Ref<Object> const*>(nullptr), n);
}

// The text is still parsed although there are no arguments: "{{" becomes "{", and "{0}" throws
// because index 0 is not below a count of 0.
String String::Format(String const& format)
{
    FormatProvider provider;
    return Format(provider, format, static_cast<__fmt_ptr__ const*>(nullptr), 0);
}

String String::FormatHolders(String const& format, __fmt_ptr__ const* args, int count)
{
    FormatProvider provider;
    return Format(provider, format, args, count);
}

} // namespace Jvx::System
