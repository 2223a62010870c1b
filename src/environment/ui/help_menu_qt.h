#pragma once
// The user's Help menu entries in Qt: the one table between the stored 16-bit shortcut value
// (key code and modifier bits) and QKeySequence, the Help menu as a target the entries are
// inserted into, and the "Help Menu Editor" dialog.

#include "environment/help_menu.h"
#include "environment/help_menu_editor_presenter.h"

#include <QDialog>
#include <QKeySequence>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeySequenceEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace ds {

// An empty sequence for 0 or a key code without a Qt key; 0 for a sequence outside the table.
[[nodiscard]] QKeySequence HotKeyToSequence(std::uint16_t hotKey);
[[nodiscard]] std::uint16_t SequenceToHotKey(const QKeySequence& sequence);

// The Help menu (or one of its submenus) as the entries' target. A position beyond the menu's
// items appends. A "File" item opens its command through the handler.
class TQtHelpMenu final : public IHelpMenuTarget {
public:
    using TOpenDocument = std::function<void(const std::string& command)>;
    TQtHelpMenu(QMenu* menu, TOpenDocument open);
    ~TQtHelpMenu() override;
    TQtHelpMenu(const TQtHelpMenu&) = delete;
    TQtHelpMenu& operator=(const TQtHelpMenu&) = delete;

    [[nodiscard]] int Count() const override;
    IHelpMenuTarget* Insert(int position, const TMenuItmDsc& item,
                            std::string_view caption) override;
    void Remove(int position) override;

private:
    QMenu* m_menu;
    TOpenDocument m_open;
    std::vector<std::unique_ptr<TQtHelpMenu>> m_submenus;
};

// The tree of the editor: a drop is handed to the presenter, which moves the entry itself.
class THelpMenuTree final : public QTreeWidget {
    Q_OBJECT

public:
    explicit THelpMenuTree(QWidget* parent = nullptr);
    ~THelpMenuTree() override;
    // dragged and target (empty: below all entries).
    std::function<void(const TMenuPath& dragged, const TMenuPath& target)> onDrop;

    [[nodiscard]] static TMenuPath PathOf(const QTreeWidgetItem* item);
    [[nodiscard]] QTreeWidgetItem* ItemAt(const TMenuPath& path) const;

protected:
    void dropEvent(QDropEvent* event) override;
};

class TMenuEditor final : public QDialog, private IHelpMenuEditorView {
    Q_OBJECT

public:
    TMenuEditor(THelpMenu menu, QWidget* parent = nullptr);
    ~TMenuEditor() override;
    TMenuEditor(const TMenuEditor&) = delete;
    TMenuEditor& operator=(const TMenuEditor&) = delete;

    [[nodiscard]] THelpMenuEditorPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] THelpMenuTree* Tree() const { return m_tree; }
    [[nodiscard]] QLineEdit* NameEdit() const { return m_name; }
    [[nodiscard]] QLineEdit* CommandEdit() const { return m_command; }
    [[nodiscard]] QKeySequenceEdit* HotKeyEdit() const { return m_hotKey; }
    [[nodiscard]] QPushButton* Button(const QString& text) const;

private:
    void ShowTree(const THelpMenu& menu, const TMenuPath& selected,
                  const std::vector<TMenuPath>& expanded) override;
    void RenameItem(const TMenuPath& path, std::string_view name) override;
    void ShowFields(const THelpMenuFields& fields) override;

    THelpMenuEditorPresenter m_presenter;
    THelpMenuTree* m_tree;
    QLineEdit* m_name;
    QLineEdit* m_command;
    QKeySequenceEdit* m_hotKey;
    QPushButton* m_browse;
    QPushButton* m_addChild;
    QPushButton* m_delete;
    bool m_filling = false;
};

// The Help menu command "Help Menu Setup": on OK the old entries leave the Help menu, the new
// ones go in from index 7 and are saved; current becomes them. False on Cancel.
bool EditHelpMenu(THelpMenu& current, QMenu* helpMenu, const TQtHelpMenu::TOpenDocument& open,
                  QWidget* parent);

} // namespace ds
