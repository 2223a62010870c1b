#pragma once
// The modal peripheral names editor: the peripheral type, the CPU's devices of that type, the
// selected one's name (with its database name beside and a button that copies it), its hint,
// and a button that restores every database name. Its presenter holds the logic.

#include "cpuviews/ed_res_presenter.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QFocusEvent;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ds {

class TEdResDlg final : public QDialog, public IEdResView {
    Q_OBJECT
public:
    TEdResDlg(QWidget* parent, TCpu* cpu, std::string_view cpuBeanName, const TKS_Sts& sts);
    ~TEdResDlg() override;

    [[nodiscard]] TEdResPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] QListWidget& Resources() const { return *m_resources; }
    [[nodiscard]] QLineEdit& NewName() const { return *m_newName; }
    [[nodiscard]] QLineEdit& NewHint() const { return *m_newHint; }
    [[nodiscard]] QButtonGroup& ResType() const { return *m_types; }

    void SetCaption(std::string_view caption) override;
    void ShowEntries(const std::vector<std::string>& entries, int selected) override;
    void ShowFields(std::string_view newName, bool nameEnabled, std::string_view defaultName,
                    std::string_view hint) override;
    void SetListHint(std::string_view hint) override;
    void FocusNewName() override;
    void ShowEntryText(int index, std::string_view text) override;
    // The list's hint follows the entry under the mouse (y in the list's viewport).
    void ListMouseMove(int y);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The focus leaves the name edit for another control of the dialog other than OK and
    // Cancel, as a user moving on from the name.
    [[nodiscard]] bool LeavesNameForControl(const QFocusEvent& event) const;

    QButtonGroup* m_types = nullptr;
    QListWidget* m_resources = nullptr;
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_defaultName = nullptr;
    QLineEdit* m_newHint = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    bool m_filling = false;
    std::unique_ptr<TEdResPresenter> m_presenter;
};

} // namespace ds
