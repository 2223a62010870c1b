#pragma once
// The register control on screen: paints its model through a canvas over the widget, shows the
// model's hints, forwards mouse, keys and focus, and holds the inline edit line. The owner
// (the CPU Registers window, the "Control Registers" window) fills the model.

#include "cpuviews/registers_control.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QImage;

namespace ds {

class TQtCanvas;

class TRegistersControlWidget final : public QWidget, private IRegistersControlView {
    Q_OBJECT

public:
    explicit TRegistersControlWidget(QWidget* parent = nullptr);
    ~TRegistersControlWidget() override;

    [[nodiscard]] TRegistersControl& Control() { return m_control; }
    [[nodiscard]] QLineEdit& EditLine() { return *m_editLine; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IRegistersControlView.
    [[nodiscard]] int ClientWidth() const override { return width(); }
    [[nodiscard]] int FontHeight() const override;
    [[nodiscard]] int TextWidth(std::string_view text) const override;
    [[nodiscard]] bool Enabled() const override { return isEnabled(); }
    [[nodiscard]] bool Focused() const override { return hasFocus(); }
    void InvalidateRect(const TRect& rect) override;
    void ReplaceHint(std::string_view hint) override;
    void ShowEditLine(const TRect& bounds, std::string_view text, int maxLength) override;
    void HideEditLine() override;
    [[nodiscard]] bool EditLineVisible() const override;
    [[nodiscard]] std::string EditLineText() const override;
    [[nodiscard]] bool EditLineModified() const override;
    void TypeIntoEditLine(char digit) override;
    void FocusControl() override;

    [[nodiscard]] TRegistersPalette Palette() const;

    QLineEdit* m_editLine;
    std::unique_ptr<QImage> m_measureImage;
    std::unique_ptr<TQtCanvas> m_measure;
    TRegistersControl m_control;
};

} // namespace ds
