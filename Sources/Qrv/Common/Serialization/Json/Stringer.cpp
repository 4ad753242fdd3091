/*
 * Appends JSON text to a shared string while a stack of levels, one for each open object or array,
 * decides what may come next. The public writing calls come down to Open, Close, KeyBytes and the
 * pair BeginValue and EndValue; the grammar is checked before anything is written, so a refused
 * call leaves text and stack alone. A key sets needsValue on its object, and EndValue clears it
 * once the value or the closed child is complete. Keys and string values share EscapedString. The
 * scope guards remember a stack depth and close their level on destruction.
 */
#include "Qrv/Common/Serialization/Json/Stringer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Qrv::Common::Serialization::Json {

namespace {

// The tests compare these messages word for word, so a change here needs the same change there.
const char* const kStartMessage = "Json string shall start with an object or an array";
const char* const kKeyRequired = "Key required";
const char* const kValueRequired = "Value required";
const char* const kNoObjectToClose = "No object to close";
const char* const kNoArrayToClose = "No array to close";
const char* const kNotClosed = "All objects and arrays shall be closed";

// Only doubles above this magnitude can round, at 15 digits, past the largest.
constexpr double kNearLargestDouble = 1.7976931348623e308;

// from_chars reports a number past the double range as an error: 1.79769313486232e+308 fails here,
// 1.79769313486231e+308 passes.
bool ReadsBackFinite(const char* first, const char* last)
{
    double back = 0;
    const auto result = std::from_chars(first, last, back);
    return result.ec == std::errc() && std::isfinite(back);
}

// For every byte: 0 when it is copied as it is, else the character that
// follows the backslash ('u' for the \u00XX form).
struct EscapeTable
{
    char code[256] = {};
    constexpr EscapeTable()
    {
        // The loop gives each byte below 0x20 the long form; the assignments after it replace five
        // of them with short forms, so they have to come second.
        for (int c = 0; c < 0x20; ++c) {
            code[c] = 'u';
        }
        code[static_cast<unsigned char>('"')] = '"';
        code[static_cast<unsigned char>('\\')] = '\\';
        code[0x08] = 'b';
        code[0x09] = 't';
        code[0x0A] = 'n';
        code[0x0C] = 'f';
        code[0x0D] = 'r';
    }
};
constexpr EscapeTable kEscapes;

} // namespace

// --- scope guards -----------------------------------------------------------

Stringer::InternalObjectScope::InternalObjectScope(Stringer& owner)
    : stringer(owner), depth(owner.states.size())
{
}

Stringer::InternalObjectScope::InternalObjectScope(InternalObjectScope&& other) noexcept
    : stringer(other.stringer), depth(other.depth), armed(other.armed)
{
    // Only the new guard may close the object; the moved-from one does nothing when it is
    // destroyed.
    other.armed = false;
}

Stringer::InternalObjectScope::~InternalObjectScope() noexcept
{
    // The size is tested before top() is called. The depth is at least 1, because the guard is
    // built after its level was pushed, so an equal size also means that the stack is not empty.
    if (!armed || stringer.states.size() != depth || !stringer.states.top().isObject) {
        return;
    }
    try {
        stringer.CloseObject();
    } catch (...) {
        // A key still awaits its value (or memory ran out): the document is
        // left open, and ThrowIfInconsistent reports it to the caller.
    }
}

Stringer::InternalArrayScope::InternalArrayScope(Stringer& owner)
    : stringer(owner), depth(owner.states.size())
{
}

Stringer::InternalArrayScope::InternalArrayScope(InternalArrayScope&& other) noexcept
    : stringer(other.stringer), depth(other.depth), armed(other.armed)
{
    other.armed = false;
}

Stringer::InternalArrayScope::~InternalArrayScope() noexcept
{
    // Mirrors the object guard: here an object on top is not the level that this guard opened, so
    // it stays open.
    if (!armed || stringer.states.size() != depth || stringer.states.top().isObject) {
        return;
    }
    try {
        stringer.CloseArray();
    } catch (...) {
        // See InternalObjectScope.
    }
}

// --- writer -------------------------------------------------------------------

Stringer::Stringer() : buffer(std::make_shared<std::string>()) {}

// Text already in the buffer stays and new text goes after it. A null pointer is replaced, because
// the writing methods dereference `buffer` without a check.
Stringer::Stringer(std::shared_ptr<std::string> buffer_) : buffer(std::move(buffer_))
{
    if (!buffer) {
        buffer = std::make_shared<std::string>();
    }
}

Stringer Stringer::PrettyStringer()
{
    Stringer stringer;
    stringer.prettyPrint = true;
    return stringer;
}

// The stack must not be empty; callers check that first.
Stringer::LevelState& Stringer::CurrentLevelState()
{
    return states.top();
}

void Stringer::NewLine()
{
    if (prettyPrint) {
        buffer->push_back('\n');
    }
}

void Stringer::Indent(std::size_t count)
{
    if (prettyPrint) {
        buffer->append(count, '\t');
    }
}

// Inside an array this passes at any time, since needsValue stays true there; inside an object it
// passes only between a key and its value.
void Stringer::ThrowIfInvalidState() const
{
    if (states.empty()) {
        throw std::runtime_error(kStartMessage);
    }
    const LevelState& level = states.top();
    if (level.isObject && !level.needsValue) {
        throw std::runtime_error(kKeyRequired);
    }
}

// A writer that has not started yet passes too, because its stack is just as empty.
void Stringer::ThrowIfInconsistent() const
{
    if (!states.empty()) {
        throw std::runtime_error(kNotClosed);
    }
}

Stringer& Stringer::Open(bool isObject)
{
    if (!states.empty()) {
        LevelState& level = CurrentLevelState();
        if (!level.needsValue) {
            throw std::runtime_error(kKeyRequired);
        }
        // In pretty mode a container that follows a key, or comes first in an array, starts on its
        // own line. A later array element follows the comma directly, which gives "},{".
        if (level.isObject || level.empty) {
            NewLine();
            Indent(states.size());
        } else {
            buffer->push_back(',');
        }
    }
    buffer->push_back(isObject ? '{' : '[');
    // An array starts with needsValue true and keeps it, which admits values and makes KeyBytes
    // refuse. An object starts with false, so a key has to come first. The parent's state changes
    // only when this level is closed.
    states.push(LevelState{true, isObject, !isObject});
    return *this;
}

Stringer& Stringer::Close(bool isObject)
{
    if (states.empty()) {
        throw std::runtime_error(kStartMessage);
    }
    const LevelState& level = CurrentLevelState();
    if (isObject) {
        if (!level.isObject) {
            throw std::runtime_error(kNoObjectToClose);
        }
        if (level.needsValue) {
            throw std::runtime_error(kValueRequired);
        }
    } else if (level.isObject) {
        throw std::runtime_error(kNoArrayToClose);
    }
    NewLine();
    // The level being closed is still on the stack, hence the minus one: with two levels open, the
    // bracket gets one tab.
    Indent(states.size() - 1);
    buffer->push_back(isObject ? '}' : ']');
    states.pop();
    // After the pop the parent is on top, so this records the closed child as the parent's
    // finished value. When the outermost level was closed, it does nothing.
    EndValue();
    return *this;
}

Stringer& Stringer::Object() { return Open(true); }
Stringer& Stringer::Array() { return Open(false); }
Stringer& Stringer::CloseObject() { return Close(true); }
Stringer& Stringer::CloseArray() { return Close(false); }

Stringer& Stringer::KeyBytes(const char* name, std::size_t size)
{
    if (states.empty()) {
        throw std::runtime_error(kStartMessage);
    }
    LevelState& level = CurrentLevelState();
    if (level.needsValue) {
        throw std::runtime_error(kValueRequired);
    }
    if (!level.empty) {
        buffer->push_back(',');
    }
    NewLine();
    Indent(states.size());
    EscapedString(name, size);
    buffer->push_back(':');
    level.empty = false;
    level.needsValue = true;
    return *this;
}

Stringer& Stringer::Key(const char* name)
{
    return KeyBytes(name, std::strlen(name));
}

Stringer& Stringer::Key(const std::string& name)
{
    // The length comes from the string, so a key may contain zero bytes; the const char* overload
    // stops at the first one.
    return KeyBytes(name.data(), name.size());
}

// Checks the grammar and writes what separates the value from what precedes it.
void Stringer::BeginValue()
{
    ThrowIfInvalidState();
    const LevelState& level = states.top();
    // Inside an object nothing is written here, because KeyBytes has already put out the comma,
    // the indent and the colon.
    if (!level.isObject) {
        if (!level.empty) {
            buffer->push_back(',');
        }
        NewLine();
        Indent(states.size());
    }
}

// Updates the innermost level after a value (or a closed child) was written.
void Stringer::EndValue()
{
    if (!states.empty()) {
        LevelState& level = CurrentLevelState();
        level.empty = false;
        // An object now waits for a key, an array for its next value.
        level.needsValue = !level.isObject;
    }
}

Stringer& Stringer::Value(bool value)
{
    BeginValue();
    buffer->append(value ? "true" : "false");
    EndValue();
    return *this;
}

Stringer& Stringer::NullValue()
{
    BeginValue();
    buffer->append("null");
    EndValue();
    return *this;
}

Stringer& Stringer::Value(std::int32_t value)
{
    BeginValue();
    // The longest text, -2147483648, takes 11 characters.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    buffer->append(text, result.ptr);
    EndValue();
    return *this;
}

Stringer& Stringer::Value(double value)
{
    BeginValue();
    if (!std::isfinite(value)) {
        // JSON has no infinities and no NaN.
        buffer->append("null");
    } else {
        // The general notation with 15 significant digits, independent of the
        // process locale (like a standard stream with precision 15).
        char text[32];
        auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
        // The largest double, 1.7976931348623157e+308, becomes 1.79769313486232e+308 at 15 digits
        // and takes this branch; 1.79769313486231e+308 is also above the limit but reads back, so
        // it keeps its 15 digits.
        if (std::fabs(value) > kNearLargestDouble && !ReadsBackFinite(text, result.ptr)) {
            // Rounded to 15 digits, the largest doubles would read back as
            // out of range: write them with the digits that read back exactly.
            result = std::to_chars(text, text + sizeof text, value);
        }
        buffer->append(text, result.ptr);
    }
    EndValue();
    return *this;
}

Stringer& Stringer::StringValue(const char* text, std::size_t size)
{
    BeginValue();
    EscapedString(text, size);
    EndValue();
    return *this;
}

Stringer& Stringer::Value(const char* value)
{
    return StringValue(value, std::strlen(value));
}

Stringer& Stringer::Value(const std::string& value)
{
    return StringValue(value.data(), value.size());
}

void Stringer::EscapedString(const char* text)
{
    EscapedString(text, std::strlen(text));
}

// Copies bytes that need no escape in whole runs. For a"b the loop stops at i = 1, appends a,
// moves runStart to 2 and writes \"; the append after the loop adds b.
void Stringer::EscapedString(const char* text, std::size_t size)
{
    static const char hex[] = "0123456789abcdef";
    std::string& out = *buffer;
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Where char is signed, a byte from 0x80 up would be a negative index without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        const char code = kEscapes.code[byte];
        if (code == 0) {
            continue;
        }
        out.append(text + runStart, i - runStart);
        runStart = i + 1;
        if (code == 'u') {
            const char escape[6] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0x0F]};
            out.append(escape, sizeof escape);
        } else {
            const char escape[2] = {'\\', code};
            out.append(escape, sizeof escape);
        }
    }
    out.append(text + runStart, size - runStart);
    out.push_back('"');
}

Stringer::InternalObjectScope Stringer::ObjectScope()
{
    // The level must be open before the guard is built, because the guard's constructor records
    // the current stack size as the depth to close.
    Object();
    return InternalObjectScope(*this);
}

Stringer::InternalObjectScope Stringer::ObjectScope(const char* key)
{
    // If the key is refused, the exception leaves before an object is opened or a guard exists.
    Key(key);
    Object();
    return InternalObjectScope(*this);
}

Stringer::InternalArrayScope Stringer::ArrayScope()
{
    Array();
    return InternalArrayScope(*this);
}

Stringer::InternalArrayScope Stringer::ArrayScope(const char* key)
{
    Key(key);
    Array();
    return InternalArrayScope(*this);
}

} // namespace Qrv::Common::Serialization::Json
