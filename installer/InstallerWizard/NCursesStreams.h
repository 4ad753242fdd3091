// Standard output streams that write into a curses window.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

struct _win_st;

namespace Qrv::Tavrolix::InstallerWizard {

namespace Detail {
// Adds one character to the window (the standard screen when null).
void AddChar(::_win_st* win, char c);
}

// A stream buffer without a buffer area: every character goes to the window
// at once. Nothing is refreshed; the step refreshes its window.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class BasicNCursesOutbuf : public std::basic_streambuf<CharT, Traits> {
public:
    explicit BasicNCursesOutbuf(::_win_st* win = nullptr) : win_(win) {}

protected:
    typename Traits::int_type overflow(typename Traits::int_type c) override
    {
        if (Traits::eq_int_type(c, Traits::eof())) {
            return 0;
        }
        const char narrow = std::use_facet<std::ctype<CharT>>(this->getloc()).narrow(Traits::to_char_type(c), '?');
        Detail::AddChar(win_, narrow);
        return c;
    }

private:
    ::_win_st* win_;
};

using NCursesOutbuf = BasicNCursesOutbuf<char>;

class NCursesOutputStream : public std::ostream {
public:
    explicit NCursesOutputStream(::_win_st* win) : std::ostream(nullptr), buf_(win) { rdbuf(&buf_); }

private:
    NCursesOutbuf buf_;
};

// Redirects a stream (or serves alone) into a scrolling window, refreshing
// after every white-space character.
class NCursesRedirectStream : public std::streambuf {
public:
    NCursesRedirectStream(::_win_st* win, unsigned long attributes);
    NCursesRedirectStream(::_win_st* win, std::ostream& stream, unsigned long attributes);
    NCursesRedirectStream(const NCursesRedirectStream& other);
    NCursesRedirectStream& operator=(const NCursesRedirectStream& other);
    ~NCursesRedirectStream() override;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    ::_win_st* win_ = nullptr;
    unsigned long attributes_ = 0;
    std::ostream* stream_ = nullptr;
    std::streambuf* saved_ = nullptr;
};

} // namespace Qrv::Tavrolix::InstallerWizard
