#pragma once
// The model side of choosing a shared bean for a link item: the label of the asking bean, the
// header text, the choice lines (existing beans, installed types, templates) and reading the
// chosen line back. The dialog that shows them is reached through ISharedBeanChooserDialog.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

constexpr std::string_view UseExistingBeanPrefix = "Use existing bean: ";
constexpr std::string_view AddSharedBeanPrefix = "Add new shared bean: ";
constexpr std::string_view AddSharedTemplatePrefix = "Add new shared bean from template: ";

// An existing bean that can serve the item, and its template name (empty without one).
struct TSharedCandidate {
    std::string name;
    std::string templateName;
};

// An entry of the item's template list: an installed bean type or a template.
struct TSharedTemplateEntry {
    std::string name;
    bool isTemplate = false;
};

struct TSharedBeanChoices {
    std::vector<std::string> lines;
    // Both kinds of new bean are offered: the hint to prefer templates shows.
    bool showTemplateHint = false;
};

enum class TSharedChoiceKind { UseExisting, AddBean, AddTemplate };

struct TSharedChoice {
    TSharedChoiceKind kind = TSharedChoiceKind::UseExisting;
    std::string name;
};

// The template name + "[" + base type + "]", or the base type without a template name.
[[nodiscard]] std::string SharedBeanLabel(std::string_view templateName,
                                          std::string_view baseTypeName);
[[nodiscard]] TSharedBeanChoices
BuildSharedBeanChoices(const std::vector<TSharedCandidate>& existing,
                       const std::vector<TSharedTemplateEntry>& templates);
[[nodiscard]] std::string SharedBeanHeader(std::string_view label, std::string_view itemName,
                                           bool hasExisting);
// The error text when nothing can serve the item.
[[nodiscard]] std::string NoSharedBeanMessage(std::string_view label, std::string_view itemName);
// Throws "ERROR INTERNAL" for a line of no known kind.
[[nodiscard]] TSharedChoice ReadSharedChoiceLine(std::string_view line);

// The chooser window. Answers the selected line's index on OK, nothing on Cancel; OK without a
// selected line does not close it.
class ISharedBeanChooserDialog {
public:
    virtual ~ISharedBeanChooserDialog();
    [[nodiscard]] virtual std::optional<int> Choose(std::string_view header,
                                                    const TSharedBeanChoices& choices) = 0;
};

// Headless: plays the scripted presses (a line index, or -1 for OK without a selection, which
// keeps the dialog open) and ends with Cancel when the script runs out.
class TScriptedSharedBeanChooser final : public ISharedBeanChooserDialog {
public:
    [[nodiscard]] std::optional<int> Choose(std::string_view header,
                                            const TSharedBeanChoices& choices) override;

    std::vector<int> presses;
    std::vector<std::string> headers;
    int refusedOks = 0;
};

// The chooser window registered at start-up; until then (and headless) one that cancels.
[[nodiscard]] ISharedBeanChooserDialog& SharedBeanChooserDialog();
void SetSharedBeanChooserDialog(ISharedBeanChooserDialog* dialog);

} // namespace ds
