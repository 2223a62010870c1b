/*
 * Finds HIS drivers in the data folders and turns the chosen driver's description into the
 * property and method lists of a bean. The platform comes from the project's target CPU bean and
 * narrows the drivers that can be chosen, while a second item picks the platform that best fits
 * the CPU. A new driver value ends in changed(), which rebuilds the property list from the
 * driver's ".CNF" file and then the method list from its ".M" file. The ".CNF" reader goes over
 * its lines twice, because groups and tabs can name settings that stand further down. Folder
 * listings travel between the functions as "NAME=folder" lines.
 */
#include "project/his_items.h"

#include "project/bean.h"
#include "project/cpu_items.h"
#include "project/evnt_item.h"
#include "project/i_cpu_bean.h"
#include "project/mthd_item.h"
#include "project/project.h"

#include "items/grup_items.h"
#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/item_level.h"
#include "items/numeric_items.h"
#include "items/type_spec.h"

#include "template/macro_processor.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The start of the type registry keys of the value lists made here; a running number follows, as
// in "#HIS@0" and "#HIS@1".
constexpr std::string_view HisEnumKeyPrefix = "#HIS@";
// Appended behind the last line of a description. It is neither blank nor a comment, so skipping
// comments stops on it at the latest.
constexpr std::string_view EndHeader = "[_end_]";
// The Errors window's kind flags of a driver description's errors: an error of a tool group.
constexpr TMessageFlags CnfMessageFlags = 0x401;

// Plain ASCII letters only, so the answer does not depend on the locale.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A line without "=" is a name as a whole. The result points into line and must not outlive it.
std::string_view EntryNameOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

// The entry of "NAME=VALUE" lines whose name equals name ignoring case.
const std::string* FindName(const std::vector<std::string>& lines, std::string_view name) {
    const auto it = std::find_if(lines.begin(), lines.end(), [name](const std::string& line) {
        return SameText(EntryNameOf(line), name);
    });
    // The pointer leads into lines, so it is good only as long as the vector lives and is not
    // changed.
    return it != lines.end() ? &*it : nullptr;
}

// The whole line is compared, not just the name, so between equal names the part behind "="
// decides. Lines that differ in nothing but case keep their order.
void SortIgnoringCase(std::vector<std::string>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
}

// The last name of a stored path, a trailing separator ignored.
std::string LastName(std::string_view path) {
    while (!path.empty() && IsPathSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return SplitFileName(path).name;
}

// The subfolders of a stored folder (with a trailing separator), as the data-file layer lists
// them; hidden folders are left out.
std::vector<std::string> SubfolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& full : DataFiles().FindFilesEx(folder + "*", FaDirectory)) {
        std::string name = LastName(full);
        // The dot test would also drop the entries "." and "..", which are no subfolders of their
        // own.
        if (!name.empty() && name[0] != '.') {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// "HIS\" resolved under a root; empty when the root holds none. ResolveDir then gives the
// nearest folder that exists, the root or, for a missing root, a folder above it.
std::string HisFolderUnder(const std::string& root) {
    if (root.empty()) {
        return {};
    }
    const std::string resolved = WithTrailingBackslash(ResolveDir(root, "HIS\\"));
    // The resolved folder has to be the wanted one itself. Both sides get a trailing separator
    // first, as otherwise the same folder could compare as different.
    if (DataNameKey(resolved) != DataNameKey(WithTrailingBackslash(root) + "HIS\\")) {
        return {};
    }
    return resolved;
}

// Empty when the item has no status, no project or no target CPU. The callers treat that as "no
// platform" and need no null checks of their own.
std::string ChosenPlatform(const TInspItem& item) {
    const TKS_Sts* const status = item.status();
    if (status == nullptr || status->Project == nullptr) {
        return {};
    }
    const ICpuBean* const cpu = status->Project->TargetCpu();
    return cpu != nullptr ? cpu->GetHisPlatform() : std::string();
}

// The driver folder of "PLATFORM\DRIVER"; nullopt when the platform has no such driver.
std::optional<std::string> DriverFolder(std::string_view driver) {
    const TSplitFileName parts = SplitFileName(driver);
    if (parts.directory.empty()) {
        return std::nullopt;
    }
    // The directory part keeps its separator, which has to go before it can serve as a platform
    // mask: "PLAT\SERIAL" splits into "PLAT\" and "SERIAL", and the drivers of "PLAT" are listed.
    const std::vector<std::string> drivers =
        ListHisDrivers(WithoutTrailingSeparator(parts.directory));
    const std::string* const entry = FindName(drivers, parts.name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // Copied into a string of its own, because the entry belongs to the local list that ends here.
    return std::string(LineValue(*entry));
}

} // namespace

// --- folders -----------------------------------------------------------------------------------

std::string HisFolder() {
    // The user's folder replaces the installed one as a whole. Once it exists, drivers that stand
    // only in the installation are not found, as the two are not merged.
    if (std::string folder = HisFolderUnder(UserDataRoot()); !folder.empty()) {
        return folder;
    }
    return HisFolderUnder(InstallRoot());
}

// Gives lines such as "PLAT=<his>DRIVERS\plat\": the name in upper case, the folder as it is
// spelled on disk and with its trailing separator, which ListHisDrivers relies on when it appends
// a name. The mask is either "*" or one full name; other wildcards are not understood.
std::vector<std::string> ListHisPlatforms(std::string_view mask) {
    const std::string his = HisFolder();
    if (his.empty()) {
        return {};
    }
    const std::string drivers = his + "DRIVERS\\";
    std::vector<std::string> lines;
    for (const std::string& name : SubfolderNames(drivers)) {
        if (mask != "*" && !SameText(name, mask)) {
            continue;
        }
        lines.push_back(UpperCase(name) + "=" + drivers + name + "\\");
    }
    SortIgnoringCase(lines);
    return lines;
}

// Gives "NAME=folder" lines, here without a trailing separator. With the mask "*" the drivers of
// all platforms come in one list, and the name alone no longer tells the platform.
std::vector<std::string> ListHisDrivers(std::string_view platformMask) {
    std::vector<std::string> lines;
    for (const std::string& platform : ListHisPlatforms(platformMask)) {
        const std::string folder(LineValue(platform));
        for (const std::string& name : SubfolderNames(folder)) {
            const std::string driverFolder = folder + name;
            // A subfolder counts as a driver only when it holds a description of its own name, for
            // example "SERIAL\SERIAL.CNF". Other folders are passed over silently.
            if (DataFiles().DataFileExists(driverFolder + "\\" + name + ".CNF")) {
                lines.push_back(name + "=" + driverFolder);
            }
        }
    }
    SortIgnoringCase(lines);
    return lines;
}

// --- value lists -------------------------------------------------------------------------------

TEnumSpec* GetHisEnumSpec(std::string_view text, int expectedCount) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // One comma at the very end adds no empty entry: for "a,b," start becomes 4, the size of the
    // text, and the loop ends with "a" and "b". An empty entry at the front or in the middle is
    // kept, so "a,,b" gives three.
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            entries.emplace_back(text.substr(start));
            break;
        }
        entries.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (entries.empty()) {
        throw std::runtime_error("List is empty");
    }
    if (expectedCount >= 0 && static_cast<int>(entries.size()) != expectedCount) {
        throw std::runtime_error("Unexpected number of items in the list");
    }
    int number = 0;
    std::string key = std::string(HisEnumKeyPrefix) + "0";
    // Walks the keys "#HIS@0", "#HIS@1" and so on up to the first free one. A list with the same
    // entries, case included, is handed out again, so rebuilding the properties of a driver does
    // not register its lists anew each time. When nothing matches, key is left at the free number
    // used below.
    for (TTypeSpec* spec = FindTypeSpec(key); spec != nullptr; spec = FindTypeSpec(key)) {
        if (auto* const list = dynamic_cast<TEnumSpec*>(spec);
            list != nullptr && list->Items == entries) {
            return list;
        }
        key = std::string(HisEnumKeyPrefix) + std::to_string(++number);
    }
    std::unique_ptr<TEnumSpec> made;
    if (expectedCount == 2) {
        made = std::make_unique<TBoolSpec>();
    } else {
        made = std::make_unique<TEnumSpec>();
    }
    made->Items = std::move(entries);
    // Taken before the move, which leaves made empty. From then on the registry holds the list and
    // the caller gets a plain pointer that it must not delete.
    TEnumSpec* const result = made.get();
    (void)RegisterTypeSpec(key, std::move(made));
    return result;
}

// --- driver descriptions -----------------------------------------------------------------------

namespace {

// Reads one ".CNF" in two passes: the first makes the settings and groups, the second fills
// them and moves them into groups and tabs. Errors are thrown as their plain messages; the
// caller adds the line.
class TCnfReader {
public:
    // Keeps references to both arguments, so the lines and the list have to outlive the reader.
    TCnfReader(const TLines& lines, TInspList& list) : m_lines(lines), m_list(list) {}

    // The zero-based index of the line being read. After an exception it still stands where the
    // reader stopped, which is how the caller learns the place.
    [[nodiscard]] int Cursor() const { return m_cursor; }

    // Both passes start right behind the NAME line. The first one runs with m_secondPass false;
    // the loop's own step then sets it to true for the second, after which the method returns. An
    // error in either pass leaves the items made so far in the list.
    void Read(std::string_view folderName) {
        findName(folderName);
        const int start = m_cursor;
        for (m_secondPass = false;; m_secondPass = true) {
            m_cursor = start;
            while (step()) {
            }
            if (m_secondPass) {
                return;
            }
        }
    }

private:
    [[nodiscard]] bool isSkipped(std::string_view line) const {
        // Blanks and tabs before the "#" are allowed. A command gets no such freedom: it has to
        // begin in the first column, or step() rejects it as unknown.
        const std::size_t first = line.find_first_not_of(" \t");
        return first == std::string_view::npos || line[first] == '#';
    }

    void skipComments() {
        while (m_cursor < static_cast<int>(m_lines.size()) &&
               isSkipped(m_lines[static_cast<std::size_t>(m_cursor)])) {
            ++m_cursor;
        }
    }

    [[nodiscard]] const std::string& line() const {
        return m_lines[static_cast<std::size_t>(m_cursor)];
    }

    // Looks for the first NAME line and leaves the cursor behind it; whatever stands above it is
    // ignored. On a wrong name the cursor stays on that line, while a missing one puts it back to
    // 0.
    void findName(std::string_view folderName) {
        for (m_cursor = 0; m_cursor < static_cast<int>(m_lines.size()); ++m_cursor) {
            if (!isSkipped(line()) && line().starts_with("NAME=")) {
                if (!SameText(LineValue(line()), folderName)) {
                    throw std::runtime_error("NAME does not match with file name");
                }
                ++m_cursor;
                return;
            }
        }
        m_cursor = 0;
        throw std::runtime_error("NAME does not match with file name");
    }

    // One command at the cursor; false at the end of the pass.
    bool step() {
        skipComments();
        // The appended end header is always there, so the cursor never runs off the lines.
        const std::string& text = line();
        if (text == EndHeader) {
            return false;
        }
        if (text.starts_with("TABS=")) {
            if (m_secondPass) {
                // Done in the second pass alone, as the items to be moved are certain to exist
                // only when the first pass is over. Tabs need no creation step in the first pass
                // because no group can name them.
                readTabs(LineValue(text));
            }
            ++m_cursor;
            return true;
        }
        if (text.starts_with("GROUP.")) {
            readGroup(text);
            ++m_cursor;
            return true;
        }
        if (text.starts_with("VAR.")) {
            return readVar(text);
        }
        // Thrown with the cursor still on the offending line, so that the reported place is the
        // right one.
        throw std::runtime_error("Unknown command: " + text);
    }

    // The identifier at pos; pos moves behind it.
    static std::string identifierAt(std::string_view text, std::size_t& pos) {
        const std::size_t start = pos;
        while (pos < text.size() && IsIdentifierChar(text[pos])) {
            ++pos;
        }
        return std::string(text.substr(start, pos - start));
    }

    // The lowest number whose "tabN" symbol is not in use among the collected items; with "tab0"
    // and "tab1" taken it gives 2. It ends because the list is finite.
    [[nodiscard]] int freeTabNumber() const {
        std::vector<TInspItem*> items;
        m_list.CollectItems(items, true);
        for (int number = 0;; ++number) {
            const std::string symbol = "tab" + std::to_string(number);
            if (std::none_of(items.begin(), items.end(), [&symbol](const TInspItem* item) {
                    return item->symbol() == symbol;
                })) {
                return number;
            }
        }
    }

    void readTabs(std::string_view names) {
        auto tab = std::make_unique<TGrupItem>(&m_list);
        // A tab's symbol has no leading underscore, whereas settings and groups have one. A name
        // from the file is looked up with the underscore, so a setting called tab0 becomes "_tab0"
        // and cannot be mixed up with a tab.
        tab->setSymbol("tab" + std::to_string(freeTabNumber()));
        tab->setItemName("TAB");
        TGrupItem& group = *tab;
        // The reference to the group is taken before this, since the pointer is empty once the
        // list owns the tab. The tab is also in the list before it is filled, so an error in names
        // leaves it there.
        m_list.Add(std::move(tab));
        moveInto(group, names);
    }

    void readGroup(std::string_view text) {
        // The length of "GROUP.". For "GROUP.Pins=A,B" the identifier ends at position 10, where
        // "=" has to stand, and the names begin at 11.
        std::size_t pos = 6;
        const std::string name = identifierAt(text, pos);
        if (pos >= text.size() || text[pos] != '=') {
            throw std::runtime_error("Invalid GROUP syntax");
        }
        if (!m_secondPass) {
            // The first pass adds the group empty and does not look at its names, so a group can
            // be listed in another one no matter which of the two comes first.
            auto group = std::make_unique<TGrupItem>(&m_list);
            group->setSymbol("_" + name);
            group->setItemName(name);
            m_list.Add(std::move(group));
            return;
        }
        auto* const group = dynamic_cast<TGrupItem*>(m_list.FindBySymbol("_" + name));
        if (group == nullptr) {
            throw std::runtime_error("Internal error in group loading");
        }
        moveInto(*group, text.substr(pos + 1));
    }

    // Groups and tabs of a real driver nest a few levels; a broken or hostile description must
    // not nest the lists deeper than their readers and writers can walk.
    static constexpr int MaxGroupDepth = 16;

    // Counts the items around this one: 0 for an item that has no parent.
    static int depthAbove(const TInspItem& item) {
        int depth = 0;
        for (const TInspItem* parent = item.parentItem(); parent != nullptr;
             parent = parent->parentItem()) {
            ++depth;
        }
        return depth;
    }

    // Counts the levels below the item. One without a child list gives 0, one with an empty child
    // list already 1, because things can still be put into it.
    static int depthBelow(const TInspItem& item) {
        const TInspList* const children = item.childList();
        if (children == nullptr) {
            return 0;
        }
        int deepest = 0;
        for (int i = 0; i < children->GetCount(); ++i) {
            deepest = std::max(deepest, depthBelow(*children->GetItem(i)));
        }
        return deepest + 1;
    }

    // Takes the named items out of the main list and appends them to the group in the order of
    // names. Each name has to be a plain identifier, so "A,,B" and a comma at the end are errors
    // here, unlike the last comma of a value list.
    void moveInto(TGrupItem& group, std::string_view names) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = names.find(',', start);
            const std::string_view name = names.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (name.empty() || !std::all_of(name.begin(), name.end(), IsIdentifierChar)) {
                throw std::runtime_error("Invalid syntax in GROUP content definition");
            }
            TInspItem* const item = m_list.FindBySymbol("_" + std::string(name));
            if (item == nullptr) {
                throw std::runtime_error("Item for group not found: " + std::string(name));
            }
            // Only an item that still stands directly in the main list can be moved. A setting
            // that one group has taken therefore cannot be claimed by a second group or listed
            // twice in the same one.
            if (item->list() != &m_list || item == &group) {
                throw std::runtime_error("Item " + std::string(name) +
                                         " is already in another list");
            }
            // The levels above the group, one for the group itself and those the item brings
            // along. A plain setting put into a group of the main list gives 0 + 1 + 0 = 1. The
            // test comes before the move, so a refused item stays where it was.
            if (depthAbove(group) + 1 + depthBelow(*item) > MaxGroupDepth) {
                throw std::runtime_error("Groups are nested too deeply");
            }
            // Delete hands the ownership over and Add takes it, so the item keeps its address and
            // is at no time without an owner.
            group.children().Add(m_list.Delete(m_list.IndexOf(item)));
            if (comma == std::string_view::npos) {
                return;
            }
            start = comma + 1;
        }
    }

    // Handles the lines of one setting. The first pass makes the item from its DISPLAY line and
    // steps over the other keys one by one; the second takes all neighbouring lines of the same
    // setting at once and leaves the cursor behind them.
    bool readVar(const std::string& text) {
        // The length of "VAR.". In "VAR.x.DISPLAY=TEXT" the identifier "x" ends at position 5, on
        // the dot, and the key starts at 6.
        std::size_t pos = 4;
        const std::string identifier = identifierAt(text, pos);
        if (pos >= text.size() || text[pos] != '.') {
            throw std::runtime_error("Invalid VAR syntax: " + text);
        }
        if (!m_secondPass) {
            if (text.substr(pos + 1).starts_with("DISPLAY=")) {
                addSetting(identifier, LineValue(text));
            }
            ++m_cursor;
            return true;
        }
        // A setting without a DISPLAY line was not made in the first pass. This test also lets
        // applyComment and applyDefault use their lookups without checking for null.
        if (m_list.FindBySymbol("_" + identifier) == nullptr) {
            throw std::runtime_error("Item definition (VAR." + identifier + ".DISPLAY) not found");
        }
        const std::string prefix = "VAR." + identifier + ".";
        bool takenAny = false;
        // Repeats until a full round takes nothing, so the keys may come in any order. With
        // DEFAULT before COMMENT the first round takes only DEFAULT and the second takes COMMENT.
        // Comment lines in between are skipped, and the end header matches no key, so the cursor
        // cannot run past it.
        for (bool taken = true; taken;) {
            taken = false;
            for (const std::string_view key : {"DISPLAY", "COMMENT", "DEFAULT"}) {
                skipComments();
                const std::string head = prefix + std::string(key) + "=";
                if (!line().starts_with(head)) {
                    continue;
                }
                const std::string value = line().substr(head.size());
                if (key == "COMMENT") {
                    applyComment(identifier, value);
                } else if (key == "DEFAULT") {
                    applyDefault(identifier, value);
                }
                ++m_cursor;
                taken = true;
                takenAny = true;
            }
        }
        if (!takenAny) {
            // A key of its own would stall the reader; it is no command of the format.
            throw std::runtime_error("Unknown command: " + text);
        }
        return true;
    }

    void addSetting(const std::string& identifier, std::string_view display) {
        std::unique_ptr<TInspItem> item;
        if (display == "TEXT") {
            item = std::make_unique<TStrgItem>(&m_list);
        } else if (display.starts_with("LIST:") || display.starts_with("RADIO:") ||
                   display.starts_with("CHECKBOX:")) {
            const bool checkbox = display.starts_with("CHECKBOX:");
            const std::string_view entries = display.substr(display.find(':') + 1);
            // A checkbox needs exactly two entries, one for each state: "CHECKBOX:no,yes" passes,
            // while a third entry throws. LIST and RADIO accept any number from one up.
            TEnumSpec* const spec = GetHisEnumSpec(entries, checkbox ? 2 : -1);
            std::unique_ptr<TEnumItem> choice;
            if (checkbox) {
                choice = std::make_unique<TBoolItem>(&m_list);
            } else {
                choice = std::make_unique<TEnumItem>(&m_list);
            }
            choice->setTypeSpec(spec);
            choice->setGetTextValueIndex(false);
            choice->setCanDelete(false);
            // The first entry is the value until a DEFAULT line sets another. There always is one,
            // as an empty list has been refused above.
            choice->setIndex(0);
            item = std::move(choice);
        } else {
            throw std::runtime_error("Unknown property type: " + std::string(display));
        }
        item->setSymbol("_" + identifier);
        item->setItemName(identifier);
        item->setPlainHint(false);
        // Looked up before the item is added, since afterwards the lookup would find the new item
        // itself. The exception comes after the adding, when the list already owns the item.
        const bool duplicated = m_list.FindBySymbol("_" + identifier) != nullptr;
        m_list.Add(std::move(item));
        if (duplicated) {
            throw std::runtime_error("Duplicated identifier: " + identifier);
        }
    }

    // The number at pos ("-" and decimal digits); nullopt when there is none or it is too large.
    static std::optional<std::int64_t> numberAt(std::string_view text, std::size_t pos,
                                                std::size_t* end = nullptr) {
        std::size_t stop = pos;
        if (stop < text.size() && text[stop] == '-') {
            ++stop;
        }
        while (stop < text.size() && IsDigit(text[stop])) {
            ++stop;
        }
        std::int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + stop, value);
        if (ec != std::errc() || ptr != text.data() + stop) {
            return std::nullopt;
        }
        if (end != nullptr) {
            *end = stop;
        }
        return value;
    }

    struct TRange {
        std::int64_t minimum;
        std::int64_t maximum;
    };

    // The integer range a comment's marker names; nullopt for none or an unreadable number.
    static std::optional<TRange> integerRange(std::string_view comment) {
        // These stand for an open side of the range: "greater than or equal to 5" becomes 5 up to
        // the largest 64-bit value.
        constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
        constexpr std::int64_t Highest = std::numeric_limits<std::int64_t>::max();
        constexpr std::string_view AtLeast = "It is an integer value greater than or equal to ";
        constexpr std::string_view AtMost = "It is an integer value less than or equal to ";
        constexpr std::string_view Between = "It is an integer value in the range from ";
        if (const std::size_t at = comment.find(AtLeast); at != std::string_view::npos) {
            const auto n = numberAt(comment, at + AtLeast.size());
            return n ? std::optional<TRange>(TRange{*n, Highest}) : std::nullopt;
        }
        if (const std::size_t at = comment.find(AtMost); at != std::string_view::npos) {
            const auto n = numberAt(comment, at + AtMost.size());
            return n ? std::optional<TRange>(TRange{Lowest, *n}) : std::nullopt;
        }
        if (const std::size_t at = comment.find(Between); at != std::string_view::npos) {
            std::size_t end = 0;
            const auto a = numberAt(comment, at + Between.size(), &end);
            // For "5 to 10" the first number ends at the blank, the four characters " to " must
            // follow, and the second number starts right behind them. Any other wording gives no
            // range.
            if (!a || comment.substr(end, 4) != " to ") {
                return std::nullopt;
            }
            const auto b = numberAt(comment, end + 4);
            return b ? std::optional<TRange>(TRange{*a, *b}) : std::nullopt;
        }
        // Reached only when none of the longer markers is there. A longer marker with an
        // unreadable number has already returned nullopt, so it is not mistaken for an unlimited
        // integer.
        if (comment.find("It is an integer value") != std::string_view::npos) {
            return TRange{Lowest, Highest};
        }
        return std::nullopt;
    }

    // Puts the replacement at the old item's position, which keeps the order of the rows. The
    // index must be taken before the old item leaves the list. The old item is destroyed when this
    // returns, so a caller must not use it any more.
    void replaceItem(TInspItem& old, std::unique_ptr<TInspItem> replacement) {
        replacement->setPlainHint(false);
        const int index = m_list.IndexOf(&old);
        std::unique_ptr<TInspItem> removed = m_list.Delete(index);
        m_list.Insert(index, std::move(replacement));
        removed->prepare_destroy();
    }

    // Sets the comment as the item's hint, and for a plain text setting also reads the value's
    // kind from it: wording about an integer or an identifier replaces the item by one of the
    // fitting class. Choices keep their class and get only the hint.
    void applyComment(const std::string& identifier, const std::string& comment) {
        TInspItem* const item = m_list.FindBySymbol("_" + identifier);
        item->setHint(comment);
        auto* const text = dynamic_cast<TStrgItem*>(item);
        // The exact class name is compared because the cast also accepts classes derived from the
        // text item, and those must not be converted.
        if (text == nullptr || text->className() != "TStrgItem") {
            return;
        }
        // The markers decide in this order; the plain integer marker is a prefix of the others.
        const bool integerMarker = comment.find("It is an integer value") != std::string::npos;
        if (integerMarker) {
            const std::optional<TRange> range = integerRange(comment);
            // The comment has no readable range, or a group has already taken the item. It then
            // stays a text setting with its hint, as replaceItem works with positions in the main
            // list.
            if (!range || text->list() != &m_list) {
                return;
            }
            auto integer = std::make_unique<TIntgItem>(&m_list);
            integer->setMinValue(range->minimum);
            integer->setMaxValue(range->maximum);
            std::string value = text->value();
            // A text set by an earlier DEFAULT line is carried over; only an empty one gets a
            // starting value. That is 0 when the range allows it and the minimum otherwise: -3 to
            // 3 gives "0", 5 to 10 gives "D:5".
            if (value.empty()) {
                value = range->minimum > 0 || range->maximum < 0
                            ? "D:" + std::to_string(range->minimum)
                            : "0";
            }
            integer->setText(value);
            integer->assign(*text);
            TIntgBases radixes = integer->enabledRadix();
            // Hexadecimal is added to what is enabled already, as a DEFAULT written with 0x
            // switches the item to it.
            radixes.Include(TIntgBase::radix16);
            integer->setEnabledRadix(radixes);
            integer->setExtraHintEnabled(false);
            replaceItem(*text, std::move(integer));
            return;
        }
        // Tested only when there is no integer wording, so a comment that has both makes an
        // integer.
        if (comment.find("It is an identifier") != std::string::npos && text->list() == &m_list) {
            auto name = std::make_unique<TEvntName>(&m_list);
            name->assign(*text);
            name->setIdentifierType(TIdentType::itIDENTIFIER);
            replaceItem(*text, std::move(name));
        }
    }

    void applyDefault(const std::string& identifier, const std::string& value) {
        // Looked up again by its symbol instead of being passed in, because a COMMENT line may
        // have replaced the item in the meantime.
        TInspItem* const item = m_list.FindBySymbol("_" + identifier);
        auto* const integer = dynamic_cast<TIntgItem*>(item);
        if (integer == nullptr) {
            item->setText(value);
            return;
        }
        // The prefix becomes the radix mark of the integer item: "0x1F" turns into "H:1F", and
        // "25" into "D:25" below. The length is tested first, so a value of one character such as
        // "0" is taken as decimal.
        if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
            integer->setValueRadix(TIntgBase::radix16);
            integer->setText("H:" + value.substr(2));
            return;
        }
        integer->setText("D:" + value);
    }

    const TLines& m_lines;
    TInspList& m_list;
    int m_cursor = 0;
    bool m_secondPass = false;
};

} // namespace

// Takes the lines by value because the end header is appended to them. On failure line receives
// the zero-based index where the reader stopped and the exception goes on; on success line is left
// alone.
void ReadHisDriverCnf(TLines lines, std::string_view driverName, TInspList& list, int& line) {
    lines.emplace_back(EndHeader);
    TCnfReader reader(lines, list);
    try {
        reader.Read(driverName);
    } catch (const std::exception&) {
        line = reader.Cursor();
        throw;
    }
}

// Loads "SERIAL\SERIAL.CNF" for a folder "SERIAL", with or without a trailing separator. A failure
// is returned as false with the plain message in error, and is also reported with its place when
// the list has an error adapter. Whatever was read before it stays in list.
bool LoadHisDriverCnf(std::string_view folder, TInspList& list, std::string& error) {
    const std::string folderName = LastName(folder);
    const std::string path = WithoutTrailingSeparator(folder) + "\\" + folderName + ".CNF";
    std::optional<TLines> lines = DataFiles().LoadDataFileFrom(path);
    // Stays 0 when the file cannot be opened, as no line has been read by then.
    int line = 0;
    try {
        if (!lines) {
            throw std::runtime_error("Cannot open file \"" + path + "\"");
        }
        ReadHisDriverCnf(std::move(*lines), folderName, list, line);
    } catch (const std::exception& e) {
        error = e.what();
        if (TKS_Sts* const status = list.Status(); status != nullptr && status->ErrorAdapter) {
            status->ErrorReport().AddGroupMessage(CnfMessageFlags, path,
                                                  "at line " + std::to_string(line) + ": " + error);
        }
        return false;
    }
    error.clear();
    return true;
}

// --- choices -----------------------------------------------------------------------------------

std::vector<std::string> GetDriverChoices(const TInspItem& item) {
    const std::string platform = ChosenPlatform(item);
    std::vector<std::string> choices;
    if (!platform.empty()) {
        for (const std::string& line : ListHisDrivers(platform)) {
            choices.push_back(platform + "\\" + std::string(EntryNameOf(line)));
        }
    }
    choices.emplace_back(HisNotDefined);
    SortIgnoringCase(choices);
    return choices;
}

namespace {

// The platform that fits the CPU bean of the item best: its variant name, shortened step by
// step, then its type name, each with and without the type's suffix from the last "_".
const std::string* BestPlatform(const TInspItem& item, const std::vector<std::string>& platforms) {
    const TBean* const bean = TBean::GetItemBean(&item);
    const ICpuBean* const cpu = CpuBeanOfItem(&item);
    if (bean == nullptr || cpu == nullptr) {
        return nullptr;
    }
    std::string type = bean->GetTypeName();
    std::string suffix;
    // The last "_" counts: "A_B_C" is cut into "A_B" and the suffix "_C". Without one the suffix
    // is empty, and the lookups with and without it are the same.
    if (const std::size_t cut = type.rfind('_'); cut != std::string::npos) {
        suffix = type.substr(cut);
        type.resize(cut);
    }
    std::string variant = cpu->GetVariantName();
    // Type "AB_X" and variant "AB12C34" try "AB12C34_X", "AB12C34", "AB12C_X", "AB12C", "AB12_X"
    // and "AB12". Each step removes a whole run of digits or of letters, so a part number is not
    // cut in the middle.
    while (!variant.empty()) {
        // What is left is just the beginning of the type name, "AB" in the example. It says no
        // more than the type does, so the lookups behind the loop take over.
        if (variant.size() <= type.size() && SameText(variant, type.substr(0, variant.size()))) {
            break;
        }
        if (const std::string* found = FindName(platforms, variant + suffix)) {
            return found;
        }
        if (const std::string* found = FindName(platforms, variant)) {
            return found;
        }
        const std::size_t before = variant.size();
        const bool digits = IsDigit(variant.back());
        while (!variant.empty() && (digits ? IsDigit(variant.back()) : IsLetter(variant.back()))) {
            variant.pop_back();
        }
        if (variant.size() == before) {
            // A name ending in neither a letter nor a digit cannot be shortened.
            break;
        }
    }
    if (const std::string* found = FindName(platforms, type + suffix)) {
        return found;
    }
    return FindName(platforms, type);
}

} // namespace

// With bestOnly the result holds the best platform or nothing at all, which is what autoconnect
// tests. Otherwise it starts with the entry for no support, then the best platform, then the
// others in sorted order.
std::vector<std::string> GetPlatformChoices(const TInspItem& item, bool bestOnly) {
    const std::vector<std::string> platforms = ListHisPlatforms("*");
    const std::string* const best = BestPlatform(item, platforms);
    std::vector<std::string> choices;
    if (bestOnly) {
        if (best != nullptr) {
            choices.emplace_back(EntryNameOf(*best));
        }
        return choices;
    }
    choices.emplace_back(HisNotSupported);
    if (best != nullptr) {
        choices.emplace_back(EntryNameOf(*best));
    }
    for (const std::string& line : platforms) {
        // Compares addresses, which works because best points into platforms. The best platform is
        // thus not listed a second time.
        if (&line != best) {
            choices.emplace_back(EntryNameOf(line));
        }
    }
    return choices;
}

// --- T_HIS_CNFItem -----------------------------------------------------------------------------

T_HIS_CNFItem::T_HIS_CNFItem(TInspList* owner) : TCompNameItem(owner) {
    T_HIS_CNFItem::init();
}

void T_HIS_CNFItem::init() {
    TInspItem::init();
    m_imageIndex = 0;
    m_driver = HisNotDefined;
}

// Shows the driver without its platform: "PLAT\SERIAL" appears as "SERIAL".
std::string T_HIS_CNFItem::getTextValue() const {
    return SplitFileName(m_driver).name;
}

// Accepts a full "PLATFORM\DRIVER", a driver name of the chosen platform, or the entry for no
// driver, in any letter case. Text that fits nothing beeps and leaves the value unchanged.
void T_HIS_CNFItem::setText(std::string_view text) {
    if (SameText(text, m_driver)) {
        return;
    }
    const std::string platform = ChosenPlatform(*this);
    const std::vector<std::string> choices = GetDriverChoices(*this);
    const auto chosen = [&choices](std::string_view wanted) -> const std::string* {
        const auto it =
            std::find_if(choices.begin(), choices.end(),
                         [wanted](const std::string& c) { return SameText(c, wanted); });
        return it != choices.end() ? &*it : nullptr;
    };
    std::optional<std::string> driver;
    // A match takes the spelling of the list, not the one that was typed.
    if (const std::string* found = chosen(text)) {
        driver = *found;
    } else if (const std::string* withPlatform = chosen(platform + "\\" + std::string(text))) {
        driver = *withPlatform;
    } else if (text.starts_with("Bean")) {
        // A bean's own name typed into the row; not meant as a driver.
        return;
    } else if ((platform == HisNotSupported || platform.empty() || m_driver == HisNotDefined) &&
               DriverFolder(text).has_value()) {
        // A driver of another platform is taken when no platform or no driver has been chosen yet.
        // check() still marks such a value as an error until the platform fits.
        driver = std::string(text);
    }
    if (!driver) {
        ItemBeep(status());
        return;
    }
    // Catches what the first test could not: with "PLAT\SERIAL" set, typing "SERIAL" resolves to
    // the same driver and must not rebuild the lists.
    if (*driver == m_driver) {
        return;
    }
    {
        // The name follows the driver without a rebuild of its own: the driver's change
        // below rebuilds the list once.
        struct THold {
            TInspList* list;
            explicit THold(TInspList* l) : list(l) {
                if (list != nullptr) {
                    list->BeginUpdate();
                }
            }
            ~THold() {
                if (list != nullptr) {
                    list->EndUpdate();
                }
            }
            THold(const THold&) = delete;
            THold& operator=(const THold&) = delete;
        } hold(getRootList());
        // Choosing no driver clears the name. The scope ends right after this, so the list's
        // update is closed before the driver's own change is announced.
        TCompNameItem::setText(*driver == HisNotDefined ? "" : SplitFileName(*driver).name);
    }
    // Stored before the change is announced, because the rebuilds in changed() read the driver
    // from here.
    m_driver = *driver;
    doChanged();
}

// The popup codes open the list of drivers, and AltLeft and AltRight step through it without one.
// Other codes, and every code on a read-only item, go to the base class.
int T_HIS_CNFItem::action(IInspectorBox* box, int code, int x, int y) {
    const bool popup = code == TActionCode::ValueDoubleClick || code == TActionCode::Button1 ||
                       code == TActionCode::Enter || code == TActionCode::AltDown;
    if ((!popup && code != TActionCode::AltLeft && code != TActionCode::AltRight) ||
        getReadOnly()) {
        return TCompNameItem::action(box, code, x, y);
    }
    const std::vector<std::string> choices = GetDriverChoices(*this);
    const auto it = std::find(choices.begin(), choices.end(), getText());
    const int current = it != choices.end() ? static_cast<int>(it - choices.begin()) : -1;
    if (popup) {
        if (box == nullptr) {
            return TActionResult::Handled;
        }
        const int picked =
            box->ShowValuePopup(box->RowIndexOf(*this), {}, false, nullptr, choices, current);
        // A cancelled popup, or the value that is already set, reports no change, so the lists are
        // not rebuilt for nothing.
        if (picked < 0 || static_cast<std::size_t>(picked) >= choices.size() ||
            choices[static_cast<std::size_t>(picked)] == getText()) {
            return TActionResult::Handled;
        }
        setText(choices[static_cast<std::size_t>(picked)]);
        return TActionResult::Handled | TActionResult::ValueChanged | TActionResult::RebuildRows;
    }
    // A value that is not among the choices has current at -1: AltRight then goes to 0, the first
    // choice, while AltLeft has nothing before it and is left to the base class. The steps do not
    // wrap around at the ends.
    const int next = code == TActionCode::AltLeft ? current - 1 : current + 1;
    if (code == TActionCode::AltLeft && current <= 0) {
        return TCompNameItem::action(box, code, x, y);
    }
    if (next >= static_cast<int>(choices.size())) {
        return TCompNameItem::action(box, code, x, y);
    }
    setText(choices[static_cast<std::size_t>(next)]);
    return TActionResult::ValueChanged | TActionResult::RebuildRows;
}

// The tests go from the platform to the driver and stop at the first error, so the message names
// the setting to correct first.
void T_HIS_CNFItem::check() {
    const std::string platform = ChosenPlatform(*this);
    if (platform.empty()) {
        setError("HIS is not supported, check \"Build Options\" of the target CPU bean");
        return;
    }
    if (platform == HisNotSupported) {
        setError("HIS platform is not selected, it can be selected in the \"Build Options\" of "
                 "the target CPU bean");
        return;
    }
    if (m_driver == HisNotDefined) {
        setError("HIS driver is not selected");
        return;
    }
    if (!SameText(SplitFileName(m_driver).directory, platform + "\\")) {
        setError("HIS driver does not match with selected HIS platform in the Cpu \"Build "
                 "Options\"");
        return;
    }
    // Reached when the platform fits. It finds a driver whose folder or description is not there,
    // for instance one that was removed after it had been chosen.
    const std::vector<std::string> choices = GetDriverChoices(*this);
    if (std::find(choices.begin(), choices.end(), m_driver) == choices.end()) {
        setError("Invalid HIS driver identification");
    }
}

// Everything that came from the former driver is thrown away and built again. The symbol table is
// dropped first, as the rebuilds destroy items it may refer to. A bean without a method list gets
// only its properties.
void T_HIS_CNFItem::changed() {
    TCompNameItem::changed();
    TBean* const bean = TBean::GetItemBean(this);
    if (bean != nullptr) {
        bean->DropSymbolTable();
    }
    if (TInspList* const root = getRootList()) {
        rebuildProperties(*root);
    }
    if (bean != nullptr && bean->MethodList() != nullptr) {
        rebuildMethods(*bean);
    }
}

// Removes all items of the list except this one and loads the driver's settings behind it. With no
// driver, or one whose folder is not found, this item is left alone in the list.
void T_HIS_CNFItem::rebuildProperties(TInspList& root) {
    if (list() != &root || root.IndexOf(this) != 0) {
        // Freeing the items around a driver item that stands elsewhere could free the item
        // itself; the description is at fault and is reported instead.
        if (TKS_Sts* const sts = status(); sts != nullptr) {
            const TBean* const bean = TBean::GetItemBean(this);
            sts->ErrorReport().AddFileMessage(
                mfError, bean != nullptr ? bean->DescriptionName() : root.OwnerBeanName(), 0,
                "The HIS driver item \"" + itemName() +
                    "\" must be the first item of the property list");
        }
        // An item that merely stands at the wrong place in the list is reported and the rebuild
        // goes on; one that is in another list ends it here.
        if (list() != &root) {
            return;
        }
    }
    root.DisableRedraw();
    // Runs from the end, so that a removal does not shift the indexes still to be visited.
    for (int i = root.GetCount() - 1; i >= 0; --i) {
        if (root.GetItem(i) == this) {
            continue;
        }
        std::unique_ptr<TInspItem> removed = root.Delete(i);
        removed->prepare_destroy();
    }
    if (m_driver != HisNotDefined) {
        if (const std::optional<std::string> folder = DriverFolder(m_driver)) {
            std::string error;
            // An exception must not leave the function here, or redrawing would stay disabled.
            try {
                (void)LoadHisDriverCnf(*folder, root, error);
            } catch (const std::exception&) {
                // The reader reports its own errors; what it made until then stays.
            }
        }
    }
    root.EnableRedraw();
}

// Empties the method list first, so every early return leaves no methods of the former driver
// behind.
void T_HIS_CNFItem::rebuildMethods(TBean& bean) {
    TInspList& methods = *bean.MethodList();
    methods.DisableRedraw();
    while (methods.GetCount() > 0) {
        std::unique_ptr<TInspItem> removed = methods.Delete(methods.GetCount() - 1);
        removed->prepare_destroy();
    }
    const std::string driver = SplitFileName(m_driver).name;
    const std::string his = HisFolder();
    // The platform is not part of this path: "PLAT\SERIAL" reads "EXT\SERIAL\SERIAL.M", and a
    // driver of the same name on another platform shares the file.
    const std::string file = his + "EXT\\" + driver + "\\" + driver + ".M";
    if (m_driver == HisNotDefined || his.empty() || !DataFiles().DataFileExists(file)) {
        methods.EnableRedraw();
        return;
    }
    TKS_Sts* const sts = bean.Owner();
    TMacroProcessor* const mp = sts != nullptr ? sts->MacroProcessor.get() : nullptr;
    const std::optional<std::string> language =
        mp != nullptr ? mp->SymbolValue("Language") : std::nullopt;
    // Puts the former Language back and enables redrawing on every way out, exceptions included.
    // It must be declared after language, to which it keeps a reference, so that it is destroyed
    // first. A Language that had no value is not restored.
    struct TRestore {
        TMacroProcessor* mp;
        const std::optional<std::string>& language;
        TInspList& methods;
        ~TRestore() {
            if (mp != nullptr && language) {
                mp->RedefineGlobal("Language", *language);
            }
            methods.EnableRedraw();
        }
    } restore{mp, language, methods};
    if (mp != nullptr) {
        // Set before the file is loaded, since the loading and the first expansion of the
        // declarations are to run without a real language.
        mp->RedefineGlobal("Language", "unknown");
    }
    const std::optional<TLines> lines = DataFiles().LoadDataFileFrom(file);
    if (!lines) {
        return;
    }
    int cursor = 0;
    if (!FindSection(*lines, cursor, "Methods")) {
        return;
    }
    methods.LoadItems(*lines, cursor, file);
    (void)FindSection(*lines, cursor, "EndOfMethod");
    int declarations = -1;
    if (FindSection(*lines, cursor, "Declarations")) {
        // Remembers where the section starts, because it is expanded twice and the cursor may have
        // moved by then. It stays -1 when the file has no such section.
        declarations = cursor;
        bean.ExpandDeclarations(methods, *lines, cursor);
    }
    // Has to run between the two expansions: it works on the declarations made under the "unknown"
    // language, before the second expansion makes those for "ANSIC". Items that are no methods are
    // passed over.
    for (int i = 0; i < methods.GetCount(); ++i) {
        if (auto* const method = dynamic_cast<TMthdItem*>(methods.GetItem(i))) {
            method->analyzePascalDeclaration();
        }
    }
    if (declarations >= 0) {
        if (mp != nullptr) {
            mp->RedefineGlobal("Language", "ANSIC");
        }
        cursor = declarations;
        bean.ExpandDeclarations(methods, *lines, cursor);
    }
}

// --- T_HIS_PlatformItem ------------------------------------------------------------------------

T_HIS_PlatformItem::T_HIS_PlatformItem(TInspList* owner) : TVrntItem(owner) {
    T_HIS_PlatformItem::init();
}

// A new item starts hidden and without a platform.
void T_HIS_PlatformItem::init() {
    TVrntItem::init();
    setValueDirect(HisNotSupported);
    setVisible(false);
}

TPopupValues T_HIS_PlatformItem::getItems() const {
    TPopupValues values;
    values.values = GetPlatformChoices(*this, false);
    return values;
}

void T_HIS_PlatformItem::check() {
    TVrntItem::check();
    const std::string text = getText();
    if (text.empty()) {
        setError("No HIS platform selected");
        return;
    }
    // The list is a temporary that lives to the end of this condition. The pointer found in it is
    // therefore only compared with null and not kept.
    if (text != HisNotSupported && FindName(ListHisPlatforms("*"), text) == nullptr) {
        setError("Invalid HIS platform");
    }
}

// Sets the platform to the one that fits the CPU best, or to no support when none fits. It returns
// 1 after a change, 3 when nothing fits and the value already says so, and otherwise the base
// class's result.
int T_HIS_PlatformItem::autoconnect(int a, int b, int c, int d) {
    int result = TVrntItem::autoconnect(a, b, c, d);
    // Read-only protects the value only when c is not zero; with c at zero the state is not looked
    // at.
    if (c != 0 && getReadOnly()) {
        return result;
    }
    const std::vector<std::string> best = GetPlatformChoices(*this, true);
    const std::string text = getText();
    if (best.empty()) {
        if (text != HisNotSupported) {
            setText(HisNotSupported);
            return 1;
        }
        // Already settled: no further pass can do better.
        return 3;
    }
    // A different platform is overwritten even if it exists. On the next call the value equals the
    // best one, so no further change is reported from here.
    if (best.front() != text) {
        setText(best.front());
        result = 1;
    }
    return result;
}

// Must run before these items are created by their class names, as the registry learns the names
// and their factories here.
void RegisterHisItemClasses() {
    RegisterItemClass("T_HIS_CNFItem", MakeItemOfClass<T_HIS_CNFItem>);
    RegisterItemClass("T_HIS_PlatformItem", MakeItemOfClass<T_HIS_PlatformItem>);
}

} // namespace ds
