#pragma once
// The "Installed Beans Overview": every installed bean and enabled built-in CPU with what its
// description file says (description, status, author, version, revisions) and, per driver
// directory, the drivers it includes with their header information. The presenter builds the
// table the window shows from the View choices, its hints and its HTML page.

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"
#include "foundation/user_colors.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IUpdateRunShell;
struct TKS_Sts;

// One listed bean or CPU.
struct TBeanInfo {
    std::string name;
    bool isCpu = false;
    // "NAME=VALUE" lines of the description file.
    TLines beanLines;
    // Per driver directory (in the order of the directory list): "DRIVER=NAME" and the
    // driver's information lines.
    std::vector<TLines> driverLines;
    // "CPU DB version: " row of a CPU whose CPU bean was made; empty otherwise.
    std::string cpuDbVersion;
};

// The information lines of a bean description file's text: nothing unless its first section is
// named like the bean; then "Description=", "Status=" + status, "Author=", "Current version=",
// and the "Revision=" and "RevisionComment=" lines of the revision groups below level 6.
[[nodiscard]] TLines BeanInfoLines(TLinesView file, std::string_view name, std::string_view status);
// The same read from "Beans\NAME\NAME.bean" or "CPUs\NAME\NAME.bean"; empty when missing.
[[nodiscard]] TLines ReadBeanInfo(bool isCpu, std::string_view name);

// The View menu's choices; the texts are the menu captions the settings keep.
struct TBeanGridChoices {
    enum class TBeanType { All, BeansOnly, CpusOnly };
    enum class TLevel { All, Basic, None };
    enum class TImplementation { All, HideWithout, HideWith };
    TBeanType beanType = TBeanType::All;
    TLevel beanInfo = TLevel::Basic;
    bool drivers = true; // false: "&none"
    int driverDir = -1;  // the directory of the checked Drivers item; -1 "&all"
    TLevel driverInfo = TLevel::None;
    TImplementation implementation = TImplementation::All;
};

// The table: row 0 holds the headers, column 0 the entry names.
struct TBeanGrid {
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> separatorRows;
    int beanInfoColumn = -1;
    int driversColumn = -1;
    int driverInfoColumn = -1;
    // The entry (index into the infos) whose rows start at each row; -1 elsewhere.
    std::vector<int> entryOfRow;
    // The driver directory of a row that names a driver; -1 elsewhere.
    std::vector<int> driverDirOfRow;

    [[nodiscard]] const std::string& Cell(int row, int column) const;
    [[nodiscard]] int RowCount() const noexcept { return static_cast<int>(cells.size()); }
};

// Fills the table. infos lists the beans first, then beanCount .. end the CPUs; dirs are the
// driver directories with a trailing "\".
[[nodiscard]] TBeanGrid FillBeanGrid(const std::vector<TBeanInfo>& infos, int beanCount,
                                     const std::vector<std::string>& dirs,
                                     const TBeanGridChoices& choices);
// The hint of a cell; empty for none.
[[nodiscard]] std::string BeanGridHint(const TBeanGrid& grid, const std::vector<TBeanInfo>& infos,
                                       int row, int column);
// The caption of a Drivers menu item: the directory in upper case without the trailing "\".
[[nodiscard]] std::string DriverDirCaption(std::string_view dir);
// The page "As HTML" writes; cell texts are escaped so that "<", "&" and quotes show as typed.
[[nodiscard]] std::string BeanGridHtml(const TBeanGrid& grid, std::string_view versionText,
                                       std::string_view date);

// What the overview lists: the beans, then the CPUs, and the driver directories.
struct TBeanListing {
    std::vector<TBeanInfo> infos;
    int beanCount = 0;
    std::vector<std::string> dirs;
    // Per driver directory: how many "%include" lines of the entries' sources name it, a driver
    // file that is missing or unreadable included; the Drivers menu offers those above zero.
    std::vector<int> dirIncludes;
    // The gathering stopped at a Cancel (the overview is then not shown).
    bool cancelled = false;
};
// How a gathering runs: the progress it shows, the Cancel it asks, the CPU beans it makes.
struct TGatherOptions {
    // The progress window's caption ("Beans Overview"); the progress goes to the shell's window.
    std::string caption;
    IUpdateRunShell* progress = nullptr; // none: no progress shown
    // The wait window's Cancel: the reading stops after the current entry.
    std::function<bool()> cancelled;
    // A CPU bean is made for every listed CPU, which adds its "CPU DB version: " row; the
    // beans belong to the record (none: no CPU beans are made).
    bool computeMode = false;
    // The current project's record.
    TKS_Sts* status = nullptr;
};
// Reads the listing from the catalogue and the data roots: every installed bean but the merged
// peripheral-initialization entries, then every installed CPU whose built-in model is enabled,
// each with its description lines and, per driver directory, the information of the drivers its
// "Drivers\NAME.src" includes. The progress window shows "Gathering information" over the
// entries in two stages and is closed in every case, also when an error leaves. Meanwhile the
// bean selector does not rebuild, the peripheral inspector computes no values, and the global
// record and the project's record keep the Errors window, the KSSL folder and the tree quiet;
// all of it is put back at the end, also when an error leaves.
[[nodiscard]] TBeanListing GatherBeanInformation(const TGatherOptions& options);

// The overview's View choices and place, global, kept between openings and in the desktop
// file's section "BeanManager": the rectangle and the captions of the checked items of the Bean
// Info, Drivers and Driver Info menus.
struct TBeanManagerSettings {
    TRect rect;
    std::string beanInfoFilter;
    std::string driverFilter;
    std::string driverInfoFilter;
};
[[nodiscard]] TBeanManagerSettings& BeanManagerSettings() noexcept;
// The desktop's section: "Rect", then (unless placementOnly) "BeanInfoFilter", "DriverFilter"
// and "DriverInfoFilter". Reading clamps the rectangle to the screen; a missing field keeps
// its value.
void SaveBeanManagerSettings(TLines& lines, bool placementOnly);
void LoadBeanManagerSettings(TLinesView lines, int& cursor, TScreenSize screen);
// The choices a new window starts with: the initial ones, with each menu's item whose caption
// equals the saved one checked. The Drivers menu then holds only "&all" and "&none", so a saved
// directory keeps "&all".
[[nodiscard]] TBeanGridChoices ChoicesOfSettings(const TBeanManagerSettings& settings);
// The captions of the choices' checked items (a directory by its Drivers menu caption).
void StoreChoiceCaptions(const TBeanGridChoices& choices, const std::vector<std::string>& dirs,
                         TBeanManagerSettings& settings);

// Whether an overview window exists: the update run of the allocation lists is refused then.
[[nodiscard]] bool BeanManagerOpen() noexcept;

// The user colour "Installed Beans - Typical Settings (text)", pure blue at first, registered with
// the program's colours by the first call (at the model's start). The user may customise it; the
// overview draws nothing with it.
TColorValue& BeanManagerTypicalSettingsColour();

class IBeanManagerView {
public:
    virtual ~IBeanManagerView();
    virtual void ShowGrid(const TBeanGrid& grid) = 0;
};

class TBeanManagerPresenter final {
public:
    // dirIncludes counts the includes of each directory of dirs (missing ones count 0).
    TBeanManagerPresenter(IBeanManagerView& view, std::vector<TBeanInfo> infos, int beanCount,
                          std::vector<std::string> dirs, std::vector<int> dirIncludes);
    ~TBeanManagerPresenter();
    TBeanManagerPresenter(const TBeanManagerPresenter&) = delete;
    TBeanManagerPresenter& operator=(const TBeanManagerPresenter&) = delete;

    void SetChoices(const TBeanGridChoices& choices);
    [[nodiscard]] const TBeanGridChoices& Choices() const noexcept { return m_choices; }
    // The Drivers menu: the captions of the directories some entry's source includes from,
    // also when the driver file is missing, with each one's position in the directory list.
    [[nodiscard]] std::vector<std::pair<std::string, int>> DriverDirItems() const;
    [[nodiscard]] std::string Hint(int row, int column) const;
    // The name of the entry whose rows hold the row; empty for none.
    [[nodiscard]] std::string BeanOfRow(int row) const;
    [[nodiscard]] const TBeanGrid& Grid() const noexcept { return m_grid; }
    [[nodiscard]] std::string Html(std::string_view versionText, std::string_view date) const;
    // The captions of the checked View items into the settings (the window's closing).
    void RememberChoices(TBeanManagerSettings& settings) const;

private:
    IBeanManagerView& m_view;
    std::vector<TBeanInfo> m_infos;
    int m_beanCount;
    std::vector<std::string> m_dirs;
    std::vector<int> m_dirIncludes;
    TBeanGridChoices m_choices;
    TBeanGrid m_grid;
};

} // namespace ds
