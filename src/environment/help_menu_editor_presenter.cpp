/*
 * Holds the edited copy of the Help menu and carries out the editor's commands on it. An entry is
 * addressed by a path of indexes, one per level, and both the selection and the list of expanded
 * entries are such paths. A command looks its entry up by path, changes the tree, sets the new
 * selection and has the view redrawn; changing a field leaves the tree's structure alone and skips
 * that redraw. Paths hold only until the tree changes, so the order of lookup, change and
 * selection matters in each command.
 */
#include "environment/help_menu_editor_presenter.h"

#include <algorithm>
#include <utility>

namespace ds {

IHelpMenuEditorView::~IHelpMenuEditorView() = default;

static constexpr std::string_view NewItemName = "Menu item";
static constexpr std::string_view NewItemCommand = "(filename)";
// This text and the next are only shown in the command field; they are not put into an item.
static constexpr std::string_view MessageCommand = "not supported now";
static constexpr std::string_view SubMenuCommand = "sub menu";

// The type is left at its default, File.
static TMenuItmDsc NewFileItem() {
    TMenuItmDsc item;
    item.name = NewItemName;
    item.command = NewItemCommand;
    return item;
}

THelpMenuEditorPresenter::THelpMenuEditorPresenter(THelpMenu menu, IHelpMenuEditorView& view)
    : m_menu(std::move(menu)), m_view(view) {}

// Every path below the first entry, itself included.
static void CollectExpanded(const TMenuItmDsc& item, TMenuPath path, std::vector<TMenuPath>& out) {
    out.push_back(path);
    for (std::size_t i = 0; i < item.submenu.size(); ++i) {
        TMenuPath child = path;
        child.push_back(static_cast<int>(i));
        CollectExpanded(item.submenu[i], child, out);
    }
}

// Only the first top-level entry starts expanded, with everything below it.
void THelpMenuEditorPresenter::Open() {
    m_selected.clear();
    m_expanded.clear();
    if (!m_menu.empty()) {
        CollectExpanded(m_menu.front(), {0}, m_expanded);
    }
    ShowAll();
}

// The path {2, 0} names the first child of the third top-level entry. An empty path or an index
// out of range gives nullptr. The pointer goes stale once the list that holds the entry changes.
TMenuItmDsc* THelpMenuEditorPresenter::Find(const TMenuPath& path) {
    THelpMenu* list = &m_menu;
    TMenuItmDsc* item = nullptr;
    for (const int index : path) {
        if (list == nullptr || index < 0 || index >= static_cast<int>(list->size())) {
            return nullptr;
        }
        item = &(*list)[static_cast<std::size_t>(index)];
        list = &item->submenu;
    }
    return item;
}

// The last index is not checked here, so callers also ask Find whether the entry itself exists.
THelpMenu* THelpMenuEditorPresenter::ParentList(const TMenuPath& path) {
    if (path.size() <= 1) {
        return &m_menu;
    }
    TMenuItmDsc* parent = Find(TMenuPath(path.begin(), path.end() - 1));
    return parent != nullptr ? &parent->submenu : nullptr;
}

void THelpMenuEditorPresenter::ShowAll() {
    m_view.ShowTree(m_menu, m_selected, m_expanded);
    ShowSelectedFields();
}

void THelpMenuEditorPresenter::ShowSelectedFields() {
    THelpMenuFields fields;
    // With nothing selected the view gets the fields in their default state.
    if (const TMenuItmDsc* item = Find(m_selected); item != nullptr && !m_selected.empty()) {
        const bool separator = item->type == TMenuItemType::Separator;
        fields.name = separator ? "-" : item->name;
        fields.nameEnabled = !separator;
        switch (item->type) {
        case TMenuItemType::Message:
            fields.command = MessageCommand;
            break;
        case TMenuItemType::SubMenu:
            fields.command = SubMenuCommand;
            break;
        case TMenuItemType::File:
        case TMenuItemType::Separator:
            fields.command = item->command;
            fields.commandEnabled = true;
            break;
        }
        fields.hotKey = item->hotKey;
        fields.hotKeyEnabled = true;
        fields.addChildEnabled = item->type == TMenuItemType::SubMenu;
        fields.deleteEnabled = true;
    }
    m_view.ShowFields(fields);
}

void THelpMenuEditorPresenter::Select(const TMenuPath& path) {
    // A path that names no entry clears the selection instead of being kept.
    m_selected = Find(path) != nullptr ? path : TMenuPath{};
    ShowSelectedFields();
}

// The new entry becomes the next sibling of the selected one: with {1, 0} selected it lands at {1,
// 1}. Without a valid selection it goes to the end of the top level.
void THelpMenuEditorPresenter::InsertAfterSelection(TMenuItmDsc item) {
    THelpMenu* list = m_selected.empty() ? nullptr : ParentList(m_selected);
    if (list == nullptr || Find(m_selected) == nullptr) {
        m_menu.push_back(std::move(item));
        m_selected = {static_cast<int>(m_menu.size()) - 1};
    } else {
        const int at = m_selected.back() + 1;
        list->insert(list->begin() + at, std::move(item));
        m_selected.back() = at;
    }
    ShowAll();
}

void THelpMenuEditorPresenter::InsertItem() {
    InsertAfterSelection(NewFileItem());
}

void THelpMenuEditorPresenter::InsertSeparator() {
    TMenuItmDsc item;
    item.name = "-";
    item.type = TMenuItemType::Separator;
    InsertAfterSelection(std::move(item));
}

void THelpMenuEditorPresenter::InsertSubmenu() {
    TMenuItmDsc item;
    item.name = "SubMenu";
    item.type = TMenuItemType::SubMenu;
    InsertAfterSelection(std::move(item));
}

void THelpMenuEditorPresenter::AddChild() {
    TMenuItmDsc* parent = Find(m_selected);
    if (parent == nullptr || m_selected.empty() || parent->type != TMenuItemType::SubMenu) {
        return;
    }
    // The length of a path equals the depth of the chain its entry is in, and a child lies one
    // deeper. A parent at 15 may get a child at 16, the deepest that ReadChain accepts; a parent
    // at 16 may not.
    if (static_cast<int>(m_selected.size()) >= HelpMenuMaxDepth) {
        return; // the file would not read back
    }
    parent->submenu.insert(parent->submenu.begin(), NewFileItem());
    // Must come before the selection is extended, because the parent's path is the one to expand.
    if (std::find(m_expanded.begin(), m_expanded.end(), m_selected) == m_expanded.end()) {
        m_expanded.push_back(m_selected);
    }
    m_selected.push_back(0);
    ShowAll();
}

void THelpMenuEditorPresenter::Delete() {
    THelpMenu* list = m_selected.empty() ? nullptr : ParentList(m_selected);
    if (list == nullptr || Find(m_selected) == nullptr) {
        return;
    }
    list->erase(list->begin() + m_selected.back());
    // The old path could now name the next sibling, so the selection is dropped. The erased entry
    // took its whole submenu with it.
    m_selected.clear();
    ShowAll();
}

void THelpMenuEditorPresenter::SetName(std::string_view name) {
    TMenuItmDsc* item = Find(m_selected);
    if (item == nullptr || m_selected.empty() || item->type == TMenuItemType::Separator) {
        return;
    }
    item->name = name;
    // Only the caption changes, so the view renames one item and the tree is not rebuilt.
    m_view.RenameItem(m_selected, name);
}

void THelpMenuEditorPresenter::SetCommand(std::string_view command) {
    TMenuItmDsc* item = Find(m_selected);
    if (item == nullptr || m_selected.empty() || item->type == TMenuItemType::Message ||
        item->type == TMenuItemType::SubMenu) {
        return;
    }
    item->command = command;
}

void THelpMenuEditorPresenter::SetHotKey(std::uint16_t hotKey) {
    if (TMenuItmDsc* item = Find(m_selected); item != nullptr && !m_selected.empty()) {
        item->hotKey = hotKey;
    }
}

// An entry counts as within itself: {1} and {1, 2} both lie within {1}. The length is tested first
// so that the comparison cannot run past the end of the shorter path.
static bool IsWithin(const TMenuPath& path, const TMenuPath& ancestor) {
    return path.size() >= ancestor.size() &&
           std::equal(ancestor.begin(), ancestor.end(), path.begin());
}

// Counts levels including the entry's own: 1 for an entry without children, 2 for a submenu
// holding only such entries.
static int MaxDepth(const TMenuItmDsc& item) {
    int depth = 0;
    for (const TMenuItmDsc& child : item.submenu) {
        depth = std::max(depth, MaxDepth(child));
    }
    return depth + 1;
}

// Moves the dragged entry next to the target, at the target's level; an empty target means the end
// of the top level.
void THelpMenuEditorPresenter::Drop(const TMenuPath& dragged, const TMenuPath& target) {
    if (dragged.empty() || Find(dragged) == nullptr) {
        return;
    }
    // A target inside the dragged entry would leave the tree together with it, and there would be
    // no place to insert.
    if (!target.empty() && (Find(target) == nullptr || IsWithin(target, dragged))) {
        return;
    }
    // Paths compare index by index, and a parent comes before its children, which is the order of
    // the tree from top to bottom. It has to be worked out on the paths as they are before the
    // removal.
    const bool after = !target.empty() && target > dragged; // lies below in the tree
    const int depth = static_cast<int>(target.empty() ? 1 : target.size());
    // A target at level 15 takes an entry two levels high, since 14 + 2 is 16; one three levels
    // high is refused. This is checked before anything is moved, so a refusal leaves the tree as
    // it was.
    if (depth - 1 + MaxDepth(*Find(dragged)) > HelpMenuMaxDepth) {
        return;
    }
    THelpMenu* source = ParentList(dragged);
    TMenuItmDsc moved = std::move((*source)[static_cast<std::size_t>(dragged.back())]);
    source->erase(source->begin() + dragged.back());
    TMenuPath place = target;
    // Taking the entry out shifts its later siblings, and what lies below them, up by one.
    const std::size_t level = dragged.size() - 1;
    // Only a target that shares the dragged entry's parent list and lies after it there is
    // affected: dragging {1} to {3, 0} gives {2, 0}, while dragging {1} to {0, 2} changes nothing.
    if (place.size() > level &&
        std::equal(dragged.begin(), dragged.begin() + static_cast<long>(level), place.begin()) &&
        place[level] > dragged.back()) {
        --place[level];
    }
    if (place.empty()) {
        m_menu.push_back(std::move(moved));
        m_selected = {static_cast<int>(m_menu.size()) - 1};
    } else {
        THelpMenu* list = ParentList(place);
        // Dragged down, the entry lands after the target, dragged up, before it. Dragging {0} to
        // {2} first corrects the target to {1} and then inserts at 2, just behind it.
        const int at = place.back() + (after ? 1 : 0);
        list->insert(list->begin() + at, std::move(moved));
        place.back() = at;
        m_selected = place;
    }
    m_expanded.push_back(m_selected);
    ShowAll();
}

} // namespace ds
