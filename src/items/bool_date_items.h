#pragma once
// TBoolItem (a yes/no property over a two-value type specification, toggled or chosen from a
// list; the item an EnableItem points to), TDateItem and TTimeItem (a date or a time of day
// with an optional range). All three define symbols for the macro language.

#include "items/strg_items.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// Now as days since 30 December 1899 (local time); tests set a fixed source.
using TDateTimeSource = double (*)();
[[nodiscard]] double ItemNow();
void SetItemDateTimeSource(TDateTimeSource source);

class TBoolItem : public TEnumItem {
public:
    explicit TBoolItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;
    int autoconnect(int a, int b, int c, int d) override;
    // Throws "Not a BOOL typespec" for a specification with fewer than two values.
    void setTypeSpec(TTypeSpec* spec) override;
    [[nodiscard]] bool canEnableItems() const override { return true; }
    [[nodiscard]] bool enablesValue() const override { return isTrue(); }

    [[nodiscard]] virtual bool getValue() const { return isTrue(); }
    [[nodiscard]] bool isTrue() const;
    void setValue(bool value);
    void setPopup(bool popup);
    [[nodiscard]] bool popup() const { return m_popup; }
    [[nodiscard]] bool defaultValue() const { return m_defaultValue; }
    void setDefaultValue(bool value) { m_defaultValue = value; }

protected:
    [[nodiscard]] bool hasValueState() const override { return true; }

private:
    // Saving a definition makes the current value the default, so a saved definition loads
    // back with the value it had.
    mutable bool m_defaultValue = false;
    bool m_popup = false;
};

enum class TTimeFormat : std::uint8_t {
    BY_COMPUTER_LONG = 0,
    BY_COMPUTER_SHORT = 1,
    HH_MM = 2,
    HH_MM_SS = 3,
    HH_MM_SS_100 = 4,
    T12_MM = 5,
    T12_MM_SS = 6,
};
// How item files and item attributes name each time format, by its number.
inline constexpr std::array<std::string_view, 7> TimeFormatNames = {
    "PC_LONG", "PC_SHORT", "HH_MM", "HH_MM_SS", "HH_MM_SS_100", "12_MM", "12_MM_SS"};

class TDateItem : public TInspItem {
public:
    explicit TDateItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;

    void setDate(double date);
    [[nodiscard]] double date() const { return m_date; }
    [[nodiscard]] double minDate() const { return m_minDate; }
    [[nodiscard]] double maxDate() const { return m_maxDate; }
    void setMinDate(double date) { m_minDate = date; }
    void setMaxDate(double date) { m_maxDate = date; }
    [[nodiscard]] std::string minDateValue() const;
    [[nodiscard]] std::string maxDateValue() const;
    // A text that is not a date beeps and keeps the bound.
    void setMinDateValue(std::string_view text);
    void setMaxDateValue(std::string_view text);

private:
    double m_date = 0;
    double m_minDate = 0;
    double m_maxDate = 0;
};

class TTimeItem : public TInspItem {
public:
    explicit TTimeItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    // Throws "Internal error: Unknown time format" for a format outside the table.
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;

    void setTime(double time);
    void setTimeFormat(TTimeFormat format);
    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] double minTime() const { return m_minTime; }
    [[nodiscard]] double maxTime() const { return m_maxTime; }
    void setMinTime(double time) { m_minTime = time; }
    void setMaxTime(double time) { m_maxTime = time; }
    [[nodiscard]] TTimeFormat timeFormat() const { return m_timeFormat; }
    [[nodiscard]] std::string minTimeValue() const;
    [[nodiscard]] std::string maxTimeValue() const;
    void setMinTimeValue(std::string_view text);
    void setMaxTimeValue(std::string_view text);

private:
    double m_time = 0;
    double m_minTime = 0;
    double m_maxTime = 0;
    TTimeFormat m_timeFormat = TTimeFormat::BY_COMPUTER_LONG;
};

void RegisterBoolDateItemClasses();

} // namespace ds
