/*
 * Puts a tab bar over an inspector box and links both to a presenter. User actions go to the
 * presenter; it answers through the view methods, which hand lists and selections to the box's
 * model.
 */
#include "cpuviews/ui/prph_usage_widget.h"

#include "foundation/ui/qt_text.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"

#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

namespace ds {

TPrphUsageWidget::TPrphUsageWidget(std::function<TProject*()> project, QWidget* parent)
    : QWidget(parent), m_source(std::move(project)), m_tabs(new QTabBar(this)),
      m_box(new TInspectorBox(this)) {
    setObjectName("PrphUsage");
    for (const std::string_view caption : TPrphUsagePresenter::TabCaptions) {
        m_tabs->addTab(ToQString(caption));
    }
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_box, 1);
    // The connection follows both the tabs and the presenter: adding the first tab already emits
    // currentChanged, which would otherwise reach a null presenter.
    m_presenter = std::make_unique<TPrphUsagePresenter>(*this, m_source);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_selecting) {
            m_presenter->SelectTab(tab);
        }
    });
    TInspectorBoxEvents events;
    events.onThirdColClick = [this](TInspItem& row) { m_presenter->ThirdColumnClick(row); };
    m_box->Model().SetEvents(std::move(events));
}

TPrphUsageWidget::~TPrphUsageWidget() {
    // The click callback uses m_presenter, so it and the list leave the model before the presenter
    // goes; the box itself lives on until ~QWidget deletes its children.
    m_box->Model().SetEvents({});
    m_box->Model().SetList(nullptr);
    m_presenter.reset();
}

void TPrphUsageWidget::SelectTab(int tab) {
    // setCurrentIndex emits currentChanged before it returns; the flag keeps this change from
    // going back to the presenter as a user's choice.
    m_selecting = true;
    m_tabs->setCurrentIndex(tab);
    m_selecting = false;
}

void TPrphUsageWidget::ShowList(TInspList* list) {
    m_box->Model().SetList(list);
}

void TPrphUsageWidget::SelectItem(TInspItem* item) {
    m_box->Model().SelectItem(item);
}

TInspItem* TPrphUsageWidget::SelectedItem() const {
    return m_box->Model().GetSelectedItem();
}

void TPrphUsageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Three columns of a third each: the device, its value, the bean that uses it. The box
    // learns its own new size first: a hidden box gets its resize event only when shown.
    const int width = m_box->RowsWidth();
    m_box->Model().Resize(width, m_box->height());
    // Multiplying before dividing keeps the rounding small: a width of 100 puts the column ends at
    // 33 and 66.
    m_box->Model().SetColumn1End(width / 3);
    m_box->Model().SetColumn2End(width * 2 / 3);
}

} // namespace ds
