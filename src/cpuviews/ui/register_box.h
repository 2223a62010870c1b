#pragma once
// The painted area of the Peripheral Inspector's schematic over one or more registers: filled
// with the changed-value colour when one of them changed, its caption centred and underlined
// under the mouse, the registers' hints as its tooltip. A click asks for "Control Registers".

#include <QWidget>

#include <functional>

namespace ds {

class TRegisterBoxModel;

class TRegisterBox final : public QWidget {
    Q_OBJECT

public:
    // The model stays the caller's while the box lives.
    TRegisterBox(TRegisterBoxModel& model, QWidget* parent);

    [[nodiscard]] TRegisterBoxModel& Model() { return m_model; }
    std::function<void(TRegisterBox&)> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRegisterBoxModel& m_model;
};

} // namespace ds
