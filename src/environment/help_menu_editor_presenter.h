#pragma once
// The Help Menu Editor: the user's Help menu entries as a tree the user adds to, renames,
// rearranges by drag and drop and deletes from; OK hands the new entries back. An entry is named
// by its path, the indices from the top level down.

#include "environment/help_menu.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

using TMenuPath = std::vector<int>;

// The fields of the selected entry and the commands that depend on it.
struct THelpMenuFields {
    std::string name;
    bool nameEnabled = false;
    std::string command;
    bool commandEnabled = false; // Browse follows it
    std::uint16_t hotKey = 0;
    bool hotKeyEnabled = false;
    bool addChildEnabled = false;
    bool deleteEnabled = false;
};

class IHelpMenuEditorView {
public:
    virtual ~IHelpMenuEditorView();
    // The whole tree, the selected entry (empty: none) and the entries shown expanded.
    virtual void ShowTree(const THelpMenu& menu, const TMenuPath& selected,
                          const std::vector<TMenuPath>& expanded) = 0;
    virtual void RenameItem(const TMenuPath& path, std::string_view name) = 0;
    virtual void ShowFields(const THelpMenuFields& fields) = 0;
};

inline constexpr std::string_view HelpMenuHelpTopic = "HelpMenu";

class THelpMenuEditorPresenter final {
public:
    THelpMenuEditorPresenter(THelpMenu menu, IHelpMenuEditorView& view);

    // Shows the tree with its first entry expanded with all below it, nothing selected.
    void Open();
    [[nodiscard]] const THelpMenu& Menu() const { return m_menu; }
    [[nodiscard]] const TMenuPath& Selected() const { return m_selected; }

    // An unknown path selects nothing.
    void Select(const TMenuPath& path);
    void InsertItem();
    void InsertSeparator();
    void InsertSubmenu();
    void AddChild();
    void Delete();
    void SetName(std::string_view name);
    void SetCommand(std::string_view command);
    void SetHotKey(std::uint16_t hotKey);
    // Moves the dragged entry as a drop onto target does; an empty target drops below all.
    void Drop(const TMenuPath& dragged, const TMenuPath& target);

private:
    [[nodiscard]] TMenuItmDsc* Find(const TMenuPath& path);
    [[nodiscard]] THelpMenu* ParentList(const TMenuPath& path);
    void InsertAfterSelection(TMenuItmDsc item);
    void ShowAll();
    void ShowSelectedFields();

    THelpMenu m_menu;
    IHelpMenuEditorView& m_view;
    TMenuPath m_selected;
    std::vector<TMenuPath> m_expanded;
};

} // namespace ds
