#pragma once
// The "Editor Options" dialog: editing and display options of the editor's settings record,
// filled from it and written back on OK.

#include <QDialog>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace ds {

struct TEditorSettings;

class TEditorOptionsDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TEditorOptionsDlg(QWidget* parent);
    void Fill(const TEditorSettings& settings);
    void Take(TEditorSettings& settings) const;
    [[nodiscard]] QString HintDelayText() const;

private:
    QCheckBox* m_preserveCurPos = nullptr;
    QCheckBox* m_useTabChar = nullptr;
    QCheckBox* m_separateTabs = nullptr;
    QCheckBox* m_lineNumbers = nullptr;
    QCheckBox* m_highlighting = nullptr;
    QSpinBox* m_tabSize = nullptr;
    QCheckBox* m_noHorizScrollBar = nullptr;
    QSlider* m_hintDelay = nullptr;
    QLabel* m_hintLabel = nullptr;
    QCheckBox* m_frameLine = nullptr;
};

} // namespace ds
