#pragma once
// The editor's Find and Replace dialogs (modeless): the text to find (and the replacement),
// whole words, case, direction and replace-all; their buttons hand the fields to the window.

#include "editor/editor_commands.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace ds {

class TSearchDlg final : public QDialog {
    Q_OBJECT
public:
    TSearchDlg(bool replace, const std::string& text, const TSearchOptions& options,
               QWidget* parent);

    [[nodiscard]] bool IsReplace() const noexcept { return m_replace; }
    [[nodiscard]] std::string Text() const;
    [[nodiscard]] std::string Replacement() const;
    [[nodiscard]] TSearchOptions Options() const;
    void SetText(const std::string& text, const std::string& replacement = {});
    void SetOptions(const TSearchOptions& options);

    // The Find (or Replace) button.
    std::function<void(TSearchDlg& dialog)> onFind;
    std::function<void(TSearchDlg& dialog)> onReplace;

private:
    bool m_replace;
    QLineEdit* m_text;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QCheckBox* m_replaceAll = nullptr;
    QRadioButton* m_down;
    QRadioButton* m_up;
};

} // namespace ds
