#pragma once
// "Customize Colors": one colour box per registered user colour; Apply and OK set the changed
// colours and tell the listeners once, Default resets the boxes to the registered defaults.

#include "foundation/user_colors.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;

namespace ds {

// The colour of a stored value: 0x00BBGGRR, or a system colour (negative) from the palette.
[[nodiscard]] QColor ColorOfValue(TColorValue value, const QPalette& palette);
[[nodiscard]] TColorValue ValueOfColor(const QColor& color);

class TColorDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TColorDlg(TUserColorRegistry& registry, QWidget* parent = nullptr);
    ~TColorDlg() override;

    [[nodiscard]] QComboBox* Box(int index) const {
        return m_boxes[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] QPushButton* Button(const QString& text) const;
    // The value a box shows.
    [[nodiscard]] TColorValue BoxValue(int index) const;
    void SetBoxValue(int index, TColorValue value);

    void accept() override;

private:
    void Apply();

    TUserColorRegistry& m_registry;
    std::vector<QComboBox*> m_boxes;
    // The colour each box shows, also while it stands on "Custom..." with the picker open.
    std::vector<TColorValue> m_shown;
};

} // namespace ds
