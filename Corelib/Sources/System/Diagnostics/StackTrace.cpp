/*
 * Captures the current call stack and turns it into a list of StackFrame objects that can be
 * counted, copied out or printed. The two capturing FillFrames overloads store the raw stack in
 * stack_ and hand it to the void* overload, which does the filtering and appends to frames_. The
 * readers work on frames_ alone, so they show nothing until a fill has run.
 */
#include "Core/System/Diagnostics/StackTrace.hpp"

#include <string>

#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Diagnostics/call_stack.hpp"
#include "Core/System/Environment.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Diagnostics {

namespace {

bool StartsWith(String const& text, char const* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return std::string(text.c_str()).rfind(prefix, 0) == 0;
}

} // namespace

StackTrace::StackTrace() = default;

StackTrace::~StackTrace()
{
    delete stack_;
}

// Replaces the captured stack. Inlined into the FillFrames that calls it, so
// that the entries passed over by the frame numbering are that FillFrames and
// its caller.
inline __attribute__((always_inline)) void StackTrace::Capture()
{
    // The new capture is built before the old one is deleted, so a throw here leaves stack_ valid.
    auto* stack = new stacktrace::call_stack(0);
    delete stack_;
    stack_ = stack;
}

__attribute__((noinline)) void StackTrace::FillFrames(int skip, bool fileInformation)
{
    Capture();
    FillFrames(static_cast<void*>(stack_), skip, fileInformation);
}

__attribute__((noinline)) void StackTrace::FillFrames(String const& prefix, int skip, bool fileInformation)
{
    // Tested before the match is added: a skip of -1 with a match at 2 would otherwise pass as 1.
    if (skip < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    Capture();
    int const count = StackFrame::GetFrameCount(stack_);
    int match = 0;
    for (int i = 0; i < count; ++i) {
        StackFrame frame;
        frame.FillFrame(stack_, i, fileInformation);
        if (StartsWith(frame.GetMethod(), prefix.c_str())) {
            // No break, so the last match wins, the one farthest from the capture. With a match at
            // 3 and a skip of 1 the trace starts at frame 4; without a match, skip counts from
            // frame 0.
            match = i;
        }
    }
    FillFrames(static_cast<void*>(stack_), skip + match, fileInformation);
}

void StackTrace::FillFrames(void* stack, int skip, bool fileInformation)
{
    if (skip < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    int const count = StackFrame::GetFrameCount(stack);
    for (int i = skip; i < count; ++i) {
        Sp<StackFrame> frame(new StackFrame());
        frame->FillFrame(stack, i, fileInformation);
        // Function pointer and delegate wrappers are left out of the list, yet skip has already
        // counted them, as it works on raw frame numbers.
        if (StartsWith(frame->GetMethod(), "Jvx::Fp<") || StartsWith(frame->GetMethod(), "Jvx::System::Delegate<")) {
            continue;
        }
        frames_.Add(frame);
    }
}

int StackTrace::FrameCount() const
{
    return frames_.Count();
}

Up<StackFrame> StackTrace::GetFrame(int index) const
{
    if (index < 0 || index >= frames_.Count()) {
        return Up<StackFrame>();
    }
    // The caller owns a copy; an index out of range gives an empty pointer instead of an
    // exception.
    return Up<StackFrame>(new StackFrame(frames_[index].ToObject()));
}

String StackTrace::ToString() const
{
    std::string text;
    std::string const newLine = Environment::NewLine().c_str();
    for (int i = 0; i < frames_.Count(); ++i) {
        StackFrame const& frame = frames_[i].ToObject();
        text += "   at ";
        text += frame.GetMethod().c_str();
        if (!frame.GetFileName().IsEmpty()) {
            text += " in ";
            text += frame.GetFileName().c_str();
            text += ":line " + std::to_string(frame.GetFileLineNumber());
        }
        text += newLine;
    }
    return String(text);
}

} // namespace Jvx::System::Diagnostics
