#pragma once
// The LED-segment progress control: paints TProgressLED's layout in the style's colours.

#include "shell/progress_led.h"

#include <QWidget>

namespace ds {

class TProgressLEDWidget final : public QWidget {
    Q_OBJECT

public:
    explicit TProgressLEDWidget(QWidget* parent = nullptr);
    ~TProgressLEDWidget() override;

    [[nodiscard]] const TProgressLED& Model() const noexcept { return m_led; }
    void SetPosition(int position);
    void SetMax(int max);
    void SetColorScale(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TProgressLED m_led;
};

} // namespace ds
