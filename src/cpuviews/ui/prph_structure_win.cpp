/*
 * Shows the lines of a TPrphStructure in a modal list, either to browse a peripheral's structure
 * or modes or to choose one entry. The free functions prepare the lines, place the window and run
 * it; the window copies text, hints and icons into list items. A double click goes back to the
 * line model, which may change its lines, and the list is then filled again. Tooltips are taken
 * from the hints stored on each item.
 */
#include "cpuviews/ui/prph_structure_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/qt_canvas.h"
#include "devices/device_feature_set.h"
#include "foundation/ui/qt_text.h"
#include "items/insp_item.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {
constexpr int ItemHeight = 16;
constexpr int IconColumnRight = 19;
constexpr int OwnerHintRole = Qt::UserRole;
constexpr int DescriptionHintRole = Qt::UserRole + 1;
} // namespace

// Keeps a reference to the lines, not a copy, so they must outlive the window; the callers below
// declare them first for that reason.
TPrphStructureWin::TPrphStructureWin(QWidget* parent, TPrphStructure& lines,
                                     const IImageList* images)
    : QDialog(parent, Qt::Tool), m_lines(lines), m_images(images) {
    setObjectName(QStringLiteral("TPrphStructure"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List"));
    m_list->setIconSize(QSize(ItemHeight, ItemHeight));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    // A chooser closes with OK, the other forms with Close.
    QPushButton* close = lines.Chooser() ? buttons->addButton(QDialogButtonBox::Ok)
                                         : buttons->addButton(QStringLiteral("&Close"),
                                                              QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The lambda ignores the clicked item and works from the current row, since Fill deletes the
    // items.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
    // Tooltip events go to the viewport, not to the list itself, so the filter sits there.
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(buttons);
    Fill();
}

TPrphStructureWin::~TPrphStructureWin() = default;

void TPrphStructureWin::Fill() {
    setWindowTitle(ToQString(m_lines.Caption()));
    m_list->clear();
    const auto* qtImages = dynamic_cast<const TQtImageList*>(m_images);
    for (const TStructureLine& line : m_lines.Lines()) {
        auto* item = new QListWidgetItem(ToQString(line.display), m_list);
        item->setData(DescriptionHintRole, ToQString(line.descriptionHint));
        item->setData(OwnerHintRole, ToQString(line.ownerHint));
        // Only the low 15 bits select the image, and zero there means no icon: 0x8003 shows image
        // 3, 0x8000 none.
        if (qtImages != nullptr && (line.imageIndex & 0x7FFF) != 0) {
            item->setIcon(QIcon(qtImages->Pixmap(line.imageIndex & 0x7FFF)));
        }
    }
    const int rows = m_lines.VisibleRows();
    // An empty list has no row hint (-1), so ItemHeight stands in: 10 rows then give 10 * 16 + 4 =
    // 164 pixels.
    m_list->setFixedHeight(
        rows * (m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : ItemHeight) + 4);
    // The wider of the longest line and the title plus 20 decides: 200 against 150 + 20 gives 200
    // + 48 = 248.
    setMinimumWidth(std::max(m_list->sizeHintForColumn(0),
                             fontMetrics().horizontalAdvance(windowTitle()) + 20) +
                    48);
}

QString TPrphStructureWin::HintAt(const QPoint& at) const {
    const QListWidgetItem* item = m_list->itemAt(at);
    if (item == nullptr) {
        return {};
    }
    // The icon column ends at 19 inclusive: x = 19 gives the owner hint, x = 20 the description.
    return item->data(at.x() <= IconColumnRight ? OwnerHintRole : DescriptionHintRole).toString();
}

bool TPrphStructureWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), hint, m_list->viewport());
        }
        // The event counts as handled even without a hint, so no default tooltip appears.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The size is settled first because the overflow test needs the window's height. On a screen 1080
// high starting at 0, a window 300 high asked for at 900 would end at 1200, so it moves up to 780.
void TPrphStructureWin::PlaceAt(int left, int top) {
    adjustSize();
    int y = top;
    if (const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top))) {
        const int height = frameGeometry().height();
        if (top + height > screen->geometry().bottom() + 1) {
            y = std::max(0, screen->geometry().height() - height);
        }
    }
    move(left, y);
}

void TPrphStructureWin::ListDblClick() {
    if (!m_lines.MultiMode() || m_list->currentRow() < 0) {
        return;
    }
    if (m_lines.Chooser()) {
        accept();
        return;
    }
    // The list is rebuilt only when the model reports that it opened the mode; otherwise the shown
    // lines stay.
    if (m_lines.OpenMode(m_list->currentRow())) {
        Fill();
    }
}

void ShowPeripheralStructure(QWidget* parent, const TCpu& cpu, const std::string& name, int left,
                             int top, const IImageList* images) {
    ShowPeripheralModes(parent, cpu, name, {}, left, top, images);
}

void ShowPeripheralModes(QWidget* parent, const TCpu& cpu, const std::string& name,
                         const std::vector<std::string>& modes, int left, int top,
                         const IImageList* images) {
    if (name.empty()) {
        return;
    }
    TPrphStructure lines(cpu);
    // Two or more modes are listed for choosing; with one or none the peripheral's own structure
    // is shown, or a beep sounds when its features offer no such view.
    if (modes.size() > 1) {
        lines.ShowModes(name, modes);
    } else {
        TDeviceFeatureSet features;
        cpu.GetDeviceFeatures(name, features);
        if (!HasStructureView(features)) {
            WarningBeep();
            return;
        }
        lines.ShowStructureOf(name);
    }
    if (lines.Lines().empty()) {
        return;
    }
    TPrphStructureWin window(parent, lines, images);
    window.PlaceAt(left, top);
    (void)window.exec();
}

// Returns the zero-based row of the chosen entry, or -1 for an empty caption, a cancelled window
// or no selection.
int ChooseFromList(QWidget* parent, const TCpu& cpu, const std::string& caption,
                   const std::vector<std::string>& entries, int left, int top,
                   const IImageList* images) {
    if (caption.empty()) {
        return -1;
    }
    TPrphStructure lines(cpu);
    lines.ShowChoices(caption, entries);
    TPrphStructureWin window(parent, lines, images);
    // A negative sum, such as -1 and -1, leaves the placement to Qt.
    if (left + top >= 0) {
        window.PlaceAt(left, top);
    }
    if (window.exec() != QDialog::Accepted) {
        return -1;
    }
    // The list makes its first line current when it takes the focus; only a chosen line counts.
    const QList<QListWidgetItem*> chosen = window.List().selectedItems();
    return chosen.isEmpty() ? -1 : window.List().row(chosen.front());
}

} // namespace ds
