#pragma once
// The user's own entries of the Help menu: the file "Config\KS\KS_Help.mnu" (documents to open,
// separators, submenus), read at start-up, inserted into the Help menu from its eighth entry on,
// and replaced as a whole by the Help Menu Editor.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Stored as the text of its name in "MenuItemType".
enum class TMenuItemType : std::uint8_t { Message = 0, File = 1, SubMenu = 2, Separator = 3 };

// One entry of the menu; a submenu owns its entries.
struct TMenuItmDsc {
    std::string name; // the caption, with the "&" marks the user typed
    TMenuItemType type = TMenuItemType::File;
    std::string command;       // "File": the document to open
    std::int32_t message = -1; // "Message": kept, never acted on
    // The shortcut: a key code in the low byte with the modifier bits of the menu shortcut
    // value (Shift 0x2000, Ctrl 0x4000, Alt 0x8000); 0 for none.
    std::uint16_t hotKey = 0;
    std::vector<TMenuItmDsc> submenu;
};

using THelpMenu = std::vector<TMenuItmDsc>;

inline constexpr std::string_view HelpMenuFileName = "Config\\KS\\KS_Help.mnu";
// The Help menu's own entries come first; the user's start at this index.
inline constexpr int HelpMenuFirstUserIndex = 7;
// Submenus nest at most this deep; a deeper file is refused as a whole.
inline constexpr int HelpMenuMaxDepth = 16;

[[nodiscard]] std::string_view MenuItemTypeText(TMenuItemType type);

// The file's lines for the entries.
[[nodiscard]] TLines WriteHelpMenu(const THelpMenu& menu);
// The entries of the lines; none without a "Menu" section. An unknown or missing type is
// "File". Throws for a hot key outside 0-65535, a message outside 32 bits, a submenu without
// its "SubMenuEnd" and submenus nested deeper than HelpMenuMaxDepth.
[[nodiscard]] THelpMenu ReadHelpMenu(const TLines& lines);

// The entries of the file in the data roots; none for a missing file or one that cannot be read
// whole (the user is not told: the Help menu simply has no entries of the user's).
[[nodiscard]] THelpMenu LoadHelpMenu();
// Writes the file into the user data root, asking the user to repeat a failing save.
bool SaveHelpMenu(const THelpMenu& menu);

// A menu the entries go into: the Help menu and its submenus.
class IHelpMenuTarget {
public:
    virtual ~IHelpMenuTarget();
    [[nodiscard]] virtual int Count() const = 0;
    // A new item at the position: caption ("-" for a separator), shortcut, and the command as
    // its hint; a "File" item opens the command, a "Message" item does nothing. For a submenu the
    // result is the submenu to fill (owned by this menu), else nullptr.
    virtual IHelpMenuTarget* Insert(int position, const TMenuItmDsc& item,
                                    std::string_view caption) = 0;
    virtual void Remove(int position) = 0;
};

// Inserts the entries from the position on, each submenu filled from its position 0.
void InsertHelpMenuItems(const THelpMenu& menu, IHelpMenuTarget& target, int position);
// Deletes the item at the position once per entry, while one is there.
void RemoveHelpMenuItems(const THelpMenu& menu, IHelpMenuTarget& target, int position);

} // namespace ds
