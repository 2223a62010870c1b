#pragma once
// HIS drivers: a platform is a folder of drivers under "HIS\DRIVERS\", a driver a folder with its
// description NAME.CNF and an optional method file "HIS\EXT\NAME\NAME.M". T_HIS_PlatformItem
// chooses the platform for the target CPU; T_HIS_CNFItem chooses a bean's driver and rebuilds
// the bean's settings and methods from the driver's files whenever the choice changes.

#include "project/bean_lists.h"

#include "items/strg_items.h"

#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBean;
class TEnumSpec;
class TInspList;

inline constexpr std::string_view HisNotDefined = "!not-defined";
inline constexpr std::string_view HisNotSupported = "Not supported";

// "HIS\" under the user data root, else under the installation root, with a trailing separator;
// empty when neither root holds one.
[[nodiscard]] std::string HisFolder();
// Lines "NAME=FOLDER\" (name in upper case) of the platform folders, sorted ignoring case;
// mask "*" gives every platform, any other mask the platform of that name.
[[nodiscard]] std::vector<std::string> ListHisPlatforms(std::string_view mask);
// Lines "DRIVER=FOLDER" of the drivers (folders holding DRIVER.CNF) of the platforms of the
// mask, sorted ignoring case.
[[nodiscard]] std::vector<std::string> ListHisDrivers(std::string_view platformMask);
// The value list of the comma-separated entries, shared by every setting of the same entries
// under a key "#HIS@N". Throws "List is empty" and, for expectedCount >= 0, "Unexpected number of
// items in the list".
[[nodiscard]] TEnumSpec* GetHisEnumSpec(std::string_view text, int expectedCount);
// Appends the settings of a driver description's lines to list. Throws the plain message of the
// first error with line set to the index of the line at fault (counted from 0).
void ReadHisDriverCnf(TLines lines, std::string_view driverName, TInspList& list, int& line);
// Appends the settings of the driver description in folder to list. False at the first error,
// with the plain message in error; the message with its line goes to the Errors window, and the
// items read before the error stay in the list.
bool LoadHisDriverCnf(std::string_view folder, TInspList& list, std::string& error);
// "!not-defined" and "PLATFORM\DRIVER" for each driver of the chosen platform, sorted ignoring
// case.
[[nodiscard]] std::vector<std::string> GetDriverChoices(const TInspItem& item);
// "Not supported" and the platforms, the one that best fits the item's CPU bean first; with
// bestOnly that platform alone, or nothing.
[[nodiscard]] std::vector<std::string> GetPlatformChoices(const TInspItem& item, bool bestOnly);

// The driver of a HIS bean, "PLATFORM\DRIVER" or "!not-defined". It must be the first item of
// its bean's property list: a change of the driver rebuilds everything after it.
class T_HIS_CNFItem final : public TCompNameItem {
public:
    explicit T_HIS_CNFItem(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "T_HIS_CNFItem"; }
    [[nodiscard]] std::string getText() const override { return m_driver; }
    void setText(std::string_view text) override;
    // The driver's name without its platform.
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void check() override;
    void changed() override;
    void init() override;

    [[nodiscard]] const std::string& Driver() const { return m_driver; }

private:
    void rebuildProperties(TInspList& root);
    void rebuildMethods(TBean& bean);

    std::string m_driver;
};

// The HIS platform of the target CPU; "Not supported" when none fits.
class T_HIS_PlatformItem final : public TVrntItem {
public:
    explicit T_HIS_PlatformItem(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "T_HIS_PlatformItem"; }
    void check() override;
    int autoconnect(int a, int b, int c, int d) override;
    void init() override;
    [[nodiscard]] TPopupValues getItems() const override;
};

// Registers T_HIS_CNFItem and T_HIS_PlatformItem by name; safe to call more than once.
void RegisterHisItemClasses();

} // namespace ds
