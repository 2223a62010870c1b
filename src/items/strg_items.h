#pragma once
// Items whose value is a text: TStrgPrev (a stored string), TStrgItem (free text with length
// limits and optional per-character symbol lists), TVrntItem (a text chosen from variants
// computed when the list opens) and TEnumItem (an index into a TEnumSpec value list, with value
// marks and hints). Boolean, history, CPU and hardware items derive from them.

#include "items/insp_item.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TEnumSpec;

// Values offered in a drop-down list with one state entry per value: the low 15 bits a state
// (0 none, 1 error, 2 warning, further numbers for other families), bit 15 a mark. The icons are
// sized to the values on every call, so a long list never writes past its buffer; an empty
// icons vector means no icons.
struct TPopupValues {
    std::vector<std::string> values;
    std::vector<std::uint16_t> icons;
    // For a list that leaves values of the type specification out (or renames them): the index
    // among the type's values of each entry. Empty when entry i is the type's value i.
    std::vector<int> specIndices;

    // Removes entry i and, when the list carries states, its state.
    void Erase(std::size_t i) {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < icons.size()) {
            icons.erase(icons.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (i < specIndices.size()) {
            specIndices.erase(specIndices.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
};

constexpr std::uint16_t PopupIconMark = 0x8000;

enum class TStrDefine : std::uint8_t {
    defValue = 0,
    defValueAndChars = 1,
    defValueAndNums = 2,
};

// Sort styles of variant lists.
struct TSortStyle {
    static constexpr unsigned eicons = 1;
    static constexpr unsigned used = 2;
    static constexpr unsigned alpha = 4;
};

class TStrgPrev : public TInspItem {
public:
    explicit TStrgPrev(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;

    [[nodiscard]] const std::string& value() const { return m_value; }

protected:
    // Sets the value without notification (hint collection, restoring a value).
    void setValueDirect(std::string_view text) { m_value = text; }

private:
    std::string m_value;
};

class TStrgItem : public TStrgPrev {
public:
    explicit TStrgItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void setText(std::string_view text) override;
    void editKeyPressed(std::string_view editText, int selLength, char& key) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void makeDefines() override;

    [[nodiscard]] int minLength() const { return m_minLength; }
    [[nodiscard]] int maxLength() const { return m_maxLength; }
    void setMinLength(int length) { m_minLength = length; }
    void setMaxLength(int length) { m_maxLength = length; }
    [[nodiscard]] TStrDefine define() const { return m_define; }
    void setDefine(TStrDefine define) { m_define = define; }

private:
    int m_minLength = 0;
    int m_maxLength = -1;
    TStrDefine m_define = TStrDefine::defValue;
};

class TVrntItem : public TStrgPrev {
public:
    explicit TVrntItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;

    // The values offered now (icons filled when IconPopup is set).
    [[nodiscard]] virtual TPopupValues getItems() const;
    [[nodiscard]] int getItemsCount() const;
    [[nodiscard]] TPopupValues getSortedItems(unsigned styleMask) const;
    [[nodiscard]] int getIndex() const;
    void setIndex(int index);

    // Negative, zero or positive by the item's sort styles.
    [[nodiscard]] int compareVariants(std::string_view a, std::uint16_t iconA, std::string_view b,
                                      std::uint16_t iconB, unsigned styles) const;
    // Sorts entries first..last with their icons (the order of equal entries is kept).
    void sortVariants(TPopupValues& list, int first, int last, unsigned styles) const;
    // One plain hint per value; nullopt when collecting failed.
    [[nodiscard]] std::optional<std::vector<std::string>>
    getVariantHints(const std::vector<std::string>& values);

    [[nodiscard]] bool iconPopup() const { return m_iconPopup; }
    void setIconPopup(bool on) { m_iconPopup = on; }
    [[nodiscard]] bool canDelete() const { return m_canDelete; }
    void setCanDelete(bool on) { m_canDelete = on; }
    [[nodiscard]] unsigned sortStyle() const { return m_sortStyle; }
    void setSortStyle(unsigned style) { m_sortStyle = style; }

private:
    int showPopup(IInspectorBox* box);
    int stepValue(int delta);

    bool m_iconPopup = false;
    bool m_canDelete = false;
    unsigned m_sortStyle = 0;
};

// A mark of one value of an enumeration: an error or a warning with its text.
struct TValueMark {
    enum class TKind : std::uint8_t { None = 0, Error = 1, Warning = 2 };
    TKind kind = TKind::None;
    std::string text;
};

class TEnumItem : public TInspItem {
public:
    explicit TEnumItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    // Accepts nullptr or a TEnumSpec; throws "Invalid class typecast" for another class.
    void setTypeSpec(TTypeSpec* spec) override;
    int autoconnect(int a, int b, int c, int d) override;

    [[nodiscard]] virtual TPopupValues getItems() const;

    void setIndex(int index);
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] int getEnumItemCount() const;
    // The descriptions of the values, nullptr when the type specification has none.
    [[nodiscard]] const std::vector<std::string>* getEnumHints() const;
    void setValueError(int index, std::string_view text);
    void setValueWarning(int index, std::string_view text);
    [[nodiscard]] const std::vector<TValueMark>& valueMarks() const { return m_valueMarks; }

    [[nodiscard]] bool getTextValueIndex() const { return m_getTextValueIndex; }
    void setGetTextValueIndex(bool on) { m_getTextValueIndex = on; }
    [[nodiscard]] bool iconPopup() const { return m_iconPopup; }
    void setIconPopup(bool on) { m_iconPopup = on; }
    [[nodiscard]] bool canDelete() const { return m_canDelete; }
    void setCanDelete(bool on) { m_canDelete = on; }
    [[nodiscard]] const TEnumSpec* enumSpec() const;

protected:
    // Boolean items read their own "Value" key in place of "Index".
    [[nodiscard]] virtual bool hasValueState() const { return false; }
    [[nodiscard]] int valueCount() const;

private:
    void setMark(int index, TValueMark::TKind kind, std::string_view text);
    [[nodiscard]] bool hasErrorMark(int index) const;

    int m_index = -1;
    bool m_getTextValueIndex = true;
    bool m_iconPopup = false;
    std::vector<TValueMark> m_valueMarks;
    bool m_canDelete = false;
};

void RegisterStringItemClasses();

} // namespace ds
