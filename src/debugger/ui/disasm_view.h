#pragma once
// The disassembly view's widget: the rows of a TDisasmShow in the view's font, source lines in
// black and instructions in green with their text at x = 200, breakpoints and the execution
// point as row colours, a navy triangle at the cursor row, its own vertical scroll bar, and the
// keys Page Up/Down (with Ctrl), Up and Down.

#include "debugger/disasm_show.h"

#include <QAbstractScrollArea>
#include <QPixmap>

#include <functional>

namespace ds {

class TDisasmView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The presenter stays the caller's.
    TDisasmView(TDisasmShow& show, QWidget* parent);

    [[nodiscard]] TDisasmShow& Show() noexcept { return m_show; }
    // The height of one row: the font's height of a sample with ascenders and descenders.
    [[nodiscard]] int LineHeight() const;
    // Takes the presenter's rows, scroll range and position after it changed.
    void Sync();

    // Called after the user moved the cursor or scrolled.
    std::function<void()> onMoved;
    // A gutter strip left of the rows: its image for a row (relative to the top; a null image
    // for none) and a left click in it.
    int gutterWidth = 0;
    std::function<QPixmap(int relRow)> gutterImage;
    std::function<void(int relRow)> onGutterClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ClickAt(int y);

    TDisasmShow& m_show;
    bool m_syncing = false;
};

} // namespace ds
