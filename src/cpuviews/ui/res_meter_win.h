#pragma once
// The "Resource Meter" tool window: six LED meters with their labels in four rows, each meter's
// hint naming the used and the free resources. Its presenter counts.

#include "cpuviews/res_meter_presenter.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QLabel;

namespace ds {

class TProgressLEDWidget;

class TResMeterWin final : public QWidget, public IResMeterView {
    Q_OBJECT
public:
    explicit TResMeterWin(std::function<TCpu*()> cpu);
    ~TResMeterWin() override;

    [[nodiscard]] TResMeterPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] TProgressLEDWidget& MeterWidget(TMeter meter) const;
    [[nodiscard]] QLabel& CompareLabel() const { return *m_labels[2]; }
    // The local menu's one item "Help" (F1): the help topic "ResourceMeter".
    [[nodiscard]] QAction& HelpAction() const { return *m_help; }

    void ShowMeter(TMeter meter, const TMeterState& state) override;
    void SetCompareLabel(std::string_view caption) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int RowHeight() const;
    void LayOut();

    std::array<QLabel*, MeterCount> m_labels{};
    std::array<TProgressLEDWidget*, MeterCount> m_meters{};
    std::unique_ptr<TResMeterPresenter> m_presenter;
    QAction* m_help = nullptr;
    // Listed under "Resource Meter" while shown.
    TListedWidget m_listed{*this, std::string(ResourceMeterWindowName)};
};

} // namespace ds
