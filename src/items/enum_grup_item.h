#pragma once
// TEnumGrupItem: a group whose own value is one entry of an enumeration type and whose children
// are switched on and off by that value through an enabled-items matrix (for each governed child
// the values in which it is enabled). It keeps per-value error and warning marks for its check
// and its value pop-up. The matrix points to children it does not own.

#include "items/grup_items.h"
#include "items/strg_items.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// One entry of the matrix: the governed child, the values in which it is enabled, and its
// Visible flag when the entry was read.
struct TEnabledItemInfo {
    TInspItem* Item = nullptr;
    std::vector<std::int32_t> Modes;
    bool WasVisible = true;
};

class TEnumGrupItem final : public TGrupPrev {
public:
    explicit TEnumGrupItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    // Accepts nullptr or a TEnumSpec; throws "Invalid class typecast: NAME" for another class.
    void setTypeSpec(TTypeSpec* spec) override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    [[nodiscard]] bool isChildEnabled(const TInspItem* child) const override;
    void collectChildren(std::vector<TInspItem*>& target, bool all) const override;

    // Refuses a negative index (with a type) with a beep; clips one beyond the last value.
    void setIndex(int index);
    [[nodiscard]] int index() const { return m_index; }
    void setIndexError(int index, std::string_view text);
    void setIndexWarning(int index, std::string_view text);
    // The value texts, with one icon entry per value (the mark kind) when IconPopup is set. The
    // icons are sized to the values on every call, so any number of values fits.
    [[nodiscard]] TPopupValues getPopupItems() const;
    [[nodiscard]] int getPopupItemCount() const;
    // The type's hint list, nullptr when it has none.
    [[nodiscard]] const std::vector<std::string>* getPopupHints() const;

    // nullptr is refused with a warning beep and keeps the old matrix.
    void setEnabledItemsMatrix(const std::vector<TEnabledItemInfo>* matrix);
    [[nodiscard]] const std::vector<TEnabledItemInfo>& enabledItemsMatrix() const {
        return m_matrix;
    }
    [[nodiscard]] const std::vector<TValueMark>& valueMarks() const { return m_valueMarks; }
    [[nodiscard]] bool getTextValueIndex() const { return m_getTextValueIndex; }
    void setGetTextValueIndex(bool on) { m_getTextValueIndex = on; }
    [[nodiscard]] bool iconPopup() const { return m_iconPopup; }
    void setIconPopup(bool on) { m_iconPopup = on; }

private:
    [[nodiscard]] const TEnumSpec* enumSpec() const;
    [[nodiscard]] int valueCount() const;
    [[nodiscard]] const TEnabledItemInfo* entryFor(const TInspItem* item) const;
    [[nodiscard]] bool enabledIn(const TEnabledItemInfo& entry) const;
    void applyMatrix();
    void setMark(int index, TValueMark::TKind kind, std::string_view text);

    int m_index = -1;
    bool m_getTextValueIndex = true;
    std::vector<TValueMark> m_valueMarks;
    bool m_iconPopup = false;
    std::vector<TEnabledItemInfo> m_matrix;
};

void RegisterEnumGroupItemClasses();

} // namespace ds
