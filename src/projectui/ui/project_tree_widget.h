#pragma once
// The project panel's tree: a QTreeView over TProjectTree's items, with the state icon drawn
// before each row by a delegate. The widget decides nothing: mouse presses, keys, renames in
// place, expansion, the selection and drags inside the tree go to the presenter, and the
// presenter's view calls come back here.

#include "projectui/project_tree.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <vector>

class QMimeData;

namespace ds {

// The pictures of the program's image list by index; a null icon where it has none.
using TTreeImages = std::function<QIcon(int index)>;

// The presenter's rows as Qt's item model; each index points at its TTreeItem.
class TProjectTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    // The drawn state icon of a row (TTreeIcon::None when it has none).
    static constexpr int StateIconRole = Qt::UserRole + 1;

    explicit TProjectTreeModel(TProjectTree& tree, QObject* parent = nullptr);

    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // An accepted edit is the presenter's rename; a refused one leaves the old text.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    [[nodiscard]] static TTreeItem* ItemOf(const QModelIndex& index);
    [[nodiscard]] QModelIndex IndexOf(const TTreeItem* item) const;
    // The presenter rebuilt its rows.
    void Reset();
    // Kind and state icons come from the images from now on (none: Qt's standard icons).
    void SetImages(TTreeImages images) { m_images = std::move(images); }
    [[nodiscard]] bool HasImages() const { return static_cast<bool>(m_images); }
    // The picture of an image index: the image list's, else a standard icon for its meaning.
    [[nodiscard]] QIcon Image(int index) const;

private:
    TProjectTree& m_tree;
    TTreeImages m_images;
};

// Draws the state icon left of the row's own icon and text: the picture of the image list, or
// without one a check box of four looks for the selection states.
class TStateIconDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int StateWidth = 18;
    TStateIconDelegate(const TProjectTreeModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    const TProjectTreeModel& m_model;
};

class TProjectTreeWidget final : public QTreeView, private IProjectTreeView {
    Q_OBJECT

public:
    explicit TProjectTreeWidget(TProjectTree& tree, QWidget* parent = nullptr);
    ~TProjectTreeWidget() override;
    TProjectTreeWidget(const TProjectTreeWidget&) = delete;
    TProjectTreeWidget& operator=(const TProjectTreeWidget&) = delete;

    [[nodiscard]] TProjectTreeModel& Model() { return m_model; }
    [[nodiscard]] TProjectTree& Tree() { return m_tree; }
    // The project check posted after an accepted rename is the panel's.
    std::function<void()> onProjectCheck;
    // A context menu asked for at the viewport point (the presenter chose the focused row).
    std::function<void(const QPoint& globalPos)> onContextMenu;
    // A key the tree does not handle itself: true when a menu's shortcut took it.
    std::function<bool(const QKeyEvent& key)> onShortcut;
    // Whether onShortcut would take the key: the tree then takes it before the main window's
    // shortcuts, which Qt would otherwise run first.
    std::function<bool(const QKeyEvent& key)> takesShortcut;
    // Where a viewport point lies on its row.
    [[nodiscard]] TItemPart PartAt(const QPoint& pos) const;
    // The pictures of the program's image list for kind and state icons.
    void SetImages(TTreeImages images);
    // The format of a drag of rows; its data stays empty, the rows dragged are the presenter's
    // selection. The source editor takes a method, event or system-library entry dragged so.
    static constexpr const char* DragFormat = "application/x-dadarev-project-rows";
    // The data of a drag of the selected rows; nullptr when the presenter refuses the drag.
    [[nodiscard]] QMimeData* MakeDragData();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // IProjectTreeView
    void ItemsReset() override;
    void ItemChanged(const TTreeItem& item) override;
    void RepaintAll() override;
    void FocusChanged(const TTreeItem* item) override;
    void StartRename(const TTreeItem& item, std::string_view text) override;
    void CancelRename() override;
    void ShowHint(std::string_view text) override;
    void PostRefresh(std::int64_t tick) override;
    void PostProjectCheck() override;
    void EditorCommand(int command) override;

    void SyncExpansion(const QModelIndex& parent);
    // Expansion, focus and row sizes follow the presenter after the current event.
    void SyncLater();
    void Sync();
    void Press(QMouseEvent* event, bool doubleClick);
    // The presenter's selection follows the view's, in the order the rows were selected.
    void PushSelection();
    // The row a drag of the tree's own rows may be dropped on at the point; nullptr otherwise.
    [[nodiscard]] TTreeItem* DropTargetAt(const QMimeData* rows, const QPoint& pos) const;

    TProjectTree& m_tree;
    TProjectTreeModel m_model;
    TStateIconDelegate m_delegate;
    // Set while the widget follows the presenter, so the echo is not sent back.
    bool m_following = false;
    bool m_syncPending = false;
    std::vector<TTreeItem*> m_selectionOrder;
};

} // namespace ds
