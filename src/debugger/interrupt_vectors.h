#pragma once
// The Interrupt Vector Table: while a debugging run is initialized, the target CPU's interrupt
// vectors with the address of each service routine, read from the target, and the routine's
// name from the debug information; a row opens the routine's source.

#include "debugger/debug_window_sync.h"
#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IDebugRunState;
class TCpu;

inline constexpr std::string_view IntVectCaption = "Interrupt Vector Table";
inline constexpr std::string_view IntVectHint =
    "This table displays: the number of interrupt vector, the name of the interrupt vector, the "
    "address of interrupt service routine and the name of the interrupt service routine.";

struct TVectorDevice {
    std::string Name;
    // The device's "IntNum" special value; empty when it has none.
    std::string IntNum;
};

// The CPU's interrupt vectors in the model's order: its interrupt devices that are no pin
// interrupts. The list position is the library's vector index.
[[nodiscard]] std::vector<TVectorDevice> CpuVectorDevices(const TCpu& cpu);
// The "No." cell of the vector at a list position: its "IntNum" read as an integer ("$" and
// "0x" hexadecimal included) and written in decimal; the position when it is not a number.
[[nodiscard]] std::string VectorNumberText(std::string_view intNum, std::size_t position);

struct TSourcePlace {
    std::string File;
    int Line = 0;
};

// What the table reads of the run.
class IVectorTarget {
public:
    virtual ~IVectorTarget();
    // 0 read, -4 not supported by the debugger, anything else a failure.
    virtual int ReadInterruptVector(std::uint32_t index, std::uint32_t& address) = 0;
    // The routine at the address in the debug information; empty when none is there.
    [[nodiscard]] virtual std::string SymbolAtAddress(std::uint32_t address) = 0;
    // The module file and line of the address when the line was found and the module is one
    // of the run's.
    [[nodiscard]] virtual std::optional<TSourcePlace> SourceOfAddress(std::uint32_t address) = 0;
};

struct TVectorRow {
    std::string No;
    std::string Name;
    std::string IsrAddress;
    std::string IsrName;
};

// Kept between openings.
struct TIntVectState {
    TRect Rect;
    TDebugWindowSync Sync;
};

// The section "InterruptVectors". openRect answers the window's bounds while it exists.
class TIntVectDesktopSection final : public IDesktopSection {
public:
    TIntVectDesktopSection(TIntVectState& state, std::function<std::optional<TRect>()> openRect)
        : m_state(state), m_openRect(std::move(openRect)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "InterruptVectors"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TIntVectState& m_state;
    std::function<std::optional<TRect>()> m_openRect;
};

class IVectorView {
public:
    virtual ~IVectorView();
    virtual void SetCaption(std::string_view caption) = 0;
    // The rows changed: repaint from the presenter.
    virtual void TableChanged() = 0;
};

class TIntVectPresenter final {
public:
    // cpu answers the current project's CPU bean (nullptr: none). All must outlive the
    // presenter.
    TIntVectPresenter(IDebugRunState& run, IVectorTarget& target, IVectorView& view,
                      std::function<const TCpu*()> cpu)
        : m_run(run), m_target(target), m_view(view), m_cpu(std::move(cpu)) {}

    void Fill();
    // Data rows (at least one, empty without a run).
    [[nodiscard]] const std::vector<TVectorRow>& Rows() const noexcept { return m_rows; }
    // Each column as wide as its widest text (at least 10) plus the grid's lines and 4.
    [[nodiscard]] std::vector<int> ColumnWidths(const std::function<int(std::string_view)>& width,
                                                int lineWidth) const;
    // Both source commands: a row whose routine has a name.
    [[nodiscard]] bool CanOpenSource(int row) const;
    [[nodiscard]] std::optional<TSourcePlace> SourceOf(int row);
    // The hint over a cell (row -1: the header); the vector's own hint leads on its number
    // and name.
    [[nodiscard]] std::string Hint(int row, int column) const;

private:
    IDebugRunState& m_run;
    IVectorTarget& m_target;
    IVectorView& m_view;
    std::function<const TCpu*()> m_cpu;
    std::vector<TVectorRow> m_rows = std::vector<TVectorRow>(1);
};

} // namespace ds
