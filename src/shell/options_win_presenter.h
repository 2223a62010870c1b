#pragma once
// The Options window: the environment options and the current project's options as one form of
// named controls. A table binds each control to the option it shows in the program's options or
// the project. OK checks the destination directories, then stores every control back.

#include "project/program_options.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ds {

class TProject;

// A subdirectory given by one folder name: empty, or a name without ":" and "/" whose only
// "\" (if any) ends it.
[[nodiscard]] bool IsDirectSubdirName(std::string_view text);
// The path plus "\" equals the directory, or the path begins with the directory (letter case
// ignored both times).
[[nodiscard]] bool IsPathPrefix(std::string_view directory, std::string_view path);

enum class TOptionControlKind : std::uint8_t { Check, Choice, Number, Text, Button };

// One control of the form as the window shows it.
struct TOptionControl {
    TOptionControlKind kind = TOptionControlKind::Check;
    bool checked = false;
    int number = 0; // the chosen item of a radio group, or a spin edit's value
    std::string text;
    bool enabled = true;
    bool visible = true;
    std::string hint;
};

// What the presenter asks of the window.
class IOptionsWinView {
public:
    virtual ~IOptionsWinView();
    virtual void ShowControl(std::string_view name, const TOptionControl& control) = 0;
    virtual void FocusControl(std::string_view name) = 0;
};

// The records the form reads and writes: the program's options and the project, which may be
// absent (its sheet then shows the defaults and stores nothing).
struct TOptionsHomes {
    TProgramOptions* options = nullptr;
    TProject* project = nullptr;
    // The project has a target compiler that allows the bean-module generation settings.
    bool beanModuleSettingsSupported = true;
};

// Modal results of the window.
inline constexpr int OptionsResultOk = 1;
inline constexpr int OptionsResultCancel = 2;
inline constexpr int OptionsResultGenerate = 8;

class TOptionsWinPresenter final {
public:
    TOptionsWinPresenter(TOptionsHomes homes, IOptionsWinView& view);

    // Loads every control from its option and shows them all.
    void Load();
    [[nodiscard]] const TOptionControl& Control(std::string_view name) const;

    // The user changed a control; the enable rules follow.
    void SetChecked(std::string_view name, bool checked);
    void SetNumber(std::string_view name, int number);
    void SetText(std::string_view name, std::string_view text);

    // OK: false keeps the window open (a message was shown); otherwise the options are stored
    // and the result is 1, or 8 when the user asked to generate code now.
    [[nodiscard]] bool Validate();
    [[nodiscard]] int Store();

    // The buttons beside the fields.
    void BrowseCodeDir();
    void BrowseDocDir();
    void BrowseDriversDir();
    void BrowseBinaryDir();
    void BrowseTempDir();
    // The picture under the CPU package: a "bmp" file chosen in the open dialog.
    void BrowseBitmap();
    void DeleteDefaultValues();
    void DeletePermanentSettings();
    // The help topic of the sheet (0 environment, 1 project).
    [[nodiscard]] static std::string_view HelpTopic(int sheet);

private:
    void LoadEnvironment();
    void LoadProject();
    void OverWriteEventClick();
    void SmartBeanGenClick();
    void Show(std::string_view name);
    void Set(std::string_view name, TOptionControlKind kind, std::string_view hint = {});
    TOptionControl& At(std::string_view name);
    [[nodiscard]] bool ProjectSaved() const;
    [[nodiscard]] bool Refuse(std::string_view message, std::string_view control);
    [[nodiscard]] bool ResolveDirectories();
    void StoreEnvironment();
    [[nodiscard]] bool StoreProject(int& result);
    void BrowseRelative(std::string_view control, std::string_view title);
    void BrowseSubdir(std::string_view control, std::string_view title);

    TOptionsHomes m_homes;
    IOptionsWinView& m_view;
    std::map<std::string, TOptionControl, std::less<>> m_controls;
    // The undo depth the sheet showed, bounded by the edit.
    int m_undoDepthShown = 0;
};

} // namespace ds
