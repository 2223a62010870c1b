/*
 * Builds a page of bean buttons as child widgets placed by hand, and fills a tab control with such
 * pages. The constructor makes the widgets and hands their widths to m_layout. A resize then gives
 * m_layout the available width, and Place copies the computed positions, visibility and arrow
 * states onto the widgets. An arrow click changes the scroll state and ends in Place too. Clicks
 * on beans leave through onBean with the caption as the type name.
 */
#include "shell/ui/palette_toolbar.h"

#include "foundation/ui/qt_text.h"
#include "shell/ui/image_list.h"

#include <QFrame>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace ds {

namespace {
constexpr int ButtonHeight = 40;
constexpr int ScrollButtonWidth = 12;
constexpr int SeparatorWidth = 6;
constexpr int ToolbarHeight = 44;
constexpr int PaletteIconSize = 20;
} // namespace

TPaletteToolbar::TPaletteToolbar(const TPaletteTab& tab, const TImageList& images,
                                 TBeanClick onBean, QWidget* parent)
    : QWidget(parent), m_layout(ScrollButtonWidth, ScrollButtonWidth),
      m_left(new QToolButton(this)), m_right(new QToolButton(this)) {
    setMinimumHeight(ToolbarHeight);
    for (QToolButton* arrow : {m_left, m_right}) {
        arrow->setFixedSize(ScrollButtonWidth, ButtonHeight);
        arrow->setAutoRaise(true);
        // Both arrows stay disabled until the first resize, when Place takes their state from
        // m_layout.
        arrow->setEnabled(false);
    }
    m_left->setArrowType(Qt::LeftArrow);
    m_right->setArrowType(Qt::RightArrow);
    connect(m_left, &QToolButton::clicked, this, [this] {
        m_layout.ScrollLeft();
        Place();
    });
    connect(m_right, &QToolButton::clicked, this, [this] {
        m_layout.ScrollRight();
        Place();
    });
    // Each pass adds one entry to m_items and one to m_layout. Place pairs them by index, so an
    // entry added to one alone would misplace those after it.
    for (const TPaletteButton& b : tab.buttons) {
        if (b.kind == TPaletteButton::TKind::Separator) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setFixedSize(SeparatorWidth, ButtonHeight);
            m_items.push_back(line);
            m_layout.Add(TScrollToolbar::TKind::Separator, SeparatorWidth);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setText(ToQString(b.caption));
        button->setIcon(images.Icon(b.image));
        button->setToolTip(ToQString(b.hint));
        button->setAutoRaise(true);
        button->setEnabled(b.enabled);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(PaletteIconSize, PaletteIconSize));
        // The width follows the caption in the button's own font, so the text must be set first.
        const int width =
            PaletteButtonWidth(button->fontMetrics().horizontalAdvance(button->text()));
        button->setFixedSize(width, ButtonHeight);
        if (b.kind == TPaletteButton::TKind::Group) {
            auto* menu = new QMenu(button);
            for (const TPaletteMenuItem& item : b.members) {
                if (item.separator) {
                    menu->addSeparator();
                    continue;
                }
                QAction* action = menu->addAction(images.Icon(item.image), ToQString(item.caption));
                action->setToolTip(ToQString(item.hint));
                // Callback and caption are captured by value, as a click comes after the
                // constructor's arguments are gone.
                connect(action, &QAction::triggered, this,
                        [onBean, type = item.caption] { onBean(type); });
            }
            button->setMenu(menu);
            // A press opens the menu at once, so a group button reports no bean itself; its
            // entries do.
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(button, &QToolButton::clicked, this,
                    [onBean, type = b.caption] { onBean(type); });
        }
        m_items.push_back(button);
        m_layout.Add(TScrollToolbar::TKind::Button, width);
    }
    setVisible(tab.toolbarVisible);
}

TPaletteToolbar::~TPaletteToolbar() = default;

void TPaletteToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Place only reads m_layout, so the new width must be worked in before it.
    m_layout.Relayout(width());
    Place();
}

void TPaletteToolbar::Place() {
    // Arrows and items share ButtonHeight, so one top centres them all: height 44 gives 2, height
    // 60 gives 10.
    const int top = (height() - ButtonHeight) / 2;
    m_left->move(m_layout.LeftButtonX(), top);
    m_left->setEnabled(m_layout.LeftEnabled());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TScrollToolbar::TItem& item = m_layout.Items()[i];
        m_items[i]->setVisible(item.visible);
        m_items[i]->move(item.left, top);
    }
    m_right->move(m_layout.RightButtonX(), top);
    m_right->setEnabled(m_layout.RightEnabled());
}

void ShowBeansPalette(QTabWidget& pages, const TBeansPalette& palette, const TImageList& images,
                      const TPaletteToolbar::TBeanClick& onBean) {
    // Hidden while rebuilt, so the pages are drawn once.
    pages.setVisible(false);
    while (pages.count() > 0) {
        // A removed page is no longer the tab control's: it goes now.
        const std::unique_ptr<QWidget> page(pages.widget(0));
        // The page is fetched before its tab goes and deleted at the end of the pass. Index 0 is
        // right each time, since later tabs move down.
        pages.removeTab(0);
    }
    for (const TPaletteTab& tab : palette.tabs) {
        pages.addTab(new TPaletteToolbar(tab, images, onBean, &pages), ToQString(tab.caption));
    }
    // With a negative activeTab the tab control keeps its own choice, the first page added.
    if (palette.activeTab >= 0) {
        pages.setCurrentIndex(palette.activeTab);
    }
    pages.setToolTip(ToQString(PaletteHint));
    pages.setVisible(true);
}

} // namespace ds
