/*
 * Lets text written to a std::ostream appear in a curses window. Characters go through overflow(),
 * which draws them and calls sync() at white space to show them. An object given a stream takes
 * the place of its buffer until the destructor puts the old one back, so the window must live at
 * least as long.
 */
#include "InstallerWizard/NCursesStreams.h"

#include <curses.h>
#include <panel.h>

#include <cctype>

namespace Qrv::Tavrolix::InstallerWizard {

void Detail::AddChar(::_win_st* win, char c)
{
    // Without the step through unsigned char, a byte above 127 could be sign-extended into the
    // attribute bits.
    waddch(win != nullptr ? win : stdscr, static_cast<chtype>(static_cast<unsigned char>(c)));
}

NCursesRedirectStream::NCursesRedirectStream(::_win_st* win, unsigned long attributes)
    : win_(win), attributes_(attributes)
{
    if (win_ != nullptr) {
        // Without scrolling, output past the last line would make waddch fail, and the stream with
        // it.
        scrollok(win_, TRUE);
        wmove(win_, 0, 0);
    }
}

NCursesRedirectStream::NCursesRedirectStream(::_win_st* win, std::ostream& stream, unsigned long attributes)
    : win_(win), attributes_(attributes), stream_(&stream)
{
    saved_ = stream.rdbuf(this);
    if (win_ != nullptr) {
        scrollok(win_, TRUE);
        wmove(win_, 0, 0);
    }
}

NCursesRedirectStream::NCursesRedirectStream(const NCursesRedirectStream& other)
    : std::streambuf(other),
      win_(other.win_),
      attributes_(other.attributes_),
      stream_(other.stream_),
      saved_(other.saved_)
{
}

NCursesRedirectStream& NCursesRedirectStream::operator=(const NCursesRedirectStream& other)
{
    if (this != &other) {
        win_ = other.win_;
        attributes_ = other.attributes_;
        stream_ = other.stream_;
        saved_ = other.saved_;
    }
    return *this;
}

NCursesRedirectStream::~NCursesRedirectStream()
{
    // A copy was never installed in the stream, so its end must not restore anything.
    if (stream_ != nullptr && stream_->rdbuf() == this) {
        stream_->rdbuf(saved_);
    }
}

NCursesRedirectStream::int_type NCursesRedirectStream::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        sync();
        return traits_type::not_eof(c);
    }
    if (win_ == nullptr) {
        return traits_type::eof();
    }
    const chtype ch = static_cast<chtype>(static_cast<unsigned char>(traits_type::to_char_type(c)));
    if (attributes_ != 0) {
        wattron(win_, static_cast<attr_t>(attributes_));
    }
    const int r = waddch(win_, ch);
    if (attributes_ != 0) {
        wattroff(win_, static_cast<attr_t>(attributes_));
    }
    if (r == ERR) {
        return traits_type::eof();
    }
    // Refreshing per word spares a screen update for each character.
    if (std::isspace(static_cast<unsigned char>(traits_type::to_char_type(c))) && sync() == -1) {
        return traits_type::eof();
    }
    return c;
}

int NCursesRedirectStream::sync()
{
    if (stdscr == nullptr || win_ == nullptr) {
        return -1;
    }
    // Finds the top panel. With panels in use, refreshing the window alone could draw it over
    // panels that lie above it.
    if (panel_below(nullptr) != nullptr) {
        update_panels();
        doupdate();
        return 0;
    }
    return wrefresh(win_) == ERR ? -1 : 0;
}

} // namespace Qrv::Tavrolix::InstallerWizard
