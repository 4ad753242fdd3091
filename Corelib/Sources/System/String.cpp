/*
 * Keeps text as a ustring and builds it from C strings, std::string, code point arrays or other
 * strings. A reference argument can stand for null, which IsNullRef detects: copying from it
 * throws, while the static Equals and Compare accept it as a value. Overloads taking a base class
 * or interface narrow the argument to String and then defer to the String overload. The
 * enumerators point into the text they were made from, so that string must outlive them and stay
 * unchanged while they are in use.
 */
#include "Core/System/String.hpp"

#include <cstring>
#include <string>
#include <ostream>
#include <typeinfo>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// ---- construction

String::String(char const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = std::ustring(value);
}

String::String(signed char const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = std::ustring(reinterpret_cast<char const*>(value));
}

String::String(std::string const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    // Passes no length, so text after an embedded zero is dropped.
    text_ = std::ustring(value.c_str());
}

String::String(char32 const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    for (; static_cast<unsigned>(*value) != 0; ++value) {
        text_.append(static_cast<unsigned>(*value));
    }
}

String::String(char const* value, int length)
{
    // Length zero is accepted before the pointer is tested, so null with length 0 gives an empty
    // string.
    if (length == 0) {
        return;
    }
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (length < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    text_ = std::ustring(value, 0, length);
}

// Here null is refused even for length 0, and the range is tested before the early return. With
// "abc", start 3 and length 0 give an empty string, while start 4 throws.
String::String(char const* value, int startIndex, int length)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || length < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // 64-bit sum: no overflow.
    if (static_cast<unsigned long long>(startIndex) + static_cast<unsigned long long>(length) > std::strlen(value)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (length == 0) {
        return;
    }
    text_ = std::ustring(value, startIndex, length);
}

String::String(char32 const* value, int length)
{
    if (length == 0) {
        return;
    }
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (length < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // Ends at a zero code point or after length items; the bound is tested before the element is
    // read.
    for (int i = 0; i < length && static_cast<unsigned>(value[i]) != 0; ++i) {
        text_.append(static_cast<unsigned>(value[i]));
    }
}

String::String(char32 const* value, int valueLength, int startIndex, int length)
{
    _ctor(value, valueLength, startIndex, length);
}

// Zero code points inside the range are copied too, unlike in the overload with a length alone.
// With valueLength 5 and startIndex 3, length 2 is allowed and 3 is refused, since 5 - 3 = 2.
void String::_ctor(char32 const* value, int valueLength, int startIndex, int length)
{
    if (value == nullptr && length > 0) {
        JVX_THROW(ArgumentNullException);
    }
    if (valueLength < 0 || startIndex < 0 || length < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // startIndex + length <= valueLength, written so that it cannot overflow.
    if (startIndex > valueLength || length > valueLength - startIndex) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    for (int i = 0; i < length; ++i) {
        text_.append(static_cast<unsigned>(value[startIndex + i]));
    }
}

String::String(char32 c, int count)
{
    // A zero or negative count gives an empty string.
    for (int i = 0; i < count; ++i) {
        text_.append(static_cast<unsigned>(c));
    }
}

String::String(String const& a, String const& b)
{
    if (IsNullRef(a) || IsNullRef(b)) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = a.text_;
    text_.append(b.text_);
}

String::String(String const& other) : ValueType(other), ICloneable(other), IComparable(other), IEnumerable(other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = other.text_;
}

String::String(String&& other) noexcept : text_(std::move(other.text_))
{
    // Leaves the source empty instead of in whatever state the move produced.
    other.text_ = std::ustring();
}

String::~String() = default;

String& String::operator=(String const& other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = other.text_;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test, moving a string onto itself would clear it.
    if (this != &other) {
        text_ = std::move(other.text_);
        other.text_ = std::ustring();
    }
    return *this;
}

String& String::operator=(char const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    text_ = std::ustring(value);
    return *this;
}

// ---- Object, ValueType, interfaces

bool String::Equals(Object const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    // The exact dynamic types must match; the dynamic_cast in the ValueType overload would also
    // accept derived classes.
    if (typeid(value) != typeid(*this)) {
        return false;
    }
    // The cast selects the String overload; without it this method would call itself.
    return Equals(static_cast<String const&>(value));
}

String String::ToString() const
{
    return *this;
}

String String::ToString(IFormatProvider const&) const
{
    return ToString();
}

// A null reference is merely unequal here, whereas the Object overload throws.
bool String::Equals(ValueType const& value) const
{
    if (IsNullRef(value)) {
        return false;
    }
    auto const* other = dynamic_cast<String const*>(&value);
    return other != nullptr && Equals(*other);
}

bool String::Contains(String const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find(value.text_, 0, static_cast<unsigned>(std::ustring::npos)) != std::ustring::npos;
}

int String::GetHashCode() const
{
    // Order matters: "ab" gives 97 * 5 + 98 = 583, and "ba" gives 587. Unsigned arithmetic wraps
    // on long text, where signed overflow would be undefined.
    unsigned hash = 0;
    for (unsigned cp : text_) {
        hash = hash * 5u + cp;
    }
    return static_cast<int>(hash);
}

// The caller owns the new string.
String* String::Clone() const
{
    return new String(*this);
}

// Null and objects of another type count as smaller, hence 1.
int String::CompareTo(IComparable const& value) const
{
    if (IsNullRef(value)) {
        return 1;
    }
    auto const* other = dynamic_cast<String const*>(&value);
    return other == nullptr ? 1 : CompareTo(*other);
}

// ---- size and access

bool String::IsNullOrEmpty(String const& value)
{
    return IsNullRef(value) || value.IsEmpty();
}

char32 String::operator[](int index) const
{
    if (index < 0 || index > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return char32(text_[index]);
}

// ---- equality and ordering

bool String::Equals(String const& value) const
{
    if (IsNullRef(value)) {
        return false;
    }
    return text_ == value.text_;
}

bool String::Equals(String const& value, bool ignoreCase) const
{
    if (IsNullRef(value)) {
        return false;
    }
    if (!ignoreCase) {
        return Equals(value);
    }
    return std::strcmp(text_.to_lower().c_str(), value.text_.to_lower().c_str()) == 0;
}

bool String::Equals(String const& a, String const& b)
{
    // A null a has no object to call Equals on, so it is settled first; a null b is left to the
    // member, which returns false.
    if (IsNullRef(a)) {
        return IsNullRef(b);
    }
    return a.Equals(b);
}

bool String::Equals(String const& a, String const& b, bool ignoreCase)
{
    if (IsNullRef(a)) {
        return IsNullRef(b);
    }
    return a.Equals(b, ignoreCase);
}

// Orders by the bytes of the encoded text, without locale rules; only the sign of the result has
// meaning.
int String::CompareTo(String const& value) const
{
    if (IsNullRef(value)) {
        return 1;
    }
    return std::strcmp(text_.c_str(), value.text_.c_str());
}

int String::Compare(String const& a, String const& b)
{
    return Compare(a, b, false);
}

// Null sorts before a string, and two nulls are equal.
int String::Compare(String const& a, String const& b, bool ignoreCase)
{
    if (IsNullRef(a)) {
        return IsNullRef(b) ? 0 : -1;
    }
    if (IsNullRef(b)) {
        return 1;
    }
    return ignoreCase ? a.text_.compare_ignore_case(b.text_) : a.text_.compare(b.text_);
}

int String::Compare(String const& a, int indexA, String const& b, int indexB, int length)
{
    return Compare(a, indexA, b, indexB, length, false);
}

// Compares at most length characters from each start. "Hello" and "Jello", both from index 1 with
// length 4, compare "ello" with "ello" and give 0.
int String::Compare(String const& a, int indexA, String const& b, int indexB, int length, bool ignoreCase)
{
    if (IsNullRef(a)) {
        return IsNullRef(b) ? 0 : -1;
    }
    if (IsNullRef(b)) {
        return 1;
    }
    std::ustring x = ignoreCase ? a.text_.to_lower() : a.text_;
    std::ustring y = ignoreCase ? b.text_.to_lower() : b.text_;
    auto const n = static_cast<unsigned>(length);
    return x.substr(static_cast<unsigned>(indexA), n).compare(y.substr(static_cast<unsigned>(indexB), n));
}

String String::Copy(String const& value)
{
    return String(value);
}

// ---- enumerators

Up<Collections::Generic::IEnumerator<char32>> String::GetEnumerator() const
{
    return Up<Collections::Generic::IEnumerator<char32>>(new Enumerator(*this));
}

Up<Collections::Generic::IEnumerator<char32>> String::GetReverseEnumerator() const
{
    return Up<Collections::Generic::IEnumerator<char32>>(new ReverseEnumerator(*this));
}

String::Enumerator::Enumerator(String const& s) : text_(&s.text_), position_(s.text_.end()) {}

bool String::Enumerator::Equals(Object const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    auto const* e = dynamic_cast<Enumerator const*>(&other);
    // Equal means the same string object and the same place in it, not merely the same text.
    return e != nullptr && e->text_ == text_ && e->beforeFirst_ == beforeFirst_ && e->position_ == position_;
}

void String::Enumerator::Reset()
{
    position_ = text_->end();
    beforeFirst_ = true;
}

// For "ab" the first call goes to a, the second to b, and the third returns false; further calls
// stay at the end instead of running past it. An empty text returns false at once.
bool String::Enumerator::MoveNext()
{
    if (beforeFirst_) {
        beforeFirst_ = false;
        position_ = text_->begin();
    } else if (position_ != text_->end()) {
        ++position_;
    }
    return position_ != text_->end();
}

// Needs a successful MoveNext first. The reference is to a member that the next call overwrites,
// so copy the value to keep it.
char32 const& String::Enumerator::Current() const
{
    if (beforeFirst_ || position_ == text_->end()) {
        JVX_THROW(InvalidOperationException);
    }
    current_ = char32(*position_);
    return current_;
}

// After Reset position_ is also at the end, so beforeFirst_ is what tells not started from
// finished.
bool String::Enumerator::IsFinished() const
{
    return !beforeFirst_ && position_ == text_->end();
}

String::ReverseEnumerator::ReverseEnumerator(String const& s) : text_(&s.text_), position_(s.text_.rend()) {}

bool String::ReverseEnumerator::Equals(Object const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    auto const* e = dynamic_cast<ReverseEnumerator const*>(&other);
    return e != nullptr && e->text_ == text_ && e->beforeFirst_ == beforeFirst_ && e->position_ == position_;
}

void String::ReverseEnumerator::Reset()
{
    position_ = text_->rend();
    beforeFirst_ = true;
}

// Walks from the last character to the first: "ab" gives b, then a, then false. Here rend marks
// the end.
bool String::ReverseEnumerator::MoveNext()
{
    if (beforeFirst_) {
        beforeFirst_ = false;
        position_ = text_->rbegin();
    } else if (position_ != text_->rend()) {
        ++position_;
    }
    return position_ != text_->rend();
}

char32 const& String::ReverseEnumerator::Current() const
{
    if (beforeFirst_ || position_ == text_->rend()) {
        JVX_THROW(InvalidOperationException);
    }
    current_ = char32(*position_);
    return current_;
}

bool String::ReverseEnumerator::IsFinished() const
{
    return !beforeFirst_ && position_ == text_->rend();
}

} // namespace Jvx::System

std::ostream& operator<<(std::ostream& stream, Jvx::System::String const& value)
{
    // Written as a C string, so output ends at the first zero byte.
    return stream << value.Text().c_str();
}
