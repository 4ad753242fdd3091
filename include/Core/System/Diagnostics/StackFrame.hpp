#pragma once

#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System::Diagnostics {

// One frame of a captured call stack.
class StackFrame : public Object {
public:
    StackFrame() = default;
    StackFrame(StackFrame const&) = default;
    StackFrame& operator=(StackFrame const&) = default;
    String ToString() const override;
    ~StackFrame() override;

    // Number of frames of a captured stacktrace::call_stack.
    static int GetFrameCount(void* stack);
    // Fills this frame from frame `index` of a captured stack.
    void FillFrame(void* stack, int index, bool fileInformation);
    // Captures the current stack and fills this frame from its frame `index`.
    void FillFrame(int index, bool fileInformation);

    String const& GetFileName() const { return fileName_; }
    int GetFileColumnNumber() const { return columnNumber_; }
    int GetFileLineNumber() const { return lineNumber_; }
    String const& GetMethod() const { return methodName_; }
    int GetOffset() const { return offset_; }

private:
    String fileName_;
    int columnNumber_ = 0;
    int lineNumber_ = 0;
    String methodName_;
    int offset_ = 0;
};

} // namespace Jvx::System::Diagnostics
