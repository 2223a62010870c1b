/*
 * Implements the inspector items for a yes/no choice, a date and a time of day, each with its text
 * form, user actions, stored fields and generated symbols. The boolean is an enumeration whose
 * first entry means true; date and time are doubles, the date counting days and the time being a
 * fraction of a day. Edits of a date or time pass through setDate or setTime, which clamp to the
 * limits and report the change. New date and time items start from one replaceable clock shared by
 * the whole program.
 */
#include "items/bool_date_items.h"

#include "items/date_time_text.h"
#include "items/i_inspector_box.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "platform/local_time.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace ds {

namespace {

// Returns a reference to the one stored function pointer, so SetItemDateTimeSource can replace it
// through the same call. As a local static it is set up on first use, which also serves items
// built during static initialization.
TDateTimeSource& DateTimeSource() {
    static TDateTimeSource source = &LocalNowDateTime;
    return source;
}

constexpr std::int16_t ToggleImage = 10; // "INSP_CHG"
constexpr std::int16_t ListImage = 0;    // "INSP_LIST"
constexpr std::int16_t MoreImage = 1;    // "INSP_MORE"

// Symbols of a date or time item's parts: "S" + part, or the bare part names when the symbol
// is empty or begins with "_".
std::string PartPrefix(const std::string& symbol) {
    // "Dt" gives names such as DtDay, while "_x" and an empty symbol both give plain Day. Two
    // items without a usable symbol therefore define the same names.
    return symbol.empty() || symbol.front() == '_' ? std::string() : symbol;
}

// Moves x into [lo, hi] when lo < hi, beeping for each correction.
double ClampToRange(double x, double lo, double hi, TKS_Sts* status) {
    // Limits that are equal or reversed switch the check off; the 0 and 0 set by init thus mean no
    // limits. With 100 and 200, a value of 250 beeps and becomes 200.
    if (!(lo < hi)) {
        return x;
    }
    if (x < lo) {
        ItemBeep(status);
        return lo;
    }
    if (x > hi) {
        ItemBeep(status);
        return hi;
    }
    return x;
}

} // namespace

// The first call fetches the stored function, the second runs it.
double ItemNow() {
    return DateTimeSource()();
}

void SetItemDateTimeSource(TDateTimeSource source) {
    // Null brings back the local clock, so the stored pointer is not null when ItemNow calls it.
    DateTimeSource() = source != nullptr ? source : &LocalNowDateTime;
}

// --- TBoolItem -------------------------------------------------------------------------------

TBoolItem::TBoolItem(TInspList* owner) : TEnumItem(owner) {
    TBoolItem::init();
}

std::string_view TBoolItem::className() const {
    return "TBoolItem";
}

void TBoolItem::init() {
    TEnumItem::init();
    m_imageIndex = ToggleImage;
    setFlag(TItemFlag::EditLine, false);
}

void TBoolItem::assign(const TInspItem& source) {
    TEnumItem::assign(source);
    if (const auto* other = dynamic_cast<const TBoolItem*>(&source); other != nullptr) {
        // The default must come along, because isTrue falls back to it while no entry is selected.
        m_defaultValue = other->m_defaultValue;
        m_popup = other->m_popup;
    }
}

bool TBoolItem::isTrue() const {
    // Index 0 is true and -1 means nothing selected, which yields the default. Any other index is
    // false, so entries after the second of a longer enumeration also read as false.
    return index() == -1 ? m_defaultValue : index() == 0;
}

void TBoolItem::setValue(bool value) {
    setIndex(value ? 0 : 1);
}

void TBoolItem::setPopup(bool popup) {
    if (popup == m_popup) {
        return;
    }
    m_popup = popup;
    // The image follows the mode: a list when the button opens the choices, a toggle when it flips
    // the value. Setting m_popup alone would leave the old image.
    m_imageIndex = popup ? ListImage : ToggleImage;
    invalidate();
}

void TBoolItem::setTypeSpec(TTypeSpec* spec) {
    if (spec != nullptr) {
        // setValue selects index 0 or 1, so the enumeration needs at least two entries. A null
        // spec passes, and the check runs before the inherited call so that a rejected spec
        // changes nothing.
        const auto* enumSpec = dynamic_cast<const TEnumSpec*>(spec);
        if (enumSpec == nullptr || enumSpec->Items.size() < 2) {
            throw std::runtime_error("Not a BOOL typespec");
        }
    }
    TEnumItem::setTypeSpec(spec);
}

int TBoolItem::action(IInspectorBox* box, int code, int x, int y) {
    const bool toggleCode = code == TActionCode::NameDoubleClick ||
                            code == TActionCode::ValueDoubleClick || code == TActionCode::Button1 ||
                            code == TActionCode::Enter;
    // In popup mode these codes fall through to the inherited action instead of flipping the
    // value.
    if (toggleCode && !m_popup) {
        setValue(!isTrue());
        return TActionResult::ValueChanged;
    }
    if (code == TActionCode::AltUp || code == TActionCode::AltDown) {
        // AltUp asks for true and AltDown for false. If the value already reads that way, nothing
        // is set: with index -1 and a true default, AltUp returns None and the index stays -1.
        const bool wanted = code == TActionCode::AltUp;
        if (isTrue() == wanted) {
            return TActionResult::None;
        }
        setValue(wanted);
        return TActionResult::ValueChanged;
    }
    return TEnumItem::action(box, code, x, y);
}

void TBoolItem::loadItem(const TLines& lines, int& cursor) {
    TEnumItem::loadItem(lines, cursor);
    m_defaultValue = ReadBoolField(lines, cursor, "DefaultValue", m_defaultValue);
    setPopup(ReadBoolField(lines, cursor, "Popup", m_popup));
    // The stored default doubles as the item's value, so it is selected after being read and
    // replaces whatever index the inherited load left.
    setValue(m_defaultValue);
}

void TBoolItem::saveItem(TLines& lines) const {
    // The current value becomes the default before writing, even though the method is const,
    // because loadItem restores the value from that field. With a true default and index 1, false
    // is written and loading selects index 1 again.
    m_defaultValue = isTrue();
    TEnumItem::saveItem(lines);
    WriteBoolField(lines, "DefaultValue", m_defaultValue);
    WriteBoolField(lines, "Popup", m_popup);
}

void TBoolItem::loadState(const TLines& lines, int& cursor) {
    TEnumItem::loadState(lines, cursor);
    if (const auto value = ReadStateBool(*this, lines, cursor, "Value", m_defaultValue)) {
        setValue(*value);
    }
}

void TBoolItem::saveState(TLines& lines) const {
    TEnumItem::saveState(lines);
    // Writes the resolved value, so an item with nothing selected is saved as its default and
    // comes back with a real selection.
    WriteBoolField(lines, "Value", isTrue());
}

void TBoolItem::makeDefines() {
    if (!getTextValueIndex()) {
        TEnumItem::makeDefines();
        return;
    }
    // In this mode the symbol's existence carries the answer: true defines it with empty text,
    // false defines nothing.
    if (isTrue() && !symbol().empty()) {
        defineSymbol(symbol(), "");
    }
}

int TBoolItem::autoconnect(int, int, int, int) {
    if (!hasError() || getReadOnly()) {
        return 0;
    }
    // With two values the other one is the only candidate. It is taken without checking whether
    // the error goes away, and 1 reports the change.
    setValue(!isTrue());
    return 1;
}

// --- TDateItem -------------------------------------------------------------------------------

TDateItem::TDateItem(TInspList* owner) : TInspItem(owner) {
    TDateItem::init();
}

std::string_view TDateItem::className() const {
    return "TDateItem";
}

void TDateItem::init() {
    TInspItem::init();
    m_date = ItemNow();
    m_minDate = 0;
    m_maxDate = 0;
    m_imageIndex = MoreImage;
}

void TDateItem::assign(const TInspItem& source) {
    TInspItem::assign(source);
    if (const auto* other = dynamic_cast<const TDateItem*>(&source); other != nullptr) {
        // The limits go first so that setDate clamps against the copied ones and not against those
        // this item had before.
        m_minDate = other->m_minDate;
        m_maxDate = other->m_maxDate;
        setDate(other->m_date);
    }
}

std::string TDateItem::getText() const {
    return FormatDateTime("ddddd", m_date);
}

void TDateItem::setText(std::string_view text) {
    const std::optional<double> date = ParseShortDate(text);
    if (!date) {
        ItemBeep(status());
        return;
    }
    setDate(*date);
}

void TDateItem::setDate(double date) {
    // Setting the date already held does nothing: no clamping, no beep and no doChanged. A held
    // date that lies outside newly set limits therefore stays.
    if (date == m_date) {
        return;
    }
    m_date = ClampToRange(date, m_minDate, m_maxDate, status());
    doChanged();
}

std::string TDateItem::minDateValue() const {
    return FormatDateTime("ddddd", m_minDate);
}
std::string TDateItem::maxDateValue() const {
    return FormatDateTime("ddddd", m_maxDate);
}

void TDateItem::setMinDateValue(std::string_view text) {
    if (const auto date = ParseShortDate(text)) {
        // Only the limit changes; the held date is not moved into the new range until setDate gets
        // a different date.
        m_minDate = *date;
        return;
    }
    ItemBeep(status());
}

void TDateItem::setMaxDateValue(std::string_view text) {
    if (const auto date = ParseShortDate(text)) {
        m_maxDate = *date;
        return;
    }
    ItemBeep(status());
}

int TDateItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::Button1) {
        // The editor works on a copy, which is taken over only when it returns true; without a box
        // the date stays.
        double chosen = m_date;
        if (box != nullptr && box->ExecuteDateEditor(chosen, x, y, m_minDate, m_maxDate)) {
            setDate(chosen);
        }
        return TActionResult::ValueChanged | TActionResult::Handled;
    }
    if (code == TActionCode::AltLeft || code == TActionCode::AltRight) {
        // One step is one day. At an upper limit of 200, AltRight asks for 201, and setDate beeps
        // and keeps 200.
        setDate(m_date + (code == TActionCode::AltLeft ? -1 : 1));
        return TActionResult::ValueChanged;
    }
    return TInspItem::action(box, code, x, y);
}

void TDateItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    ReportBadNumberField(*this, lines, cursor, "Date");
    // The date is set before the limits are read, so it is clamped only by limits the item already
    // had; after init there are none.
    setDate(ReadFloatField(lines, cursor, "Date", m_date));
    ReportBadNumberField(*this, lines, cursor, "MinDate");
    m_minDate = ReadFloatField(lines, cursor, "MinDate", m_minDate);
    ReportBadNumberField(*this, lines, cursor, "MaxDate");
    m_maxDate = ReadFloatField(lines, cursor, "MaxDate", m_maxDate);
}

void TDateItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteFloatField(lines, "Date", m_date);
    WriteFloatField(lines, "MinDate", m_minDate);
    WriteFloatField(lines, "MaxDate", m_maxDate);
}

void TDateItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    if (const auto date = ReadStateFloat(*this, lines, cursor, "Date", m_date)) {
        setDate(static_cast<double>(*date));
    }
}

void TDateItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteFloatField(lines, "Date", m_date);
}

void TDateItem::makeDefines() {
    TInspItem::makeDefines();
    // The numeric parts and the names of month and weekday all come from the same m_date, so they
    // agree with each other.
    const std::string p = PartPrefix(symbol());
    defineSymbol(p + "Day", FormatDateTime("d", m_date));
    defineSymbol(p + "Month", FormatDateTime("m", m_date));
    defineSymbol(p + "MonthShort", FormatDateTime("mmm", m_date));
    defineSymbol(p + "MonthLong", FormatDateTime("mmmm", m_date));
    defineSymbol(p + "Year", FormatDateTime("yyyy", m_date));
    defineSymbol(p + "DayOfWeek", std::to_string(DayOfWeek(m_date)));
    defineSymbol(p + "DayOfWeekShort", FormatDateTime("ddd", m_date));
    defineSymbol(p + "DayOfWeekLong", FormatDateTime("dddd", m_date));
}

// --- TTimeItem -------------------------------------------------------------------------------

TTimeItem::TTimeItem(TInspList* owner) : TInspItem(owner) {
    TTimeItem::init();
}

std::string_view TTimeItem::className() const {
    return "TTimeItem";
}

void TTimeItem::init() {
    TInspItem::init();
    const double now = ItemNow();
    // Dropping the whole days leaves the time of day: 45000.75 becomes 0.75.
    m_time = now - std::floor(now);
    m_minTime = 0;
    m_maxTime = 0;
    m_timeFormat = TTimeFormat::BY_COMPUTER_LONG;
}

void TTimeItem::assign(const TInspItem& source) {
    TInspItem::assign(source);
    if (const auto* other = dynamic_cast<const TTimeItem*>(&source); other != nullptr) {
        m_minTime = other->m_minTime;
        m_maxTime = other->m_maxTime;
        // A copy shows its time as the original does.
        m_timeFormat = other->m_timeFormat;
        // Comes after the limits, as setTime clamps against them.
        setTime(other->m_time);
    }
}

std::string TTimeItem::getText() const {
    switch (m_timeFormat) {
    case TTimeFormat::BY_COMPUTER_LONG:
        return FormatDateTime("tt", m_time);
    case TTimeFormat::BY_COMPUTER_SHORT:
        return FormatDateTime("t", m_time);
    case TTimeFormat::HH_MM:
        // Minutes are written "n" in these formats, because "m" is the month, as
        // TDateItem::makeDefines uses it.
        return FormatDateTime("hh:nn", m_time);
    case TTimeFormat::HH_MM_SS:
        return FormatDateTime("hh:nn:ss", m_time);
    case TTimeFormat::HH_MM_SS_100:
        return FormatDateTime("hh:nn:ss:zzz", m_time);
    case TTimeFormat::T12_MM:
        return FormatDateTime("hh:nn am/pm", m_time);
    case TTimeFormat::T12_MM_SS:
        return FormatDateTime("hh:nn:ss am/pm", m_time);
    }
    // Each case returns, so this is reached only when m_timeFormat holds a value outside the ones
    // listed.
    throw std::runtime_error("Internal error: Unknown time format");
}

void TTimeItem::setText(std::string_view text) {
    const std::optional<double> time = ParseTime(text);
    if (!time) {
        ItemBeep(status());
        return;
    }
    setTime(*time);
}

void TTimeItem::setTime(double time) {
    // As with setDate, an equal time is no change and skips both the clamping and the notice.
    if (time == m_time) {
        return;
    }
    m_time = ClampToRange(time, m_minTime, m_maxTime, status());
    doChanged();
}

void TTimeItem::setTimeFormat(TTimeFormat format) {
    // Only the display changes, so the item is redrawn and doChanged is not called.
    m_timeFormat = format;
    invalidate();
}

std::string TTimeItem::minTimeValue() const {
    return FormatDateTime("tt", m_minTime);
}
std::string TTimeItem::maxTimeValue() const {
    return FormatDateTime("tt", m_maxTime);
}

void TTimeItem::setMinTimeValue(std::string_view text) {
    if (const auto time = ParseTime(text)) {
        // Stores the limit alone; the time now held is left as it is. Text that does not parse
        // beeps and keeps the old limit.
        m_minTime = *time;
        return;
    }
    ItemBeep(status());
}

void TTimeItem::setMaxTimeValue(std::string_view text) {
    if (const auto time = ParseTime(text)) {
        m_maxTime = *time;
        return;
    }
    ItemBeep(status());
}

void TTimeItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    ReportBadNumberField(*this, lines, cursor, "Time");
    setTime(ReadFloatField(lines, cursor, "Time", m_time));
    ReportBadNumberField(*this, lines, cursor, "MinTime");
    m_minTime = ReadFloatField(lines, cursor, "MinTime", m_minTime);
    ReportBadNumberField(*this, lines, cursor, "MaxTime");
    m_maxTime = ReadFloatField(lines, cursor, "MaxTime", m_maxTime);
    const std::string name = ReadStrField(lines, cursor, "TimeFormat",
                                          TimeFormatNames[static_cast<std::size_t>(m_timeFormat)]);
    // The format is stored by name and its position in TimeFormatNames is the enum value, so the
    // table must keep the order of TTimeFormat. A name found nowhere in it leaves the format as it
    // was.
    for (std::size_t i = 0; i < TimeFormatNames.size(); ++i) {
        if (TimeFormatNames[i] == name) {
            setTimeFormat(static_cast<TTimeFormat>(i));
        }
    }
}

void TTimeItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteFloatField(lines, "Time", m_time);
    WriteFloatField(lines, "MinTime", m_minTime);
    WriteFloatField(lines, "MaxTime", m_maxTime);
    WriteStrField(lines, "TimeFormat", TimeFormatNames[static_cast<std::size_t>(m_timeFormat)]);
}

void TTimeItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    if (const auto time = ReadStateFloat(*this, lines, cursor, "Time", m_time)) {
        setTime(static_cast<double>(*time));
    }
}

void TTimeItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    // The state holds just the time; limits and format belong to saveItem.
    WriteFloatField(lines, "Time", m_time);
}

void TTimeItem::makeDefines() {
    const std::string p = PartPrefix(symbol());
    defineSymbol(p + "Hour", FormatDateTime("h", m_time));
    defineSymbol(p + "Min", FormatDateTime("n", m_time));
    defineSymbol(p + "Sec", FormatDateTime("s", m_time));
}

// Each name here equals what the class returns from className, so a renamed class needs both
// changed together.
void RegisterBoolDateItemClasses() {
    RegisterItemClass("TBoolItem", &MakeItemOfClass<TBoolItem>);
    RegisterItemClass("TDateItem", &MakeItemOfClass<TDateItem>);
    RegisterItemClass("TTimeItem", &MakeItemOfClass<TTimeItem>);
}

} // namespace ds
