#pragma once
// The logic of the dialog that chooses a shared bean for a link item: the caption, the header,
// the choice lines with the first selected, the hint shown when both kinds of new bean are
// offered, and the rule that OK closes only while a line is selected.

#include "project/shared_bean_chooser.h"

#include <optional>
#include <string>
#include <string_view>

namespace ds {

inline constexpr std::string_view ChooseSharedBeanCaption =
    "Dadarev Studio helps you to select or create a shared bean ...";
inline constexpr std::string_view ChooseSharedBeanListHint =
    "List of available templates for the item of the bean.";
inline constexpr std::string_view ChooseSharedBeanTemplateHint =
    "Hint: It's recommended to add new shared bean from templates, because templates usually "
    "contain predefined settings.";
inline constexpr std::string_view ChooseSharedBeanHelpPage = "DOCs\\InheritanceAndSharing";

class IChooseSharedBeanView {
public:
    virtual ~IChooseSharedBeanView();
    // Fills the dialog; selected is -1 without lines.
    virtual void Open(std::string_view header, const TSharedBeanChoices& choices, int selected) = 0;
    // Shows it modally; true when it was closed with OK.
    [[nodiscard]] virtual bool RunModal() = 0;
};

class TChooseSharedBeanPresenter final : public ISharedBeanChooserDialog {
public:
    explicit TChooseSharedBeanPresenter(IChooseSharedBeanView& view) : m_view(view) {}

    [[nodiscard]] std::optional<int> Choose(std::string_view header,
                                            const TSharedBeanChoices& choices) override;

    // The selected line, -1 for none.
    void Select(int row);
    // Whether the dialog may close: Cancel always, OK only while a line is selected.
    [[nodiscard]] bool CanClose(bool ok) const;
    void HelpClick();
    [[nodiscard]] int Selected() const { return m_selected; }

private:
    IChooseSharedBeanView& m_view;
    int m_lineCount = 0;
    int m_selected = -1;
};

} // namespace ds
