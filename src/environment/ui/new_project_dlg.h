#pragma once
// The "New project" / "New ..." dialog (tabs "&Project", "&Documentation", "User &Module" over
// the lists of BuildContentList, small or large images) and the "New Project Template" dialog.

#include "environment/new_project_presenter.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;

namespace ds {

class TNewProjectDlg final : public QDialog {
    Q_OBJECT

public:
    // projectOnly: only the first tab ("New project"); otherwise "New ..." with the module tab
    // when the compiler offers one.
    TNewProjectDlg(const TNewItemContext& context, bool projectOnly, QWidget* parent = nullptr);
    ~TNewProjectDlg() override;
    TNewProjectDlg(const TNewProjectDlg&) = delete;
    TNewProjectDlg& operator=(const TNewProjectDlg&) = delete;

    [[nodiscard]] QTabBar* Tabs() const { return m_tabs; }
    [[nodiscard]] QListWidget* List() const { return m_list; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] int EntryCount() const { return static_cast<int>(m_entries.size()); }
    // The selected entry's text (the marker for an entry without info); empty without one.
    [[nodiscard]] std::string SelectedText() const;

private:
    void Fill();
    void ApplyViewStyle();

    TNewItemContext m_context;
    QTabBar* m_tabs;
    QListWidget* m_list;
    QToolButton* m_small;
    QToolButton* m_large;
    QPushButton* m_ok = nullptr;
    std::vector<TNewItemEntry> m_entries;
};

// "New project": the chosen template's file, the empty-project marker (also at once when no
// template is installed), or empty when cancelled.
[[nodiscard]] std::string ShowNewProjectDialog(QWidget* parent);
// "New ...": the tab index (-1 when cancelled) and the chosen entry's text.
[[nodiscard]] int ShowNewItemDialog(const TNewItemContext& context, std::string& text,
                                    QWidget* parent);

class TNewPrjTemplDlg final : public QDialog {
    Q_OBJECT

public:
    TNewPrjTemplDlg(const std::string& fileName, const std::string& name,
                    const std::string& description, QWidget* parent = nullptr);
    ~TNewPrjTemplDlg() override;
    TNewPrjTemplDlg(const TNewPrjTemplDlg&) = delete;
    TNewPrjTemplDlg& operator=(const TNewPrjTemplDlg&) = delete;

    [[nodiscard]] QLineEdit* FileNameEdit() const { return m_file; }
    [[nodiscard]] QLineEdit* NameEdit() const { return m_name; }
    [[nodiscard]] QPlainTextEdit* DescriptionEdit() const { return m_description; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }

private:
    QLineEdit* m_file;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
    QPushButton* m_ok = nullptr;
};

// The arguments change only on OK.
bool ShowNewProjectTemplateDialog(std::string& fileName, std::string& name,
                                  std::string& description, QWidget* parent);

} // namespace ds
