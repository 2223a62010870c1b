/*
 * Declares inspector items whose value is a number with a lower and an upper limit. Callers reach
 * an item as text through the TInspItem overrides or as a number through setValue, and definition
 * and state have separate load and save pairs. An integer item also carries a display radix and a
 * set of enabled radixes, and the two free functions stand between integers and their text. Both
 * families start with the maximum below the minimum.
 */
#pragma once
// The numeric item families: TIntgItem (64-bit integer with a range and display radixes),
// TCardItem (the same class under another name) and TRealItem (floating-point value kept in its
// range). CPU and hardware items derive from them.

#include "items/insp_item.h"
#include "items/items_radix.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// The displayed text of value in a radix; BIN and HEX widths follow the range (see the unit).
[[nodiscard]] std::string IntToRadixStr(TIntgBase radix, std::int64_t maxValue,
                                        std::int64_t minValue, std::int64_t value);

// Named ahead of its definition because ParseIntgText takes the item by reference before the class
// body appears.
class TIntgItem;
// Parses an edit text: "B:", "O:", "D:", "H:" prefixes, "0x" and "$" for hexadecimal, else the
// item's current radix. Throws "Unsupported number format" and the radix parser's errors.
[[nodiscard]] std::int64_t ParseIntgText(const TIntgItem& item, std::string_view text);

class TIntgItem : public TInspItem {
public:
    explicit TIntgItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    void editKeyPressed(std::string_view editText, int selLength, char& key) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void check() override;
    [[nodiscard]] int compareValue(const TInspItem* other) const override;
    void init() override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;

    // These three setters are virtual, so a derived item can act on a change of radix or value;
    // the limit setters below are not, so a derived item can't intercept them through a base
    // pointer.
    virtual void setEnabledRadix(TIntgBases bases);
    virtual void setValueRadix(TIntgBase radix);
    virtual void setValue(std::int64_t value);

    void setMinValue(std::int64_t value);
    void setMaxValue(std::int64_t value);
    [[nodiscard]] int enabledRadixCount() const;
    [[nodiscard]] bool getExtraHintEnabled() const { return m_extraHintEnabled; }
    void setExtraHintEnabled(bool on) { m_extraHintEnabled = on; }
    [[nodiscard]] bool getChangeValueIntoRange() const { return m_changeValueIntoRange; }
    void setChangeValueIntoRange(bool on) { m_changeValueIntoRange = on; }

    [[nodiscard]] TIntgBase valueRadix() const { return m_valueRadix; }
    [[nodiscard]] std::int64_t minValue() const { return m_minValue; }
    [[nodiscard]] std::int64_t maxValue() const { return m_maxValue; }
    [[nodiscard]] std::int64_t value() const { return m_value; }
    [[nodiscard]] TIntgBases enabledRadix() const { return m_enabledRadix; }
    // An upper bound applies only when it is not below the lower bound.
    [[nodiscard]] bool hasUpperBound() const { return m_maxValue >= m_minValue; }

private:
    // A negative image index, a field inherited from the base, means that no radix button is
    // shown; index 0 already counts as shown.
    [[nodiscard]] bool radixButtonShown() const { return m_imageIndex >= 0; }
    // The base arrives as a plain integer and not as a TIntgBase, so a number that names no radix
    // can reach this method and has to be expected here.
    void applyState(std::int64_t value, std::int64_t base);

    TIntgBase m_valueRadix = TIntgBase::radix10;
    // The starting pair 0 and -1 gives hasUpperBound() == false, since -1 >= 0 fails. With 0 and 0
    // the bound applies and 0 is the largest value; with 10 and 5 it does not apply.
    std::int64_t m_minValue = 0;
    std::int64_t m_maxValue = -1;
    std::int64_t m_value = 0;
    // Starts with the single radix that m_valueRadix starts with, so the display radix of a new
    // item is among the enabled ones.
    TIntgBases m_enabledRadix = TIntgBases{TIntgBase::radix10};
    bool m_extraHintEnabled = false;
    bool m_changeValueIntoRange = true;
};

// Overrides the class name alone, so a dynamic_cast to TIntgItem accepts this item too and a
// change to TIntgItem changes both classes.
class TCardItem : public TIntgItem {
public:
    using TIntgItem::TIntgItem;
    [[nodiscard]] std::string_view className() const override;
};

class TRealItem : public TInspItem {
public:
    explicit TRealItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    void editKeyPressed(std::string_view editText, int selLength, char& key) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    [[nodiscard]] int compareValue(const TInspItem* other) const override;
    void init() override;

    virtual void setValue(double value);
    // Virtual, unlike TIntgItem::value(), so a derived item can supply its value from elsewhere.
    // Code that needs the effective value has to call this and not rely on the stored field.
    [[nodiscard]] virtual double getValue() const { return m_value; }
    void setMinValue(double value);
    void setMaxValue(double value);
    [[nodiscard]] double minValue() const { return m_minValue; }
    [[nodiscard]] double maxValue() const { return m_maxValue; }
    [[nodiscard]] bool showHighPrecision() const { return m_showHighPrecision; }
    void setShowHighPrecision(bool on) { m_showHighPrecision = on; }

private:
    // As with the integer item, the maximum starts one below the minimum, so the initial pair does
    // not describe a usable interval.
    double m_minValue = 0;
    double m_maxValue = -1.0;
    double m_value = 0;
    bool m_showHighPrecision = false;
};

void RegisterNumericItemClasses();

} // namespace ds
