#pragma once
// The "Bean Template" dialog (TNewDevDlg) that names a bean template, and the "Choose new icon"
// dialog (TChooseIconDlg) that picks a loaded bean icon, over their presenters. The template
// dialog answers the model as its template dialog for the program's run.

#include "projectui/template_dialog_presenter.h"

#include "project/i_project_windows.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace ds {

class TBeanImages;
class TImageList;

class TNewDevDlg final : public QDialog, public ITemplateDialog, private ITemplateDialogView {
    Q_OBJECT

public:
    explicit TNewDevDlg(IBeanTemplateEditor& editor, QWidget* parent = nullptr);
    ~TNewDevDlg() override;
    TNewDevDlg(const TNewDevDlg&) = delete;
    TNewDevDlg& operator=(const TNewDevDlg&) = delete;

    [[nodiscard]] bool RunBeanTemplateDialog(TBeanTemplateRequest& request) override;
    // Fills the dialog without running it (the screenshots and the tests).
    void Prepare(const TBeanTemplateRequest& request) { m_presenter.Open(request); }
    [[nodiscard]] TTemplateDialogPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QLineEdit* NameEdit() const { return m_name; }
    [[nodiscard]] QLineEdit* AuthorEdit() const { return m_author; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QLabel* InfoLabel() const { return m_info; }
    [[nodiscard]] QPushButton* CustomizeButton() const { return m_customize; }

    void accept() override;

private:
    void ShowState() override;
    void ReadEdits();

    TTemplateDialogPresenter m_presenter;
    QLineEdit* m_name = nullptr;
    QToolButton* m_icon = nullptr;
    QLineEdit* m_author = nullptr;
    QPushButton* m_customize = nullptr;
    QLineEdit* m_descr = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_prphLabel = nullptr;
    QComboBox* m_prphMode = nullptr;
    QListWidget* m_existing = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_showing = false;
};

class TChooseIconDlg final : public QDialog {
    Q_OBJECT

public:
    // Over the main window's bean images.
    TChooseIconDlg(std::string_view beanName, int current, QWidget* parent = nullptr);
    // Over an image list and its icon names (nameOf: empty for an unnamed image).
    TChooseIconDlg(std::string_view beanName, int current, const TImageList* images,
                   const std::function<std::string(int)>& nameOf, QWidget* parent = nullptr);
    [[nodiscard]] TChooseIconPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QListWidget* List() const { return m_list; }
    void accept() override;

private:
    TChooseIconPresenter m_presenter;
    QListWidget* m_list = nullptr;
};

// ChooseBeanIcon: the chosen image index, or current when the user cancelled.
[[nodiscard]] int ChooseBeanIcon(std::string_view beanName, int current, QWidget* parent);

// The bean inspector's icon dialog: ChooseBeanIcon over the main window's loaded bean icons,
// which stay the caller's.
[[nodiscard]] std::unique_ptr<IBeanIconDialog> MakeBeanIconDialog(TBeanImages& images);

} // namespace ds
