#pragma once
// The disassembly view as the source editor hosts it in a disassembly tab: the view's widget
// with a gutter strip of breakpoint and code images, over its own TDisasmShow, counting the
// rows of its lines in the background (every 10 ms while lines remain and it is seen).

#include "debugger/disasm_show.h"
#include "debugger/ui/disasm_view.h"

#include "editor/i_editor_debugger.h"

#include <QWidget>

#include <functional>

class QShowEvent;
class QTimer;

namespace ds {

class TEditorDisasmView final : public QWidget, public IEditorDisasm {
    Q_OBJECT
public:
    // The code stays the caller's.
    TEditorDisasmView(IDisasmCode& code, QWidget* parent);

    [[nodiscard]] TDisasmShow& Show() noexcept { return m_show; }
    [[nodiscard]] TDisasmView* View() const noexcept { return m_view; }

    void SetModule(std::string_view module, const std::vector<std::string>& lines,
                   bool listing) override;
    void DebugStatusChanged() override;
    [[nodiscard]] int GutterMarks(int relRow) override;
    [[nodiscard]] std::uint32_t AddrOfRelRow(int relRow) override;
    [[nodiscard]] int CursorRelRow() const override;
    [[nodiscard]] int TopRow() const override { return m_show.TopRow(); }
    [[nodiscard]] int CursorRow() const override { return m_show.CursorRow(); }
    void RestorePosition(int topLine, int cursorRow) override;
    void SetExecLine(int line) override;
    void ShowExecAddr(std::uint32_t address, bool go) override;
    bool Idle() override;
    void Repaint() override;
    void SetOpcodesFromTarget(bool fromTarget) override;
    void SetGutterClick(std::function<void(int relRow)> click) override {
        m_gutterClick = std::move(click);
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    IDisasmCode& m_code;
    TDisasmShow m_show;
    TDisasmView* m_view;
    QTimer* m_idle;
    std::function<void(int relRow)> m_gutterClick;
};

} // namespace ds
