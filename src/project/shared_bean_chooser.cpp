/*
 * Builds the texts offered when a bean needs a shared bean for an item, and turns the chosen text
 * back into a kind and a name. BuildSharedBeanChoices writes lines with fixed prefixes, a chooser
 * dialog answers with an index into those lines, and ReadSharedChoiceLine decodes the line by the
 * same prefixes, so writer and reader must change together. The dialog is a replaceable global
 * pointer that falls back to one that cancels.
 */
#include "project/shared_bean_chooser.h"

#include <stdexcept>

namespace ds {

ISharedBeanChooserDialog::~ISharedBeanChooserDialog() = default;

// For example, "Fast" and "Timer" give "Fast[Timer]", while an empty template name gives just
// "Timer".
std::string SharedBeanLabel(std::string_view templateName, std::string_view baseTypeName) {
    if (templateName.empty()) {
        return std::string(baseTypeName);
    }
    return std::string(templateName) + "[" + std::string(baseTypeName) + "]";
}

// Existing beans come first, then the entries in their given order. A dialog's answer is a
// position in this list, so the lines must not be reordered between building and reading.
TSharedBeanChoices BuildSharedBeanChoices(const std::vector<TSharedCandidate>& existing,
                                          const std::vector<TSharedTemplateEntry>& templates) {
    TSharedBeanChoices choices;
    for (const TSharedCandidate& bean : existing) {
        std::string line = std::string(UseExistingBeanPrefix) + bean.name;
        if (!bean.templateName.empty()) {
            // ReadSharedChoiceLine cuts the name at this same " [template:" text.
            line += " [template:" + bean.templateName + "]";
        }
        choices.lines.push_back(std::move(line));
    }
    bool types = false;
    bool fromTemplates = false;
    for (const TSharedTemplateEntry& entry : templates) {
        const std::string_view prefix =
            entry.isTemplate ? AddSharedTemplatePrefix : AddSharedBeanPrefix;
        choices.lines.push_back(std::string(prefix) + entry.name);
        (entry.isTemplate ? fromTemplates : types) = true;
    }
    // With only types or only templates on offer there is nothing to prefer, so the hint stays
    // hidden.
    choices.showTemplateHint = types && fromTemplates;
    return choices;
}

std::string SharedBeanHeader(std::string_view label, std::string_view itemName, bool hasExisting) {
    return "The bean \"" + std::string(label) + "\" uses shared bean for item \"" +
           std::string(itemName) + "\".\r\n" +
           (hasExisting ? "You may choose existing or add new appropriate bean just now."
                        : "Currently you have no appropriate bean in your project, you can add "
                          "new one just now.");
}

std::string NoSharedBeanMessage(std::string_view label, std::string_view itemName) {
    return "The bean \"" + std::string(label) + "\" uses shared bean for item \"" +
           std::string(itemName) +
           "\". This item does not support any other bean from your version of Dadarev Studio.";
}

TSharedChoice ReadSharedChoiceLine(std::string_view line) {
    // Lines are read back by their exact prefix: a bean name may itself contain ": ".
    if (line.starts_with(UseExistingBeanPrefix)) {
        std::string_view name = line.substr(UseExistingBeanPrefix.size());
        // "Use existing bean: T1 [template:Fast]" yields "T1". Without the suffix find gives npos,
        // and substr then keeps the whole name.
        name = name.substr(0, name.find(" [template:"));
        return {TSharedChoiceKind::UseExisting, std::string(name)};
    }
    if (line.starts_with(AddSharedTemplatePrefix)) {
        return {TSharedChoiceKind::AddTemplate,
                std::string(line.substr(AddSharedTemplatePrefix.size()))};
    }
    if (line.starts_with(AddSharedBeanPrefix)) {
        return {TSharedChoiceKind::AddBean, std::string(line.substr(AddSharedBeanPrefix.size()))};
    }
    throw std::runtime_error("ERROR INTERNAL");
}

// With three lines and presses -1, 7, 1, the first two count as refused OKs and 1 is returned.
// Presses not reached stay for the next call.
std::optional<int> TScriptedSharedBeanChooser::Choose(std::string_view header,
                                                      const TSharedBeanChoices& choices) {
    headers.emplace_back(header);
    // Each press is used once, so a script of refused OKs still ends.
    while (!presses.empty()) {
        const int press = presses.front();
        presses.erase(presses.begin());
        if (press >= 0 && press < static_cast<int>(choices.lines.size())) {
            return press;
        }
        ++refusedOks;
    }
    return std::nullopt;
}

namespace {

// Answers as Cancel does, so callers need no separate case for a missing dialog.
class TCancellingChooser final : public ISharedBeanChooserDialog {
public:
    [[nodiscard]] std::optional<int> Choose(std::string_view, const TSharedBeanChoices&) override {
        return std::nullopt;
    }
};

// Not owned; setting null brings the cancelling chooser back.
ISharedBeanChooserDialog* g_chooserDialog = nullptr;

} // namespace

ISharedBeanChooserDialog& SharedBeanChooserDialog() {
    static TCancellingChooser cancelling;
    return g_chooserDialog != nullptr ? *g_chooserDialog : cancelling;
}

void SetSharedBeanChooserDialog(ISharedBeanChooserDialog* dialog) {
    g_chooserDialog = dialog;
}

} // namespace ds
