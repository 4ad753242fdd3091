#include "Core/System/String.hpp"

#include <cstring>
#include <string>
#include <vector>
#include <ostream>
#include <typeinfo>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Single.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Text/Encoding.hpp"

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
    for (int i = 0; i < length && static_cast<unsigned>(value[i]) != 0; ++i) {
        text_.append(static_cast<unsigned>(value[i]));
    }
}

String::String(char32 const* value, int valueLength, int startIndex, int length)
{
    _ctor(value, valueLength, startIndex, length);
}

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
    if (typeid(value) != typeid(*this)) {
        return false;
    }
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
    unsigned hash = 0;
    for (unsigned cp : text_) {
        hash = hash * 5u + cp;
    }
    return static_cast<int>(hash);
}

String* String::Clone() const
{
    return new String(*this);
}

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

// ---- C text and code-point arrays

namespace {

// The single-byte encoding of a code page; NotSupportedException for an
// unknown one, InvalidOperationException for a multi-byte one.
Up<Text::Encoding> SingleByteEncoding(int codePage)
{
    Up<Text::Encoding> encoding = Text::Encoding::CreateEncoding(codePage);
    if (!encoding->IsSingleByte()) {
        JVX_THROW(InvalidOperationException);
    }
    return encoding;
}

} // namespace

Up<char[]> String::ToCCharArray() const
{
    return ToCCharArray(437);
}

Up<char[]> String::ToCCharArray(int codePage) const
{
    Up<Text::Encoding> encoding = SingleByteEncoding(codePage);
    int const length = Length();
    Up<char[]> result(new char[static_cast<std::size_t>(length) + 1]);
    auto* bytes = reinterpret_cast<unsigned char*>(result.ToPointer());
    int const written = encoding->GetBytes(*this, 0, length, bytes, length + 1, 0);
    bytes[written] = 0;
    return result;
}

int String::ToCCharArray(char* buffer, int bufferSize, int codePage) const
{
    Up<Text::Encoding> encoding = SingleByteEncoding(codePage);
    if (buffer == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (bufferSize < 1) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    int n = encoding->GetByteCount(*this);
    if (n > bufferSize - 1) {
        n = bufferSize - 1;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    int const written = encoding->GetBytes(*this, 0, n, bytes, bufferSize - 1, 0);
    bytes[written] = 0;
    return written;
}

Up<char32[]> String::ToCharArray(int& length) const
{
    int const n = Length();
    Up<char32[]> result(new char32[static_cast<std::size_t>(n)]);
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < n; ++it) {
        result[i++] = char32(*it);
    }
    length = i;
    return result;
}

Up<char32[]> String::ToCharArray(int& length, int startIndex, int count) const
{
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (startIndex > Length() || count > Length() - startIndex) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    Up<char32[]> result(new char32[static_cast<std::size_t>(count)]);
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < count; ++it) {
        if (it.codeIndex() >= startIndex) {
            result[i++] = char32(*it);
        }
    }
    length = i;
    return result;
}

void String::ToCharArray(char32* buffer, int capacity) const
{
    if (buffer == nullptr && Length() > 0) {
        JVX_THROW(ArgumentNullException);
    }
    if (capacity < Length()) {
        JVX_THROW(ArgumentException);
    }
    int i = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && i < capacity; ++it) {
        buffer[i++] = char32(*it);
    }
}

void String::CopyTo(int sourceIndex, Array<char32, 1>& destination, int destinationIndex, int count) const
{
    if (IsNullRef(destination)) {
        JVX_THROW(ArgumentNullException);
    }
    if (sourceIndex < 0 || destinationIndex < 0 || count < 0 || sourceIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // The copy ends at the end of the text; the destination must hold every
    // code point that will be copied, so nothing is written on a failure.
    int const copied = count < Length() - sourceIndex ? count : Length() - sourceIndex;
    if (copied > destination.Count() - destinationIndex) {
        JVX_THROW(ArgumentException);
    }
    int position = 0;
    int stored = 0;
    for (auto it = text_.begin(), e = text_.end(); it != e && stored < copied; ++it, ++position) {
        if (position >= sourceIndex) {
            destination[destinationIndex + stored] = char32(*it);
            ++stored;
        }
    }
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
    return e != nullptr && e->text_ == text_ && e->beforeFirst_ == beforeFirst_ && e->position_ == position_;
}

void String::Enumerator::Reset()
{
    position_ = text_->end();
    beforeFirst_ = true;
}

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

char32 const& String::Enumerator::Current() const
{
    if (beforeFirst_ || position_ == text_->end()) {
        JVX_THROW(InvalidOperationException);
    }
    current_ = char32(*position_);
    return current_;
}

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

// ---- searching

namespace {

constexpr unsigned kWhole = static_cast<unsigned>(std::ustring::npos);

// The text of a String built from the NUL-terminated bytes: ends at the first
// code point 0.
String Terminated(char const* bytes)
{
    return String(bytes);
}

std::vector<unsigned> SetOf(char32 const* anyOf, int anyOfCount)
{
    std::vector<unsigned> set;
    for (int i = 0; i < anyOfCount; ++i) {
        set.push_back(anyOf[i]);
    }
    return set;
}

std::vector<unsigned> SetOf(Array<char32, 1> const& anyOf)
{
    std::vector<unsigned> set;
    int const n = anyOf.Count();
    for (int i = 0; i < n; ++i) {
        set.push_back(anyOf[i]);
    }
    return set;
}

bool InSet(std::vector<unsigned> const& set, unsigned cp)
{
    for (unsigned member : set) {
        if (member == cp) {
            return true;
        }
    }
    return false;
}

// True when the code points of what follow from it on.
bool MatchesAt(std::ustring::const_iterator it, std::ustring::const_iterator end, std::ustring const& what)
{
    for (unsigned cp : what) {
        if (it == end || *it != cp) {
            return false;
        }
        ++it;
    }
    return true;
}

// startIndex + count compared without overflow.
long long End(int startIndex, int count)
{
    return static_cast<long long>(startIndex) + count;
}

unsigned CLower(unsigned cp)
{
    return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
}

} // namespace

int String::IndexOf(char32 value) const
{
    return text_.find(static_cast<unsigned>(value), kWhole, kWhole);
}

int String::IndexOf(char32 value, int startIndex) const
{
    if (startIndex < 0 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(static_cast<unsigned>(value), static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOf(char32 value, int startIndex, int count) const
{
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(static_cast<unsigned>(value), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOf(char32 value) const
{
    return LastIndexOf(value, 0, Length());
}

int String::LastIndexOf(char32 value, int startIndex) const
{
    return LastIndexOf(value, startIndex, Length() - startIndex);
}

int String::LastIndexOf(char32 value, int startIndex, int count) const
{
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long const last = End(startIndex, count) - 1;
    if (last < 0) {
        return -1;
    }
    int const found = text_.rfind(static_cast<unsigned>(value), static_cast<unsigned>(last));
    return found < startIndex ? -1 : found;
}

int String::IndexOfAny(char32 const* anyOf, int anyOfCount) const
{
    if (anyOf == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find_any(SetOf(anyOf, anyOfCount), kWhole, kWhole);
}

int String::IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex) const
{
    return IndexOfAny(anyOf, anyOfCount, startIndex, Length() - startIndex);
}

int String::IndexOfAny(char32 const* anyOf, int anyOfCount, int startIndex, int count) const
{
    if (anyOf == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf, anyOfCount), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::IndexOfAny(Array<char32, 1> const& anyOf) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find_any(SetOf(anyOf), kWhole, kWhole);
}

int String::IndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf), static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find_any(SetOf(anyOf), static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf) const
{
    return LastIndexOfAny(anyOf, 0, Length());
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex) const
{
    return LastIndexOfAny(anyOf, startIndex, Length() - startIndex);
}

int String::LastIndexOfAny(Array<char32, 1> const& anyOf, int startIndex, int count) const
{
    if (IsNullRef(anyOf)) {
        JVX_THROW(ArgumentNullException);
    }
    if (anyOf.Count() == 0) {
        return -1;
    }
    // The largest of the per-element backward searches, found in one walk.
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long const last = End(startIndex, count) - 1;
    std::vector<unsigned> const set = SetOf(anyOf);
    int found = -1;
    for (auto it = text_.begin(), e = text_.end(); it != e && it.codeIndex() <= last; ++it) {
        if (it.codeIndex() >= startIndex && InSet(set, *it)) {
            found = it.codeIndex();
        }
    }
    return found;
}

int String::IndexOf(String const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return text_.find(value.text_, kWhole, kWhole);
}

int String::IndexOf(String const& value, int startIndex) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < -1 || startIndex > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(value.text_, static_cast<unsigned>(startIndex), kWhole);
}

int String::IndexOf(String const& value, int startIndex, int count) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (startIndex > Length() || End(startIndex, count) > Length()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return text_.find(value.text_, static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
}

int String::LastIndexOf(String const& value) const
{
    return LastIndexOf(value, 0, Length());
}

int String::LastIndexOf(String const& value, int startIndex) const
{
    return LastIndexOf(value, startIndex, Length() - startIndex);
}

int String::LastIndexOf(String const& value, int startIndex, int count) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (Length() < startIndex || Length() < End(startIndex, count)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    long long const last = End(startIndex, count) - value.Length();
    if (last < 0) {
        return -1;
    }
    int const found = text_.rfind(value.text_, static_cast<unsigned>(last));
    return found < startIndex ? -1 : found;
}

bool String::StartsWith(String const& value) const
{
    return StartsWith(value, false);
}

bool String::StartsWith(String const& value, bool ignoreCase) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (ignoreCase) {
        return text_.to_lower().find(value.text_.to_lower(), 0, 1) == 0;
    }
    return text_.find(value.text_, 0, 1) == 0;
}

bool String::EndsWith(String const& value) const
{
    return EndsWith(value, false);
}

bool String::EndsWith(String const& value, bool ignoreCase) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (ignoreCase) {
        return text_.to_lower().ends_with(value.text_.to_lower());
    }
    return text_.ends_with(value.text_);
}

bool String::StartsWith(char32 value) const
{
    return StartsWith(value, false);
}

bool String::StartsWith(char32 value, bool ignoreCase) const
{
    if (IsEmpty()) {
        return false;
    }
    unsigned const first = *text_.begin();
    return ignoreCase ? CLower(first) == CLower(value) : first == static_cast<unsigned>(value);
}

bool String::EndsWith(char32 value) const
{
    return EndsWith(value, false);
}

bool String::EndsWith(char32 value, bool ignoreCase) const
{
    if (IsEmpty()) {
        return false;
    }
    unsigned const last = *text_.rbegin();
    return ignoreCase ? CLower(last) == CLower(value) : last == static_cast<unsigned>(value);
}

// ---- edited copies

String String::Substring(int startIndex, int length) const
{
    std::ustring const part = text_.substr(static_cast<unsigned>(startIndex), static_cast<unsigned>(length));
    return Terminated(part.c_str());
}

String String::Substring(int startIndex) const
{
    return Substring(startIndex, Length() - startIndex);
}

String String::Insert(int startIndex, String const& value) const
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (startIndex < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    auto appendText = [](std::ustring& to, std::ustring const& from) {
        for (unsigned cp : from) {
            if (cp != 0) {
                to.append(cp);
            }
        }
    };
    String result;
    int passed = 0;
    bool inserted = false;
    for (unsigned cp : text_) {
        if (passed == startIndex) {
            appendText(result.text_, value.text_);
            inserted = true;
        }
        if (cp != 0) {
            result.text_.append(cp);
        }
        ++passed;
    }
    if (!inserted) {
        if (passed != startIndex) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        appendText(result.text_, value.text_);
    }
    return result;
}

String String::Remove(int startIndex, int count) const
{
    auto const length = static_cast<unsigned>(Length());
    if (static_cast<unsigned>(startIndex) > length ||
        static_cast<unsigned>(startIndex) + static_cast<unsigned>(count) > length) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (startIndex < 0 || count < 0) {
        JVX_THROW(ArgumentException);
    }
    String result(*this);
    result.text_.erase(static_cast<unsigned>(startIndex), static_cast<unsigned>(count));
    return result;
}

String String::Remove(int startIndex) const
{
    return Remove(startIndex, Length() - startIndex);
}

String String::Replace(char32 oldValue, char32 newValue) const
{
    String result;
    for (unsigned cp : text_) {
        result.text_.append(cp == static_cast<unsigned>(oldValue) ? static_cast<unsigned>(newValue) : cp);
    }
    return result;
}

String String::Replace(String const& oldValue, String const& newValue) const
{
    if (IsNullRef(oldValue) || IsNullRef(newValue)) {
        JVX_THROW(ArgumentNullException);
    }
    if (IsEmpty()) {
        return *this;
    }
    if (oldValue.IsEmpty()) {
        // An empty text would be found again right where the search resumes.
        JVX_THROW(ArgumentException);
    }
    // One walk: each occurrence, left to right and without overlaps, is
    // replaced; the bytes between occurrences are kept as they are.
    std::string const& bytes = text_.bytes();
    std::string out;
    out.reserve(bytes.size());
    std::size_t copiedUpTo = 0;
    int const skip = oldValue.Length();
    auto const e = text_.end();
    for (auto it = text_.begin(); it != e;) {
        if (!MatchesAt(it, e, oldValue.text_)) {
            ++it;
            continue;
        }
        out.append(bytes, copiedUpTo, static_cast<std::size_t>(it.byteIndex()) - copiedUpTo);
        out += newValue.text_.bytes();
        for (int i = 0; i < skip; ++i) {
            ++it;
        }
        copiedUpTo = (it == e) ? bytes.size() : static_cast<std::size_t>(it.byteIndex());
    }
    if (copiedUpTo == 0) {
        return *this;
    }
    out.append(bytes, copiedUpTo, std::string::npos);
    String result;
    result.text_ = std::ustring::from_bytes(std::move(out));
    return result;
}

String String::ToLower() const
{
    return Terminated(text_.to_lower().c_str());
}

String String::ToUpper() const
{
    return Terminated(text_.to_upper().c_str());
}

namespace {

// The rest of the text from the first code point that is not trimmed.
template <class Trimmed>
String TrimStartOf(std::ustring const& text, Trimmed trimmed)
{
    for (auto it = text.begin(), e = text.end(); it != e; ++it) {
        if (!trimmed(*it)) {
            return String(text.c_str() + it.byteIndex());
        }
    }
    return String();
}

// The text up to and including the last code point that is not trimmed.
template <class Trimmed>
String TrimEndOf(std::ustring const& text, Trimmed trimmed)
{
    std::size_t end = 0;
    for (auto it = text.begin(), e = text.end(); it != e; ++it) {
        if (!trimmed(*it)) {
            end = static_cast<std::size_t>(it.byteIndex()) + it.format();
        }
    }
    return String(std::string(text.c_str(), end));
}

} // namespace

String String::TrimStart(char32 trimChar) const
{
    return TrimStartOf(text_, [&](unsigned cp) { return cp == static_cast<unsigned>(trimChar); });
}

String String::TrimStart(Array<char32, 1> const& trimChars) const
{
    if (IsNullRef(trimChars)) {
        JVX_THROW(ArgumentNullException);
    }
    return TrimStartOf(text_, [&](unsigned cp) { return trimChars.Contains(char32(cp)); });
}

String String::TrimEnd(char32 trimChar) const
{
    return TrimEndOf(text_, [&](unsigned cp) { return cp == static_cast<unsigned>(trimChar); });
}

String String::TrimEnd(Array<char32, 1> const& trimChars) const
{
    if (IsNullRef(trimChars)) {
        JVX_THROW(ArgumentNullException);
    }
    return TrimEndOf(text_, [&](unsigned cp) { return trimChars.Contains(char32(cp)); });
}

String String::PadLeft(int totalWidth, char32 paddingChar) const
{
    if (static_cast<unsigned>(totalWidth) <= static_cast<unsigned>(Length())) {
        return *this;
    }
    String result(paddingChar, totalWidth - Length());
    result.text_.append(text_);
    return result;
}

String String::PadLeft(int totalWidth) const
{
    return PadLeft(totalWidth, char32(0x20));
}

String String::PadRight(int totalWidth, char32 paddingChar) const
{
    if (static_cast<unsigned>(totalWidth) <= static_cast<unsigned>(Length())) {
        return *this;
    }
    String result(*this);
    result.text_.append(String(paddingChar, totalWidth - Length()).text_);
    return result;
}

String String::PadRight(int totalWidth) const
{
    return PadRight(totalWidth, char32(0x20));
}

// ---- splitting and joining

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, int count,
                                   StringSplitOptions const& options) const
{
    using Parts = Array<String, 1>;
    if (count < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (count == 0) {
        return Up<Parts>(new Parts());
    }
    if (count == 1 || IsNullRef(separator)) {
        Up<Parts> whole(new Parts(1));
        (*whole)[0] = *this;
        return whole;
    }
    bool const skipEmpty = options.value == StringSplitOptions::SkipEmptyEntries;
    long long const limit = static_cast<long long>(count) - 1;
    // One walk finds the segments; it runs twice, first to count them, then to
    // store them straight into the result, so that no list of segments is built
    // and copied on the way.
    auto walk = [&](auto&& store) {
        long long found = 0;
        std::ustring segment;
        auto const e = text_.end();
        for (auto it = text_.begin(); it != e;) {
            unsigned const cp = *it;
            auto const here = it;
            ++it;
            bool const isSeparator = separator.Contains(char32(cp));
            if (!isSeparator) {
                segment.append(cp);
                if (it != e) {
                    continue;
                }
            }
            // The segment ends here: at a separator, or at the last code point.
            if (segment.empty() && skipEmpty) {
                continue;
            }
            if (found == limit) {
                if (isSeparator) {
                    // The last segment keeps the rest of the text, this separator included.
                    segment.append(std::ustring::from_bytes(text_.bytes().substr(static_cast<std::size_t>(here.byteIndex()))));
                }
                store(found++, segment);
                break;
            }
            store(found++, segment);
            segment = std::ustring();
        }
        return found;
    };
    long long const n = walk([](long long, std::ustring&) {});
    Up<Parts> result(new Parts(static_cast<int>(n)));
    Parts& parts = *result;
    walk([&](long long i, std::ustring& segment) { parts[static_cast<int>(i)].text_ = std::move(segment); });
    return result;
}

Up<Array<String, 1>> String::Split(char32 separator) const
{
    return Split(separator, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(char32 separator, StringSplitOptions const& options) const
{
    Array<char32, 1> set(1);
    set[0] = separator;
    return Split(set, 2147483647, options);
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator) const
{
    return Split(separator, 2147483647, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, int count) const
{
    return Split(separator, count, StringSplitOptions());
}

Up<Array<String, 1>> String::Split(Array<char32, 1> const& separator, StringSplitOptions const& options) const
{
    return Split(separator, 2147483647, options);
}

String String::Join(String const& separator, Array<String, 1> const& value, int startIndex, int count)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    if (End(startIndex, count) > value.Count()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    String result;
    for (int i = 0; i < count; ++i) {
        result.text_.append(value[startIndex + i].text_);
        if (i + 1 < count) {
            result.text_.append(separator.text_);
        }
    }
    return result;
}

String String::Join(String const& separator, Array<String, 1> const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return Join(separator, value, 0, value.Count());
}

String String::Join(String const& separator, String const* value, int valueLength, int startIndex, int count)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    if (End(startIndex, count) > valueLength) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    String result;
    if (count <= 0) {
        return result;
    }
    if (startIndex < 0) {
        // Would read before the first element.
        JVX_THROW(ArgumentOutOfRangeException);
    }
    for (int i = 0; i < count; ++i) {
        result.text_.append(value[startIndex + i].text_);
        if (i + 1 < count) {
            result.text_.append(separator.text_);
        }
    }
    return result;
}

String String::Join(String const& separator, String const* value, int valueLength)
{
    return Join(separator, value, valueLength, 0, valueLength);
}

// ---- concatenation

String String::Concat(Object const& a)
{
    if (IsNullRef(a)) {
        JVX_THROW(ArgumentNullException);
    }
    return a.ToString();
}

String String::Concat(Object const& a, Object const& b)
{
    if (IsNullRef(a) || IsNullRef(b)) {
        JVX_THROW(ArgumentNullException);
    }
    String const tb = b.ToString();
    String const ta = a.ToString();
    return Concat(ta, tb);
}

String String::Concat(Object const& a, Object const& b, Object const& c)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c)) {
        JVX_THROW(ArgumentNullException);
    }
    String const tc = c.ToString();
    String const tb = b.ToString();
    String const ta = a.ToString();
    return Concat(ta, tb, tc);
}

String String::Concat(Object const& a, Object const& b, Object const& c, Object const& d)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c) || IsNullRef(d)) {
        JVX_THROW(ArgumentNullException);
    }
    String const td = d.ToString();
    String const tc = c.ToString();
    String const tb = b.ToString();
    String const ta = a.ToString();
    return Concat(ta, tb, tc, td);
}

String String::Concat(String const& a, String const& b)
{
    if (IsNullRef(a) || IsNullRef(b)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    return result;
}

String String::Concat(String const& a, String const& b, String const& c)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    result.text_.append(c.text_);
    return result;
}

String String::Concat(String const& a, String const& b, String const& c, String const& d)
{
    if (IsNullRef(a) || IsNullRef(b) || IsNullRef(c) || IsNullRef(d)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(a);
    result.text_.append(b.text_);
    result.text_.append(c.text_);
    result.text_.append(d.text_);
    return result;
}

String String::Concat(Collections::Generic::IEnumerable<String> const& values)
{
    if (IsNullRef(values)) {
        JVX_THROW(ArgumentNullException);
    }
    String result;
    for (String const& value : values) {
        result.text_.append(value.text_);
    }
    return result;
}

String String::operator+(Object const& value) const
{
    if (IsNullRef(*this) || IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(*this);
    result.text_.append(value.ToString().text_);
    return result;
}

String& String::operator+=(String const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(value.text_);
    return *this;
}

String& String::operator+=(char32 const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(static_cast<unsigned>(value));
    return *this;
}

String& String::operator+=(char value)
{
    text_.append(static_cast<unsigned>(static_cast<int>(value)));
    return *this;
}

String& String::operator+=(Object const& value)
{
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(value.ToString().text_);
    return *this;
}

String& String::operator+=(char const* value)
{
    if (value == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    text_.append(std::ustring(value));
    return *this;
}

namespace {

template <class Number>
String WithNumber(String const& s, Number value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += std::to_string(value).c_str();
    return result;
}

} // namespace

String operator+(String const& s, unsigned char value)
{
    return WithNumber(s, static_cast<unsigned>(value));
}

String operator+(String const& s, signed char value)
{
    return WithNumber(s, static_cast<int>(value));
}

String operator+(String const& s, short value)
{
    return WithNumber(s, static_cast<int>(value));
}

String operator+(String const& s, unsigned short value)
{
    return WithNumber(s, static_cast<unsigned>(value));
}

String operator+(String const& s, int value)
{
    return WithNumber(s, value);
}

String operator+(String const& s, unsigned int value)
{
    return WithNumber(s, value);
}

// long and unsigned long are written in their full width (64 bits here).
String operator+(String const& s, long value)
{
    return WithNumber(s, static_cast<long long>(value));
}

String operator+(String const& s, unsigned long value)
{
    return WithNumber(s, static_cast<unsigned long long>(value));
}

String operator+(String const& s, long long value)
{
    return WithNumber(s, value);
}

String operator+(String const& s, unsigned long long value)
{
    return WithNumber(s, value);
}

// Floating values are written as Single and Double write themselves (format
// G, no provider): NaN, Infinity and -Infinity by name, 7 and 15 significant
// digits, an exponent with E for large and small magnitudes.
String operator+(String const& s, float value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += Single(value).ToString();
    return result;
}

String operator+(String const& s, double value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += Double(value).ToString();
    return result;
}

String operator+(String const& s, char32 value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += value;
    return result;
}

String operator+(String const& s, char32_t value)
{
    return s + char32(static_cast<unsigned>(value));
}

String operator+(String const& s, char value)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    String result(s);
    result += value;
    return result;
}

} // namespace Jvx::System

std::ostream& operator<<(std::ostream& stream, Jvx::System::String const& value)
{
    return stream << value.Text().c_str();
}
