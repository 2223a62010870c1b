#pragma once
// "Timing": the window of the bean timing dialog. It shows what TTimingEditorPresenter tells it
// and forwards the user's edits, clicks and OK to it; TTimingEditorWindow opens it for the
// timing item.

#include "hwitems/timing_editor.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace ds {

class TTimingEditorDlg final : public QDialog, public ITimingEditorView {
    Q_OBJECT

public:
    explicit TTimingEditorDlg(QWidget* parent = nullptr);
    ~TTimingEditorDlg() override;

    // Wires the controls to the presenter; OK closes only when it agrees.
    void Bind(TTimingEditorPresenter& presenter);

    [[nodiscard]] QWidget* Control(TTimingControl control) const;
    [[nodiscard]] QListWidget* UnitList() const { return m_units; }
    [[nodiscard]] QListWidget* ValueList() const { return m_rows; }
    [[nodiscard]] QComboBox* RuntimeSetting() const { return m_runtime; }
    // The possible settings' rich edit shown now; the other is built off screen.
    [[nodiscard]] QTextEdit* PossibleSettings() const { return m_settings[m_shown]; }
    // The drop-down's answer for tests without a screen: given the entries and the preselected
    // one; unset opens the list.
    std::function<int(const std::vector<std::string>&, int)> answerChoice;
    // What the user answered to questions, for tests without a screen; unset asks.
    std::function<bool(const std::string&)> answerQuestion;

    void SetCaption(const std::string& caption) override;
    void SetText(TTimingControl control, const std::string& text) override;
    void SetHint(TTimingControl control, const std::string& hint) override;
    void SetVisible(TTimingControl control, bool visible) override;
    void SetEnabled(TTimingControl control, bool enabled) override;
    void SetChecked(TTimingControl control, bool checked) override;
    void SetUnits(const std::vector<std::string>& units, int selected) override;
    void SetRuntimeItems(const std::vector<std::string>& items, int selected) override;
    void SetRows(const std::vector<std::string>& rows, int selected) override;
    void ShowPossibleSettings(const std::string& closest, bool warning,
                              const std::string& body) override;
    int ChooseValue(bool fromRequested, int x, int y, const std::vector<std::string>& entries,
                    int selected) override;
    bool Ask(const std::string& question) override;
    void ShowError(const std::string& message) override;

    void accept() override;
    // The error that ended the dialog; empty while none did.
    [[nodiscard]] const std::string& Failure() const { return m_failure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<TTimingControl, QWidget*> m_controls;
    // Widgets shown and hidden with a control: the speed modes' column heads, the list's label.
    std::map<TTimingControl, std::vector<QWidget*>> m_companions;
    QListWidget* m_units = nullptr;
    QListWidget* m_rows = nullptr;
    QComboBox* m_runtime = nullptr;
    std::array<QTextEdit*, 2> m_settings{};
    std::size_t m_shown = 0;
    TTimingEditorPresenter* m_presenter = nullptr;
    bool m_showing = false;
    std::string m_failure;

    // Runs a user action on the presenter; an error it raises ends the dialog.
    void Guarded(const std::function<void()>& action);
};

// The dialog as the timing item opens it; registered by the program host.
class TTimingEditorWindow final : public ITimingEditor {
public:
    bool ExecuteTimingEditor(const TTimingEditorArgs& args) override;
};

} // namespace ds
