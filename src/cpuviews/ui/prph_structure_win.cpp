#include "cpuviews/ui/prph_structure_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/qt_canvas.h"
#include "devices/device_feature_set.h"
#include "foundation/ui/qt_text.h"
#include "items/insp_item.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {
constexpr int ItemHeight = 16;
} // namespace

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
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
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
        item->setToolTip(ToQString(line.descriptionHint));
        item->setData(Qt::UserRole, ToQString(line.ownerHint));
        if (qtImages != nullptr && (line.imageIndex & 0x7FFF) != 0) {
            item->setIcon(QIcon(qtImages->Pixmap(line.imageIndex & 0x7FFF)));
        }
    }
    const int rows = m_lines.VisibleRows();
    m_list->setFixedHeight(
        rows * (m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : ItemHeight) + 4);
    setMinimumWidth(std::max(m_list->sizeHintForColumn(0),
                             fontMetrics().horizontalAdvance(windowTitle()) + 20) +
                    48);
}

void TPrphStructureWin::ListDblClick() {
    if (!m_lines.MultiMode() || m_list->currentRow() < 0) {
        return;
    }
    if (m_lines.Chooser()) {
        accept();
        return;
    }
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
    window.move(left, top);
    (void)window.exec();
}

int ChooseFromList(QWidget* parent, const TCpu& cpu, const std::string& caption,
                   const std::vector<std::string>& entries, int left, int top) {
    if (caption.empty()) {
        return -1;
    }
    TPrphStructure lines(cpu);
    lines.ShowChoices(caption, entries);
    TPrphStructureWin window(parent, lines, nullptr);
    if (left + top >= 0) {
        window.move(left, top);
    }
    if (window.exec() != QDialog::Accepted) {
        return -1;
    }
    return window.List().currentRow();
}

} // namespace ds
