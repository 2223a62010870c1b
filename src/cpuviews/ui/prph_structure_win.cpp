#include "cpuviews/ui/prph_structure_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/qt_canvas.h"
#include "devices/device_feature_set.h"
#include "foundation/ui/qt_text.h"
#include "items/insp_item.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

namespace {
constexpr int ItemHeight = 16;
} // namespace

TPrphStructureWin::TPrphStructureWin(QWidget* parent, const TPrphStructure& lines,
                                     const IImageList* images)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TPrphStructure"));
    setWindowTitle(ToQString(lines.Caption()));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List"));
    m_list->setIconSize(QSize(ItemHeight, ItemHeight));
    const auto* qtImages = dynamic_cast<const TQtImageList*>(images);
    for (const TStructureLine& line : lines.Lines()) {
        auto* item = new QListWidgetItem(ToQString(line.display), m_list);
        item->setToolTip(ToQString(line.descriptionHint));
        item->setData(Qt::UserRole, ToQString(line.ownerHint));
        if (qtImages != nullptr && (line.imageIndex & 0x7FFF) != 0) {
            item->setIcon(QIcon(qtImages->Pixmap(line.imageIndex & 0x7FFF)));
        }
    }
    const int rows = lines.VisibleRows();
    m_list->setFixedHeight(
        rows * (m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : ItemHeight) + 4);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(m_list->sizeHintForColumn(0) + 48);
}

TPrphStructureWin::~TPrphStructureWin() = default;

void ShowPeripheralStructure(QWidget* parent, const TCpu& cpu, const std::string& name, int left,
                             int top, const IImageList* images) {
    if (name.empty()) {
        return;
    }
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(name, features);
    if (!HasStructureView(features)) {
        WarningBeep();
        return;
    }
    TPrphStructure lines(cpu);
    lines.ShowStructureOf(name);
    if (lines.Lines().empty()) {
        return;
    }
    TPrphStructureWin window(parent, lines, images);
    window.move(left, top);
    (void)window.exec();
}

} // namespace ds
