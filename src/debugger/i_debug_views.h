#pragma once
// The views that show a debugging run beside the caption and the Breakpoints window: the later
// debugger windows (watches, registers, memory dump, interrupt vectors, symbols) and the
// editor's debug display (its execution-point mark and breakpoint gutter). They register one
// object at start-up; until then the null one stands in.

namespace ds {

class IDebugViews {
public:
    virtual ~IDebugViews();
    // The run's state or execution point changed: every view reads the target anew.
    virtual void RefreshDebugViews() = 0;
    // A line or address breakpoint came or went: the gutter shows them anew.
    virtual void BreakpointsChanged() = 0;
    // The target runs or steps: the execution-point mark goes until the next stop.
    virtual void ClearExecutionMark() = 0;
};

class TNullDebugViews final : public IDebugViews {
public:
    void RefreshDebugViews() override {}
    void BreakpointsChanged() override {}
    void ClearExecutionMark() override {}
};

// The registered views, or the null stand-in.
[[nodiscard]] IDebugViews& DebugViews();
// nullptr puts the stand-in back; the caller keeps the views alive while registered.
void SetDebugViews(IDebugViews* views);

} // namespace ds
