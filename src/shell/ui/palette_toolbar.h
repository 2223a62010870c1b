#pragma once
// One page of the beans palette: its bean buttons, separators and group buttons in a row that
// scrolls with two arrow buttons when it does not fit (TScrollToolbar decides the layout).

#include "shell/beans_palette.h"
#include "shell/small_controls.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;
class QToolButton;

namespace ds {

class TImageList;

class TPaletteToolbar final : public QWidget {
    Q_OBJECT

public:
    using TBeanClick = std::function<void(const std::string& typeName)>;

    TPaletteToolbar(const TPaletteTab& tab, const TImageList& images, TBeanClick onBean,
                    QWidget* parent = nullptr);
    ~TPaletteToolbar() override;

    [[nodiscard]] const TScrollToolbar& Layout() const noexcept { return m_layout; }
    [[nodiscard]] QToolButton* LeftButton() const { return m_left; }
    [[nodiscard]] QToolButton* RightButton() const { return m_right; }
    [[nodiscard]] const std::vector<QWidget*>& Items() const noexcept { return m_items; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();

    TScrollToolbar m_layout;
    QToolButton* m_left;
    QToolButton* m_right;
    std::vector<QWidget*> m_items;
};

// Fills the main window's page control with the palette's tabs and makes its active tab current.
void ShowBeansPalette(QTabWidget& pages, const TBeansPalette& palette, const TImageList& images,
                      const TPaletteToolbar::TBeanClick& onBean);

} // namespace ds
