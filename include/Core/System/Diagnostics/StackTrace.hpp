#pragma once

#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/Diagnostics/StackFrame.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/Up.hpp"

namespace stacktrace {
class call_stack;
}

namespace Jvx::System::Diagnostics {

// An ordered list of frames, innermost first, with a text form.
class StackTrace : public Object {
public:
    StackTrace();
    StackTrace(StackTrace const&) = delete;
    StackTrace& operator=(StackTrace const&) = delete;
    String ToString() const override;
    ~StackTrace() override;

    // Captures the current stack and appends its frames from `skip` on.
    void FillFrames(int skip, bool fileInformation);
    // Captures the current stack and appends frames from the outermost frame
    // whose method name begins with `prefix`, plus `skip`.
    void FillFrames(String const& prefix, int skip, bool fileInformation);
    // Appends the frames of an already captured stack from `skip` on.
    void FillFrames(void* stack, int skip, bool fileInformation);

    int FrameCount() const;
    // A copy of frame `index`; empty for an index outside the frames.
    Up<StackFrame> GetFrame(int index) const;

private:
    void Capture();

    stacktrace::call_stack* stack_ = nullptr;
    Collections::Generic::List<Sp<StackFrame>> frames_;
};

} // namespace Jvx::System::Diagnostics
