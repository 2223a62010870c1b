#pragma once
// The Tools Setup dialog: the list of tools with its commands and the editors of the selected
// tool's fields. Shows a TToolsSetupPresenter modally.

#include "shell/missing_tools.h"
#include "shell/tools_setup_presenter.h"

#include <QDialog>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QDropEvent;
class QHelpEvent;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QKeySequenceEdit;
class QToolButton;

namespace ds {

class TToolsSetupDlg final : public QDialog, private IToolsSetupView {
    Q_OBJECT

public:
    // The presenter is made over the given tools; the dialog is its view. The tool name's list
    // offers nameChoices (ToolNameChoices).
    TToolsSetupDlg(std::vector<TToolEntry> tools,
                   std::function<std::optional<std::string>(std::string_view)> expandProgram,
                   std::string installRoot, const std::vector<std::string>& nameChoices,
                   QWidget* parent = nullptr);
    ~TToolsSetupDlg() override;
    TToolsSetupDlg(const TToolsSetupDlg&) = delete;
    TToolsSetupDlg& operator=(const TToolsSetupDlg&) = delete;

    [[nodiscard]] TToolsSetupPresenter& Presenter() { return m_presenter; }
    void done(int result) override;

private:
    void ShowToolNames(const std::vector<std::string>& names, int index) override;
    void ShowTool(const TToolEntry* tool) override;
    void EnableListButtons(bool up, bool down, bool remove) override;
    [[nodiscard]] TToolEntry EditedTool() const override;
    [[nodiscard]] std::optional<std::string> ChooseToolFile(std::string_view title,
                                                            std::string_view filter,
                                                            std::string_view directory) override;
    void UpdateEnabled();
    // The list's drags: only its own selected entry, over another entry, is taken; a drop moves
    // it there. The hint over an entry wider than the list shows the entry whole.
    bool eventFilter(QObject* watched, QEvent* event) override;
    [[nodiscard]] bool OwnDrag(const QDropEvent& event) const;
    // The entry a drag of the list's own selected entry is over; -1 for any other drag or place.
    [[nodiscard]] int DropRow(const QDropEvent& event) const;
    void ShowListHint(const QHelpEvent& event);

    TToolsSetupPresenter m_presenter;
    QListWidget* m_list = nullptr;
    QComboBox* m_name = nullptr;
    std::map<std::string, QLineEdit*> m_edits;
    QComboBox* m_appTyp = nullptr;
    QComboBox* m_exitCode = nullptr;
    QCheckBox* m_appWai = nullptr;
    QCheckBox* m_appRed = nullptr;
    QCheckBox* m_visible = nullptr;
    QKeySequenceEdit* m_hotKey = nullptr;
    int m_hotKeyCode = 0; // the shown tool's stored shortcut
    QPlainTextEdit* m_comment = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QToolButton* m_remove = nullptr;
    std::map<std::string, QToolButton*> m_browse; // by the object name of its field
    bool m_showing = false;
};

// Runs the dialog over the configured tools; with OK the edited tools are saved, then the
// programs that cannot be found are offered for a search in places. True with OK.
// index is the tool selected first and, after, the one selected last.
bool RunToolsSetup(QWidget* parent,
                   std::function<std::optional<std::string>(std::string_view)> expandProgram,
                   int& index, const TToolSearchPlaces& places,
                   const std::vector<std::string>& nameChoices);

} // namespace ds
