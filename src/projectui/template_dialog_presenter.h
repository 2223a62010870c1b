#pragma once
// The "Bean Template" dialog (name, author, description, icon and peripheral mode of a bean
// template) and the "Choose new icon" dialog without their widgets. The template dialog checks
// the name before it closes and opens the inspector's template editor to customise the settings.

#include "projectui/i_bean_icon_dialog.h"

#include "foundation/sectioned_text.h"
#include "items/item_level.h"
#include "project/i_project_windows.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TComp;
class TInspItem;
class TPrjNode;

constexpr std::string_view AllPossibleMode = "all possible";
// Client heights of the template dialog with and without the peripheral row.
constexpr int TemplateDialogFullHeight = 328;
constexpr int TemplateDialogShortHeight = TemplateDialogFullHeight - 52;
// The first loaded bean icon; images below it are built in.
constexpr int FirstBeanIconIndex = 48;

// The template editor of the bean inspector and what the template needs to know of the bean's
// CPU dependence afterwards; the inspector window implements it.
class IBeanTemplateEditor {
public:
    virtual ~IBeanTemplateEditor();
    [[nodiscard]] virtual bool IsAvailable() const = 0;
    // Runs the modal template editor; true when the user confirmed.
    [[nodiscard]] virtual bool EditTemplate(TPrjNode& bean) = 0;
    // After an edit: the target CPU type the bean's settings depend on (empty when they do not)
    // and the peripherals it uses.
    virtual void CpuDependence(TPrjNode& bean, std::string& cpu,
                               std::vector<std::string>& peripherals) = 0;
};

// No inspector window: the "Customize Settings ..." button stays hidden.
class TNullBeanTemplateEditor final : public IBeanTemplateEditor {
public:
    [[nodiscard]] bool IsAvailable() const override { return false; }
    [[nodiscard]] bool EditTemplate(TPrjNode&) override { return false; }
    void CpuDependence(TPrjNode&, std::string& cpu, std::vector<std::string>&) override {
        cpu.clear();
    }
};

// The template editor of the program's bean inspector window (the registered inspector), found
// at each call so that a released window is never reached.
class TInspectorTemplateEditor final : public IBeanTemplateEditor {
public:
    [[nodiscard]] bool IsAvailable() const override;
    [[nodiscard]] bool EditTemplate(TPrjNode& bean) override;
    // The settings depend on the project's target CPU when a bean that is not a CPU bean holds
    // a peripheral of it; the peripherals are then those the bean uses.
    void CpuDependence(TPrjNode& bean, std::string& cpu,
                       std::vector<std::string>& peripherals) override;
};

// An item the template marks made read-only, with its user read-only flag as it was.
struct TTemplateMarkedItem {
    const TInspItem* item = nullptr;
    std::string name;
    bool userReadOnly = false;
};

// Applies the marks the template editor left (status sign 15: fixed by the template) to the
// bean's property, method and event lists and to the beans its inheritance items hold; the items
// made read-only are added to marked when it is given.
void ApplyTemplateMarks(TPrjNode& bean, std::vector<TTemplateMarkedItem>* marked = nullptr);
// Gives the marked items that the bean still holds the read-only state they had.
void RevertTemplateMarks(TPrjNode& bean, const std::vector<TTemplateMarkedItem>& marked);

// What a template editing run changes in a bean without recording it (its settings and its
// items' levels), kept to be given back when the run or its dialog is cancelled.
class TTemplateEditedState {
public:
    explicit TTemplateEditedState(TComp& bean);
    // Gives the bean its kept settings and re-checks the beans; nothing is recorded.
    void Restore(TComp& bean) const;

private:
    struct TKeptLevel {
        const TInspItem* item = nullptr;
        std::string name;
        TItemLevel level{};
    };
    TLines m_settings;
    std::vector<TKeptLevel> m_levels;
};

class ITemplateDialogView {
public:
    virtual ~ITemplateDialogView();
    // The presenter's state changed; the view shows it again.
    virtual void ShowState() = 0;
};

// The dialog's state and rules; one run per Open.
class TTemplateDialogPresenter final {
public:
    TTemplateDialogPresenter(ITemplateDialogView& view, IBeanTemplateEditor& editor);

    void Open(const TBeanTemplateRequest& request);
    // What the OK button may close: false keeps the dialog open (the message was shown).
    [[nodiscard]] bool CanClose();
    // Writes the values back into the request (OK).
    void Confirm(TBeanTemplateRequest& request) const;
    // The icon button: chooser (name, current index) gives the new index.
    void ChooseIcon(const std::function<int(std::string_view, int)>& chooser);
    void Customize();
    // The dialog closed without OK: the bean's items fixed by Customize are as they were.
    void Cancel();
    // A click on an existing template takes its name and description.
    void PickExisting(int index);
    // Hint of the existing template under the mouse (its description); empty for none.
    [[nodiscard]] std::string ExistingHint(int index) const;

    // State the view shows; the view writes the edits back into the text fields.
    std::string name;
    std::string author;
    std::string description;
    int prphSelected = -1;
    [[nodiscard]] bool AuthorEditable() const { return m_authorEditable; }
    [[nodiscard]] bool CustomizeVisible() const { return m_customizeVisible; }
    [[nodiscard]] bool PrphVisible() const { return m_prphVisible; }
    [[nodiscard]] const std::vector<std::string>& PrphEntries() const { return m_prphEntries; }
    [[nodiscard]] const std::vector<std::string>& Existing() const { return m_existing; }
    [[nodiscard]] int ExistingSelected() const { return m_existingSelected; }
    [[nodiscard]] int IconIndex() const { return m_iconIndex; }
    [[nodiscard]] int Height() const {
        return m_prphVisible ? TemplateDialogFullHeight : TemplateDialogShortHeight;
    }
    [[nodiscard]] std::string InfoText() const;
    // The info text is a warning (drawn in the inspector's error colour).
    [[nodiscard]] bool InfoIsWarning() const { return !m_prphSettingsForCpu.empty(); }

private:
    ITemplateDialogView& m_view;
    IBeanTemplateEditor& m_editor;
    TPrjNode* m_bean = nullptr;
    bool m_authorEditable = true;
    bool m_customizeVisible = false;
    bool m_prphVisible = false;
    std::vector<std::string> m_prphEntries;
    std::vector<std::string> m_existing;
    int m_existingSelected = -1;
    int m_iconIndex = -1;
    int m_openingIconIndex = -1;
    std::string m_openingName;
    std::string m_prphSettingsForCpu;
    std::vector<TTemplateMarkedItem> m_marked;
    // The bean's state before the first editing run of this dialog.
    std::optional<TTemplateEditedState> m_keptState;
};

// One entry of the icon list.
struct TIconChoice {
    std::string caption;
    int index = 0;
};

// The "Choose new icon" list: the loaded bean icons from FirstBeanIconIndex, sorted by caption.
class TChooseIconPresenter final {
public:
    // nameOf gives an image's icon name (empty: none); count is the image list's size.
    TChooseIconPresenter(std::string_view beanName, int current, int count,
                         const std::function<std::string(int)>& nameOf);
    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] const std::vector<TIconChoice>& Choices() const { return m_choices; }
    [[nodiscard]] int Selected() const { return m_selected; }
    void Select(int row) { m_selected = row; }
    // OK: false (after the message) without a selection.
    [[nodiscard]] bool CanClose() const;
    // The chosen image index on OK, the current one otherwise.
    [[nodiscard]] int Result(bool ok) const;

private:
    std::string m_caption;
    std::vector<TIconChoice> m_choices;
    int m_selected = -1;
    int m_current = 0;
};

// The inspector's icon dialog, which speaks of icon names, over the icon list, which speaks of
// image indexes: the current name's loaded image is focused, and the chosen image's name comes
// back. Keeping the icon, cancelling or choosing an image without a name keeps the current name.
class TBeanIconByName final : public IBeanIconDialog {
public:
    // The loaded image of an icon name (-1: none), the name of an image (empty: none) and the
    // index list's run (bean name, current index) giving the chosen index.
    using TFindImage = std::function<int(std::string_view name)>;
    using TImageName = std::function<std::string(int index)>;
    using TChooseImage = std::function<int(std::string_view beanName, int current)>;

    TBeanIconByName(TFindImage find, TImageName nameOf, TChooseImage choose)
        : m_find(std::move(find)), m_nameOf(std::move(nameOf)), m_choose(std::move(choose)) {}
    [[nodiscard]] std::string ChooseIcon(std::string_view deviceName,
                                         std::string_view current) override;

private:
    TFindImage m_find;
    TImageName m_nameOf;
    TChooseImage m_choose;
};

} // namespace ds
