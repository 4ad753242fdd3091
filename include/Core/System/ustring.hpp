#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace std {

// UTF-8 text together with the number of code points it encodes. Positions
// and lengths are code-point indices.
class ustring {
public:
    static constexpr int npos = -1;

    ustring() = default;
    // All bytes of s up to its NUL, taken as they are; s must not be null.
    ustring(char const* s);
    // n copies of the byte c; count n.
    ustring(int n, char c);
    // length code points from code-point index start of the NUL-terminated s;
    // length npos takes all to the end.
    ustring(char const* s, int start, int length);
    // The given bytes as they are (NUL bytes included), counted.
    static ustring from_bytes(std::string bytes);
    ustring(ustring const&) = default;
    ustring& operator=(ustring const&) = default;
    ustring(ustring&&) noexcept = default;
    ustring& operator=(ustring&&) noexcept = default;

    char const* c_str() const noexcept { return bytes_.c_str(); }
    std::string const& bytes() const noexcept { return bytes_; }
    // Number of code points.
    std::uint32_t length() const noexcept { return count_; }
    // Number of bytes.
    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }

    unsigned operator[](int index) const;
    ustring substr(unsigned start, unsigned length) const;
    bool operator==(ustring const& other) const noexcept { return count_ == other.count_ && bytes_ == other.bytes_; }
    bool operator!=(ustring const& other) const noexcept { return !(*this == other); }
    int compare(ustring const& other) const;
    int compare_ignore_case(ustring const& other) const;
    bool ends_with(ustring const& suffix) const noexcept;
    ustring to_lower() const;
    ustring to_upper() const;

    int find(ustring const& what, unsigned start, unsigned count) const;
    int find(unsigned codePoint, unsigned start, unsigned count) const;
    int find_any(std::vector<unsigned> const& set, unsigned start, unsigned count) const;
    int rfind(ustring const& what, unsigned last) const;
    int rfind(unsigned codePoint, unsigned last) const;

    ustring& append(ustring const& text);
    ustring& operator+=(ustring const& text) { return append(text); }
    // Appends the UTF-8 form of a valid code point; an invalid one appends nothing.
    ustring& append(unsigned codePoint);
    ustring& insert(int index, ustring const& text);
    ustring& erase(unsigned index, unsigned n);
    ustring& replace(unsigned index, unsigned n, ustring const& text);
    ustring& replace(unsigned index, unsigned n, unsigned copies, char c);
    ustring& trim_end(std::vector<unsigned> const& set);

    // Walks the text one code point at a time. It stops at every byte that is
    // not a continuation byte; a position whose bytes do not form a valid
    // sequence (truncated, overlong, a surrogate, above U+10FFFF, FE or FF)
    // yields U+FFFD. Never reads outside the bytes.
    class const_iterator {
    public:
        const_iterator(std::string const* text, bool atEnd) noexcept;
        const_iterator(const_iterator const&) = default;
        const_iterator& operator=(const_iterator const&) = default;
        bool operator==(const_iterator const& other) const noexcept
        {
            return text_ == other.text_ && byteIndex_ == other.byteIndex_;
        }
        bool operator!=(const_iterator const& other) const noexcept { return !(*this == other); }
        unsigned operator*() const noexcept;
        const_iterator& operator++() noexcept;
        const_iterator operator++(int) noexcept
        {
            const_iterator before(*this);
            ++*this;
            return before;
        }
        int byteIndex() const noexcept { return byteIndex_; }
        int codeIndex() const noexcept { return codeIndex_; }
        unsigned char format() const noexcept { return format_; }

    protected:
        std::string const* text_;
        std::int32_t byteIndex_;
        std::uint8_t format_;
        std::int32_t codeIndex_;
    };

    class iterator : public const_iterator {
    public:
        using const_iterator::const_iterator;
        iterator& operator++() noexcept
        {
            const_iterator::operator++();
            return *this;
        }
        iterator operator++(int) noexcept
        {
            iterator before(*this);
            const_iterator::operator++();
            return before;
        }
    };

    class const_reverse_iterator {
    public:
        const_reverse_iterator(std::string const* text, bool atEnd) noexcept;
        const_reverse_iterator(const_reverse_iterator const&) = default;
        const_reverse_iterator& operator=(const_reverse_iterator const&) = default;
        bool operator==(const_reverse_iterator const& other) const noexcept
        {
            return text_ == other.text_ && byteIndex_ == other.byteIndex_;
        }
        bool operator!=(const_reverse_iterator const& other) const noexcept { return !(*this == other); }
        unsigned operator*() const noexcept;
        const_reverse_iterator& operator++() noexcept;
        const_reverse_iterator operator++(int) noexcept
        {
            const_reverse_iterator before(*this);
            ++*this;
            return before;
        }
        int byteIndex() const noexcept { return byteIndex_; }
        int codeIndex() const noexcept { return codeIndex_; }
        unsigned char format() const noexcept { return format_; }

    protected:
        std::string const* text_;
        std::int32_t byteIndex_;
        std::uint8_t format_;
        std::int32_t codeIndex_;
    };

    class reverse_iterator : public const_reverse_iterator {
    public:
        using const_reverse_iterator::const_reverse_iterator;
        reverse_iterator& operator++() noexcept
        {
            const_reverse_iterator::operator++();
            return *this;
        }
        reverse_iterator operator++(int) noexcept
        {
            reverse_iterator before(*this);
            const_reverse_iterator::operator++();
            return before;
        }
    };

    const_iterator begin() const noexcept { return const_iterator(&bytes_, false); }
    const_iterator end() const noexcept { return const_iterator(&bytes_, true); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(&bytes_, false); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(&bytes_, true); }

private:
    ustring(std::string bytes, std::uint32_t count) : count_(count), bytes_(std::move(bytes)) {}
    template <class Hit>
    int Scan(unsigned start, unsigned count, Hit hit) const;
    void Recount();

    std::uint32_t count_ = 0;
    std::string bytes_;
};

} // namespace std
