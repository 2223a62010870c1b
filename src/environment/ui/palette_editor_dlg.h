#pragma once
// The "Beans Palette Editor" dialog: pages, the selected page's buttons and all candidates, the
// thin screen of a TPagesEditorPresenter.

#include "environment/palette_editor.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ds {

class TPagesEditorDlg final : public QDialog, public IPagesEditorView {
    Q_OBJECT

public:
    TPagesEditorDlg(std::string_view pageName, std::string_view typeName,
                    QWidget* parent = nullptr);
    ~TPagesEditorDlg() override;
    TPagesEditorDlg(const TPagesEditorDlg&) = delete;
    TPagesEditorDlg& operator=(const TPagesEditorDlg&) = delete;

    [[nodiscard]] TPagesEditorPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] QTreeWidget* PagesTree() const { return m_pagesTree; }
    [[nodiscard]] QTreeWidget* DevicesTree() const { return m_devicesTree; }
    [[nodiscard]] QListWidget* AllDevices() const { return m_allDevices; }
    [[nodiscard]] QLineEdit* NewPageName() const { return m_newPageName; }
    // The button with that caption ("A&dd", "Create", ...), or nullptr.
    [[nodiscard]] QPushButton* Button(const QString& text) const;
    // Cancel, Escape or closing the window: a running in-place edit is dropped and the dialog
    // stays open; otherwise the dialog closes.
    void reject() override;

    // IPagesEditorView
    void ShowPages(const std::vector<std::string>& names, int selected) override;
    void ShowEntries(const std::vector<TPagesEditorRow>& rows, int selected) override;
    void ShowCandidates(const std::vector<std::string>& names, int selected) override;
    void ShowCommands(const TPagesEditorCommands& commands) override;
    void SetNewPageName(std::string_view name) override;
    void EditGroupName(int row) override;
    void Beep() override;

private:
    [[nodiscard]] int EntryRow(const QTreeWidgetItem* item) const;
    [[nodiscard]] QTreeWidgetItem* EntryItem(int row) const;
    void Connect();
    // Ends the in-place edits of both trees; true when one was running.
    bool EndEdits(bool keep);

    std::unique_ptr<TPagesEditorPresenter> m_presenter;
    QTreeWidget* m_pagesTree;
    QTreeWidget* m_devicesTree;
    QListWidget* m_allDevices;
    QCheckBox* m_showBeans;
    QCheckBox* m_showTemplates;
    QLineEdit* m_newPageName;
    QPushButton* m_newPageBtn;
    bool m_filling = false;
};

// The picture of a bean image index. The program host gives the main window's bean images;
// without a source the rows show no pictures.
using TPaletteEditorIconSource = std::function<QIcon(int index)>;
void SetPaletteEditorIconSource(TPaletteEditorIconSource source);

// Runs the dialog modally; true when the palette must be rebuilt.
bool EditBeansPaletteDialog(QWidget* parent, std::string_view pageName, std::string_view typeName);

} // namespace ds
