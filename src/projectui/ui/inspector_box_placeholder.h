#pragma once
// A plain stand-in for the inspector control inside the bean inspector window: rows of names
// and values over the control's model, clicks, keys and an edit line forwarded to it, values
// chosen from a menu. The full control (row images, buttons, hints) takes its place through
// TInspectorControlMaker; the window does not know which one it hosts.

#include "items/inspector_box_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace ds {

// What the bean inspector window hosts: a widget and the control's model behind it (owned by
// the widget, which the window's layout owns).
struct TInspectorControl {
    QWidget* widget = nullptr;
    TInspectorBoxModel* model = nullptr;
};
using TInspectorControlMaker = std::function<TInspectorControl(QWidget* parent)>;

class TInspectorBoxPlaceholder final : public QWidget, private IInspectorBoxView {
public:
    explicit TInspectorBoxPlaceholder(QWidget* parent = nullptr);
    ~TInspectorBoxPlaceholder() override;
    TInspectorBoxPlaceholder(const TInspectorBoxPlaceholder&) = delete;
    TInspectorBoxPlaceholder& operator=(const TInspectorBoxPlaceholder&) = delete;

    [[nodiscard]] TInspectorBoxModel& Model() { return *m_model; }
    [[nodiscard]] QLineEdit* Editor() const { return m_editor; }
    // The maker the window uses until the full control is there.
    static TInspectorControl Make(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // IInspectorBoxView.
    void RepaintAll() override;
    void RepaintRow(int row) override;
    void ShowEditor(const TBoxRect& rect, const std::string& text, bool selectAll,
                    bool errorColour) override;
    void HideEditor() override;
    int RunValuePopup(const TPopupPlacement& placement, const std::vector<std::string>& values,
                      const std::vector<std::string>* hints,
                      const std::vector<std::uint16_t>* icons, int current) override;
    bool RunDateEditor(double& date, int x, int y, double minDate, double maxDate) override;
    [[nodiscard]] int TextWidth(std::string_view text) const override;

    std::unique_ptr<TInspectorBoxModel> m_model;
    QLineEdit* m_editor = nullptr;
};

} // namespace ds
