/*
 * Turns one entry of a captured call stack into a frame's method, file and position. The stack
 * travels as void* and has to point at a stacktrace::call_stack. Frame numbers start two entries
 * in, so GetFrameCount and FillFrame must keep the same shift.
 */
#include "Core/System/Diagnostics/StackFrame.hpp"

#include <string>

#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Diagnostics/call_stack.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Diagnostics {

StackFrame::~StackFrame() = default;

int StackFrame::GetFrameCount(void* stack)
{
    auto const* s = static_cast<stacktrace::call_stack const*>(stack);
    int entries = static_cast<int>(s->stack.size());
    // Five entries give three frames; one or two give 0 rather than a negative count.
    return entries < 3 ? 0 : entries - 2;
}

void StackFrame::FillFrame(void* stack, int index, bool fileInformation)
{
    if (index < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    // An index past the end leaves the frame as it was, while a negative one throws.
    if (index >= GetFrameCount(stack)) {
        return;
    }
    auto const& e = static_cast<stacktrace::call_stack const*>(stack)->stack[static_cast<std::size_t>(index) + 2];
    if (fileInformation) {
        fileName_ = String(e.file);
        lineNumber_ = static_cast<int>(e.line);
        offset_ = e.offset;
        columnNumber_ = e.column;
    }
    methodName_ = String(e.function);
}

// Kept out of line so that its own entry and its caller's are the two passed over: index 0 is the
// caller's caller.
__attribute__((noinline)) void StackFrame::FillFrame(int index, bool fileInformation)
{
    stacktrace::call_stack stack(0);
    FillFrame(&stack, index, fileInformation);
}

String StackFrame::ToString() const
{
    std::string text = methodName_.IsEmpty() ? "<unknown method>" : methodName_.c_str();
    text += " at ";
    text += fileName_.IsEmpty() ? "<unknown offset>" : std::to_string(offset_);
    text += "  in file:line:column ";
    text += fileName_.IsEmpty() ? "<filename unknown>" : fileName_.c_str();
    text += " : " + std::to_string(lineNumber_) + " : " + std::to_string(columnNumber_);
    return String(text);
}

} // namespace Jvx::System::Diagnostics
