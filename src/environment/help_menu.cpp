/*
 * Converts the user's Help menu entries between sectioned text and a tree of items, and puts that
 * tree into a live menu or takes it out again. Loading goes from the data file through a recursive
 * reader, saving through a recursive writer that mirrors it. Reading is all or nothing: a bad
 * value or an unclosed submenu throws, and LoadHelpMenu turns that into an empty menu. Insertion
 * and removal must be given the same start position and the same top-level entries.
 */
#include "environment/help_menu.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/path_resolver.h"

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace ds {

IHelpMenuTarget::~IHelpMenuTarget() = default;

// The order must match TMenuItemType, because an enum value is used as index here and an index is
// cast back to the enum in TypeOfText.
static constexpr std::array<std::string_view, 4> TypeTexts = {"Message", "File", "SubMenu",
                                                              "Separator"};

std::string_view MenuItemTypeText(TMenuItemType type) {
    return TypeTexts[static_cast<std::size_t>(type)];
}

static TMenuItemType TypeOfText(std::string_view text) {
    for (std::size_t i = 0; i < TypeTexts.size(); ++i) {
        if (TypeTexts[i] == text) {
            return static_cast<TMenuItemType>(i);
        }
    }
    return TMenuItemType::File;
}

static void WriteChain(TLines& lines, const THelpMenu& menu) {
    for (const TMenuItmDsc& item : menu) {
        WriteSection(lines, "MenuItem", true);
        WriteStrField(lines, "MenuItemName", item.name);
        WriteStrField(lines, "MenuItemType", MenuItemTypeText(item.type));
        // The command and the message number are stored only for their own type; on any other type
        // they are dropped in saving.
        if (item.type == TMenuItemType::File) {
            WriteStrField(lines, "MenuCommand", item.command);
        }
        if (item.type == TMenuItemType::Message) {
            WriteInt64Field(lines, "MenuMessage", item.message);
        }
        WriteInt64Field(lines, "MenuHotKey", item.hotKey);
        if (item.type == TMenuItemType::SubMenu && !item.submenu.empty()) {
            WriteSection(lines, "SubMenu", true);
            WriteChain(lines, item.submenu);
            WriteSection(lines, "SubMenuEnd", false);
        }
    }
}

TLines WriteHelpMenu(const THelpMenu& menu) {
    TLines lines;
    WriteSection(lines, "Menu", true);
    WriteChain(lines, menu);
    WriteSection(lines, "MenuEnd", true);
    return lines;
}

static THelpMenu ReadChain(const TLines& lines, int& cursor, int depth) {
    // The top chain has depth 1, so a chain at depth 16 is still read and one at 17 is refused,
    // which also bounds the recursion.
    if (depth > HelpMenuMaxDepth) {
        throw std::runtime_error("Help menu nested deeper than " +
                                 std::to_string(HelpMenuMaxDepth) + " submenus");
    }
    THelpMenu chain;
    while (FindSection(lines, cursor, "MenuItem")) {
        // The reference stays valid for the whole pass: the chain grows only at the start of the
        // next one, and a submenu is read into a vector of its own.
        TMenuItmDsc& item = chain.emplace_back();
        // Each field is looked for in the whole entry, whatever order the file gives them.
        const int start = cursor;
        int at = start;
        item.name = ReadStrField(lines, at, "MenuItemName", "");
        at = start;
        item.type = TypeOfText(ReadStrField(lines, at, "MenuItemType", ""));
        at = start;
        item.command = ReadStrField(lines, at, "MenuCommand", "");
        at = start;
        const std::int64_t message = ReadInt64Field(lines, at, "MenuMessage", -1);
        at = start;
        const std::int64_t hotKey = ReadInt64Field(lines, at, "MenuHotKey", 0);
        // Must come before the casts, which would cut the values short: a hot key of 65536 would
        // turn into 0, meaning no shortcut.
        if (message < INT32_MIN || message > INT32_MAX || hotKey < 0 || hotKey > UINT16_MAX) {
            throw std::runtime_error("Range check error");
        }
        item.message = static_cast<std::int32_t>(message);
        item.hotKey = static_cast<std::uint16_t>(hotKey);
        // The fields were read through a copy, so the cursor still stands at the start of this
        // entry.
        if (item.type == TMenuItemType::SubMenu && FindSection(lines, cursor, "SubMenu")) {
            item.submenu = ReadChain(lines, cursor, depth + 1);
            // Moves the cursor past the submenu, so the loop goes on with the entry that follows
            // it in the parent chain.
            if (!FindSection(lines, cursor, "SubMenuEnd")) {
                throw std::runtime_error("Section SubMenuEnd not found");
            }
        }
    }
    return chain;
}

THelpMenu ReadHelpMenu(const TLines& lines) {
    int cursor = 0;
    if (!FindSection(lines, cursor, "Menu")) {
        return {};
    }
    return ReadChain(lines, cursor, 1);
}

THelpMenu LoadHelpMenu() {
    try {
        const auto lines = DataFiles().LoadDataFile(HelpMenuFileName);
        return lines ? ReadHelpMenu(*lines) : THelpMenu{};
    } catch (const std::exception&) {
        // A menu file read only in part would show entries the user never wrote in that order.
        return {};
    }
}

bool SaveHelpMenu(const THelpMenu& menu) {
    return SaveStringsAsking(WriteHelpMenu(menu),
                             ResolveUnderRoot(UserDataRoot(), HelpMenuFileName));
}

void InsertHelpMenuItems(const THelpMenu& menu, IHelpMenuTarget& target, int position) {
    for (const TMenuItmDsc& item : menu) {
        const std::string_view caption =
            item.type == TMenuItemType::Separator ? std::string_view("-") : item.name;
        // The position advances for each entry, whatever Insert returns, so the items keep the
        // order of the list.
        IHelpMenuTarget* sub = target.Insert(position++, item, caption);
        if (sub != nullptr && item.type == TMenuItemType::SubMenu) {
            InsertHelpMenuItems(item.submenu, *sub, 0);
        }
    }
}

void RemoveHelpMenuItems(const THelpMenu& menu, IHelpMenuTarget& target, int position) {
    // The position stays the same because the later items move up after each removal: three
    // entries at 7 take three removals at 7. Submenu entries are not counted, only those of the
    // top level.
    for (std::size_t i = 0; i < menu.size() && position < target.Count(); ++i) {
        target.Remove(position);
    }
}

} // namespace ds
