#include "foundation/ui/color_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ds {

namespace {

struct TNamedColor {
    const char* name;
    TColorValue value;
};

// Standard and extended colours by name, then the system colours the settings store as negative
// numbers (0x80000000 + the system colour index).
constexpr std::array<TNamedColor, 28> NamedColors = {{
    {"Black", 0x000000},
    {"Maroon", 0x000080},
    {"Green", 0x008000},
    {"Olive", 0x008080},
    {"Navy", 0x800000},
    {"Purple", 0x800080},
    {"Teal", 0x808000},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},
    {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0},
    {"Sky Blue", 0xF0CAA6},
    {"Cream", 0xF0FBFF},
    {"Medium Gray", 0xA4A0A0},
    {"Window", -2147483643},
    {"Window Text", -2147483640},
    {"Button Face", -2147483633},
    {"Button Text", -2147483630},
    {"Highlight", -2147483635},
    {"Highlight Text", -2147483634},
    {"Button Shadow", -2147483632},
    {"Info Background", -2147483624},
}};

constexpr std::array<std::pair<int, QPalette::ColorRole>, 9> SystemRoles = {{
    {5, QPalette::Base},
    {8, QPalette::Text},
    {15, QPalette::Button},
    {18, QPalette::ButtonText},
    {13, QPalette::Highlight},
    {14, QPalette::HighlightedText},
    {16, QPalette::Dark},
    {24, QPalette::ToolTipBase},
    {17, QPalette::PlaceholderText}, // grey text
}};

QIcon Swatch(const QColor& color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter(&pixmap).drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

constexpr int CustomEntry = 1; // item data of the custom-colour entry

} // namespace

QColor ColorOfValue(TColorValue value, const QPalette& palette) {
    if (value < 0) {
        const int index = value & 0xFF;
        for (const auto& [system, role] : SystemRoles) {
            if (system == index) {
                return palette.color(role);
            }
        }
        return palette.color(QPalette::Window);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TColorValue ValueOfColor(const QColor& color) {
    return static_cast<TColorValue>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

TColorDlg::TColorDlg(TUserColorRegistry& registry, QWidget* parent)
    : QDialog(parent), m_registry(registry) {
    setWindowTitle(QStringLiteral("Customize Colors"));
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* group = new QWidget(scroll);
    auto* grid = new QGridLayout(group);
    const auto& colors = registry.Colors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* box = new QComboBox(group);
        for (const TNamedColor& c : NamedColors) {
            box->addItem(Swatch(ColorOfValue(c.value, palette())), QString::fromLatin1(c.name),
                         QVariant::fromValue<int>(c.value));
        }
        box->addItem(QStringLiteral("Custom..."), QVariant());
        auto* label = new QLabel(ToQString(colors[i].name) + QStringLiteral(":"), group);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(box, static_cast<int>(i), 1);
        m_boxes.push_back(box);
        m_shown.push_back(*colors[i].variable);
        SetBoxValue(static_cast<int>(i), *colors[i].variable);
        connect(box, &QComboBox::activated, this, [this, box, i](int row) {
            const int index = static_cast<int>(i);
            if (box->itemData(row).isValid()) {
                m_shown[i] = BoxValue(index);
                return;
            }
            // The box stands on "Custom..." now, which holds no colour: a picker closed without
            // a choice puts it back on the colour it showed.
            const QColor chosen = QColorDialog::getColor(ColorOfValue(m_shown[i], palette()), this);
            SetBoxValue(index, chosen.isValid() ? ValueOfColor(chosen) : m_shown[i]);
        });
    }
    grid->setRowStretch(static_cast<int>(colors.size()), 1);
    scroll->setWidget(group);
    layout->addWidget(scroll);

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    const auto add = [this, row](const QString& text) {
        auto* b = new QPushButton(text, this);
        row->addWidget(b);
        return b;
    };
    QPushButton* ok = add(QStringLiteral("&OK"));
    ok->setDefault(true);
    QPushButton* cancel = add(QStringLiteral("&Cancel"));
    QPushButton* apply = add(QStringLiteral("&Apply"));
    QPushButton* defaults = add(QStringLiteral("&Default"));
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(defaults, &QPushButton::clicked, this, [this] {
        const auto& all = m_registry.Colors();
        for (std::size_t i = 0; i < all.size(); ++i) {
            SetBoxValue(static_cast<int>(i), all[i].defaultValue);
        }
    });
    resize(420, 300);
}

TColorDlg::~TColorDlg() = default;

QPushButton* TColorDlg::Button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TColorValue TColorDlg::BoxValue(int index) const {
    const QComboBox* box = m_boxes[static_cast<std::size_t>(index)];
    const QVariant value = box->currentData();
    return value.isValid() ? static_cast<TColorValue>(value.toInt()) : 0;
}

void TColorDlg::SetBoxValue(int index, TColorValue value) {
    QComboBox* box = m_boxes[static_cast<std::size_t>(index)];
    int row = box->findData(QVariant::fromValue<int>(value));
    if (row < 0) {
        // A colour without a name gets an entry of its own before "Custom...".
        row = box->count() - CustomEntry;
        box->insertItem(row, Swatch(ColorOfValue(value, palette())),
                        QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0')),
                        QVariant::fromValue<int>(value));
    }
    box->setCurrentIndex(row);
    m_shown[static_cast<std::size_t>(index)] = value;
}

void TColorDlg::Apply() {
    std::vector<TColorValue> values;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        values.push_back(BoxValue(static_cast<int>(i)));
    }
    m_registry.ApplyColors(values);
}

void TColorDlg::accept() {
    Apply();
    QDialog::accept();
}

} // namespace ds
