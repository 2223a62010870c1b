#pragma once
// Remembered default values: a hidden TGlblItem watches a property; the first value the user
// enters may be remembered as the user's default, new beans then get it, and a differing loaded
// or entered value asks which to keep. The process-wide RememberedDefaults list holds the values
// ("SYMBOL=value") and the permanent answers ("~always@SYMBOL=ignr_glbl" or "=dflt_inload"); the
// shell loads it at start and saves it at the end.

#include "items/insp_item.h"

#include "foundation/english_string_list.h"

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The question dialog of a differing value. Choices: 0 "use new value as default value", 1 "use
// my default value", 2 "use new value and do not change default value", 3 "do not use default
// value for this item", 4 "use allways default value for this item during project/template
// loading". A value found while loading shows "loaded" for "new" in choices 0 and 2.
class IDefaultValueQuestion {
public:
    virtual ~IDefaultValueQuestion();
    // The choice closed with OK; nullopt when the dialog was closed otherwise. mode 0 offers
    // choices 0 to 3 with 0 selected, mode 1 all five with 1 selected.
    [[nodiscard]] virtual std::optional<int> Ask(std::string_view question,
                                                 std::string_view defaultValue,
                                                 std::string_view newValue, int mode) = 0;
};

// Closes every question without OK.
class TNullDefaultValueQuestion final : public IDefaultValueQuestion {
public:
    [[nodiscard]] std::optional<int> Ask(std::string_view, std::string_view, std::string_view,
                                         int) override {
        return std::nullopt;
    }
};

[[nodiscard]] IDefaultValueQuestion& DefaultValueQuestion();
void SetDefaultValueQuestion(IDefaultValueQuestion* question);

// The choices' texts, in their order; mode 1 replaces "use new value" by "use loaded value".
[[nodiscard]] std::vector<std::string> DefaultValueChoices(int mode);

// The process-wide list of remembered values and permanent answers.
[[nodiscard]] TEnglishStringList& RememberedDefaults();

// Process-wide state of the checks: no check runs while ProgramPasting is set.
struct TGlobalValueState {
    bool ProgramPasting = false;
    bool GlobalValuesApplied = false;
    bool GlobalValuesConfirmed = false;
};
[[nodiscard]] TGlobalValueState& GlobalValueState();

// 0 take the new value as default, 1 leave both, 2 use the default. mode 0: a value the user
// entered; mode 1: a value found while loading. asked tells whether the dialog was answered
// without a permanent choice.
int AskDefaultValue(std::string_view symbol, std::string_view question, bool& asked, int mode,
                    std::string_view newValue, std::string_view defaultValue);
// Removes the permanent answers and keeps the values.
void ForgetAlwaysDefaultAnswers();
void ClearDefaultAnswers();
// Reads "Config\KS\KSglbl.val" through the data roots; a missing file leaves the list empty.
void LoadRememberedDefaults();
// Writes the list to the user data root's "Config\KS\KSglbl.val", asking whether to repeat when
// the silent retries fail; false when it failed.
[[nodiscard]] bool SaveRememberedDefaults();

class TGlblItem final : public TInspItem {
public:
    explicit TGlblItem(TInspList* owner) : TInspItem(owner) { TGlblItem::init(); }
    [[nodiscard]] std::string_view className() const override { return "TGlblItem"; }
    void init() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void itemChanged(TInspItem* item) override;

    [[nodiscard]] TInspItem* GlobalItem() const { return m_globalItem; }
    void SetGlobalItem(TInspItem* item);
    [[nodiscard]] bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on) { m_caseSensitive = on; }
    // Compares the watched value with the remembered one and asks, applies or remembers.
    void checkItemGlblValue(bool apply, bool loading);

private:
    void UseDefault(std::string_view value);
    void ReplaceEntry(std::string_view value);

    TInspItem* m_globalItem = nullptr;
    bool m_caseSensitive = false;
};

} // namespace ds
