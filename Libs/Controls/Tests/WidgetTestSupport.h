/*
 * Lets widget tests compare behaviour as plain numbers and text. Controls log their focus
 * callbacks, and the device turns each drawing call into one line, in call order, while handing
 * out queued events from the front. Tests that depend on focus, cursor or repaint state put a
 * TestRoot at the top of the tree, since that state needs the form resource it creates. The
 * assertion counter takes over the program-wide handler for as long as it lives.
 */
#pragma once
// Test helpers of the widget library: a plain control, a root that owns the
// tree-wide state, a drawing device that records paint calls, and a counter
// of assertion reports.
#include "Assertion.h"
#include "Control.h"

#include <string>
#include <vector>

struct TestControl : CControl {
    TestControl(unsigned left, unsigned top, const char* text = "", int canFocus = 1, int visible = 1)
        : CControl(left, top, text, canFocus, visible, 0, 7)
    {
    }
    // Neither callback calls the base class, so the log and the counter are all that changes.
    void V_OnGetFocus() override { log.push_back("get:" + std::string(m_pText)); ++gets; }
    void V_OnLooseFocus() override { log.push_back("lose:" + std::string(m_pText)); ++losses; }
    int gets = 0;
    int losses = 0;
    std::vector<std::string> log;
};

struct TestRoot : TestControl {
    // Without this call, tree-wide requests answer null or 0 and report assertions, as the bare
    // control in the focus tests shows.
    TestRoot() : TestControl(0, 0, "root", 0, 1) { CreateFormResource(); }
};

// Paint calls of the widgets, one text line each.
class RecordingDevice : public CTargetDevice {
public:
    std::vector<std::string> calls;
    // Returned by each call that goes through Add. A test sets it to 1 to see how a widget reports
    // a device that does not answer 0.
    int answer = 0;

    int VirtualScreenOn() override { return Add("von"); }
    int VirtualScreenOff() override { return Add("voff"); }
    int ClearScreen(unsigned f, unsigned b) override { return Add("clear " + N(f) + "," + N(b)); }
    int ClearScreen(unsigned f, unsigned b, unsigned t, unsigned l, unsigned h, unsigned w) override
    {
        // Gives for example clear 15,0 0,0 25x80: the two colours, then top and left, then height
        // and width.
        return Add("clear " + N(f) + "," + N(b) + " " + N(t) + "," + N(l) + " " + N(h) + "x" + N(w));
    }
    int SetColor(unsigned f, unsigned b) override { return Add("color " + N(f) + "," + N(b)); }
    int SetForeColor(unsigned f) override { return Add("fore " + N(f)); }
    int SetBackColor(unsigned b) override { return Add("back " + N(b)); }
    int DrawHorizontalLine(unsigned r, unsigned c, unsigned n, bool, bool) override
    {
        // The two flags are left out of the line, so a test cannot check them through the log.
        return Add("hline " + N(r) + "," + N(c) + " " + N(n));
    }
    int DrawVerticalLine(unsigned r, unsigned c, unsigned n, bool, bool) override
    {
        return Add("vline " + N(r) + "," + N(c) + " " + N(n));
    }
    int Print(const char* t) override { return Add("print [" + std::string(t) + "]"); }
    int PrintLeft(const char* t, int w) override
    {
        std::string s(t);
        // A width of 0 or more pads or cuts: ab at width 5 gains three blanks, and 79 characters
        // at width 22 keep the first 22. A negative width leaves the text whole.
        if (w >= 0) {
            s.resize(static_cast<std::size_t>(w), ' ');
        }
        return Add("print [" + s + "]");
    }
    int GotoXY(unsigned x, unsigned y) override { return Add("goto " + N(x) + "," + N(y)); }
    int DrawBorder(unsigned t, unsigned l, unsigned w, REMOTE_BORDER_TYPE b) override
    {
        return Add("border " + N(t) + "," + N(l) + " " + N(w) + " " + N(b));
    }
    int ShowCursor() override { return Add("cursor on"); }
    int HideCursor() override { return Add("cursor off"); }
    int SetSize(unsigned r, unsigned c) override { return Add("size " + N(r) + "x" + N(c)); }
    int GetEvent(TARGET_DEVICE_EVENT* e) override
    {
        // With no event queued the caller's structure is left untouched.
        if (events.empty())
            return 0;
        *e = events.front();
        events.erase(events.begin());
        return 1;
    }
    int GetTextAt(unsigned, unsigned, unsigned, char* buffer, unsigned) override
    {
        // Screen contents are not kept, so the answer is an empty text; the buffer needs room for
        // the terminator.
        buffer[0] = '\0';
        return 0;
    }
    std::vector<TARGET_DEVICE_EVENT> events;

    // The calls that printed text, in order.
    std::vector<std::string> Prints() const
    {
        std::vector<std::string> out;
        // A search backwards from position 0 can match just at the start, which makes it a prefix
        // test.
        for (const auto& c : calls)
            if (c.rfind("print", 0) == 0)
                out.push_back(c);
        return out;
    }

private:
    static std::string N(unsigned v) { return std::to_string(v); }
    int Add(std::string s)
    {
        calls.push_back(std::move(s));
        return answer;
    }
};

class AssertCounter {
public:
    AssertCounter()
    {
        s_count = 0;
        // The handler is a static function that ignores its context value, so the count has to be
        // static too.
        AssertionFailedHandlerSet(&AssertCounter::Handler, 0);
        AssertionEnable(1);
    }
    // Sets no handler instead of the one in place before, so the lives of two counters must not
    // overlap.
    ~AssertCounter() { AssertionFailedHandlerSet(nullptr, 0); }
    int Count() const { return s_count; }
    void Reset() { s_count = 0; }

private:
    static void Handler(std::uintptr_t, const char*, int) { ++s_count; }
    static inline int s_count = 0;
};
