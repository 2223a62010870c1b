#pragma once
// The Peripheral Inspector's schematic in its "Peripheral Initialization" mode: the view
// (Registers, Schematic or Both), the tabs that offer them, the picture of the selected
// peripheral and the register boxes of its map over the shown rows. The window lays the parts
// out and paints them; this decides what they hold.

#include "cpuviews/prph_schematic.h"
#include "cpuviews/register_box.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
class TInspList;

// Whose schematic is looked up: the CPU bean's type name, its family, and the selected
// peripheral's default (database) name. An empty CPU or peripheral has none.
struct TSchematicTarget {
    std::string cpu;
    std::string family;
    std::string peripheral;
};
// The target of a peripheral selected by its (possibly user) name; cpu null: none.
[[nodiscard]] TSchematicTarget SchematicTargetOf(const TCpu* cpu, std::string_view selected);

// Views of the schematic; NotApplied until the first tab is applied.
enum class TSchematicView : unsigned char {
    Registers = 0,
    Schematic = 1,
    Both = 2,
    NotApplied = 255
};

class TPrphSchematicPresenter final {
public:
    // Over the data files of the program (user root first, then the installation).
    TPrphSchematicPresenter();

    // The data files and the native path of a found relative name; tests give their own.
    TSchematicFiles files;
    std::function<std::string(std::string_view relative)> fullPath;

    // Reloads the tabs, the picture and the boxes of the target's schematic over the list.
    void Load(const TSchematicTarget& target, TInspList* list);
    // Forgets the boxes (their rows are about to go).
    void ClearBoxes() { m_boxes.clear(); }
    // Applies a view; false when it is the current one.
    bool SetView(TSchematicView view);

    [[nodiscard]] TSchematicView View() const { return m_view; }
    // "Registers", and "Schematic" and "Both" when the peripheral has a picture.
    [[nodiscard]] const std::vector<std::string>& Tabs() const { return m_tabs; }
    // The native path of the picture to show; empty for none (also in the Registers view).
    [[nodiscard]] const std::string& PicturePath() const { return m_picture; }
    [[nodiscard]] std::vector<TRegisterBoxModel>& Boxes() { return m_boxes; }
    [[nodiscard]] bool SchematicShown() const {
        return m_view == TSchematicView::Schematic || m_view == TSchematicView::Both;
    }

private:
    [[nodiscard]] std::optional<TSchematicFile> Find(std::string_view extension) const;

    TSchematicTarget m_target;
    TInspList* m_list = nullptr;
    TSchematicView m_view = TSchematicView::NotApplied;
    std::vector<std::string> m_tabs{"Registers"};
    std::string m_picture;
    std::vector<TRegisterBoxModel> m_boxes;
};

} // namespace ds
