/*
 * Keeps each row of the timing dialog's value list as one string, label and value joined by ": ",
 * and splits it again when either part is asked for. Load fixes the setting and builds the rows;
 * the edits then rebuild whole row strings, so label and value are never stored apart. The getters
 * go by row position and not by setting, so the caller has to ask for the ones that fit the
 * setting it loaded. The free functions work on plain value lists, and the speed mode guard is
 * independent of the rows.
 */
#include "hwitems/timing_value_rows.h"

#include <algorithm>

namespace ds {

namespace {

constexpr std::string_view InitLabel = "Init.value";

std::string ModeLabel(std::size_t n) {
    return "Mode " + std::to_string(n);
}

} // namespace

void TTimingValueRows::Load(std::uint8_t setting, std::string_view initValue, const TLines& list,
                            std::string_view lowLimit, std::string_view highLimit) {
    m_setting = setting;
    m_rows.clear();
    m_selected = -1;
    if (setting == TTotalTiming::FromList) {
        m_rows.push_back(std::string(InitLabel) + ": " + std::string(initValue));
        // MaxRows counts the initial value's row too, so at most 15 modes are loaded and later
        // list entries get no row.
        for (std::size_t n = 0; n < list.size() && m_rows.size() < MaxRows; ++n) {
            m_rows.push_back(ModeLabel(n + 1) + ": " + list[n]);
        }
    } else if (setting == TTotalTiming::FromInterval) {
        m_rows.push_back(std::string(InitLabel) + ": " + std::string(initValue));
        m_rows.push_back("Low limit: " + std::string(lowLimit));
        m_rows.push_back("High limit: " + std::string(highLimit));
    }
    if (!m_rows.empty()) {
        m_selected = 0;
    }
}

void TTimingValueRows::Select(int row) {
    if (m_rows.empty()) {
        m_selected = -1;
        return;
    }
    m_selected = std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
}

// Splits at the first ": ", which no label contains, so a value may hold that text itself. A row
// index out of range, negative ones included, throws from at().
std::string TTimingValueRows::Label(int row) const {
    const std::string& text = m_rows.at(static_cast<std::size_t>(row));
    return text.substr(0, text.find(": "));
}

std::string TTimingValueRows::Value(int row) const {
    const std::string& text = m_rows.at(static_cast<std::size_t>(row));
    const auto at = text.find(": ");
    return at == std::string::npos ? std::string{} : text.substr(at + 2);
}

bool TTimingValueRows::CanAdd() const {
    return m_setting == TTotalTiming::FromList && m_rows.size() < MaxRows;
}

bool TTimingValueRows::CanDelete() const {
    return m_setting == TTotalTiming::FromList && m_selected > 0;
}

bool TTimingValueRows::Add(std::string_view unit) {
    if (!CanAdd()) {
        return false;
    }
    // The size before the push is the new mode's number, because row 0 is the initial value: with
    // 3 rows present the new one is "Mode 3".
    m_rows.push_back(ModeLabel(m_rows.size()) + ": " + " " + std::string(unit));
    m_selected = static_cast<int>(m_rows.size()) - 1;
    return true;
}

bool TTimingValueRows::Delete() {
    if (!CanDelete()) {
        return false;
    }
    // CanDelete has ensured an index of at least 1, so the initial value cannot be erased here.
    m_rows.erase(m_rows.begin() + m_selected);
    Renumber();
    m_selected = std::min(m_selected, static_cast<int>(m_rows.size()) - 1);
    return true;
}

void TTimingValueRows::SetValue(std::string_view text) {
    if (m_selected < 0) {
        return;
    }
    auto& row = m_rows[static_cast<std::size_t>(m_selected)];
    row = Label(m_selected) + ": " + std::string(text);
}

// Only values travel, labels stay in place. Row 0 takes part, so a mode dropped there becomes the
// initial value. The selected index is left unchanged.
void TTimingValueRows::Move(int from, int to) {
    const int count = static_cast<int>(m_rows.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) {
        return;
    }
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(Value(i));
    }
    std::string moved = values[static_cast<std::size_t>(from)];
    values.erase(values.begin() + from);
    // The target index applies after the erase: with A, B, C, D, moving 1 to 3 leaves A, C, D and
    // then gives A, C, D, B. Index to is at most count - 1, which is then the end position.
    values.insert(values.begin() + to, std::move(moved));
    for (int i = 0; i < count; ++i) {
        m_rows[static_cast<std::size_t>(i)] = Label(i) + ": " + values[static_cast<std::size_t>(i)];
    }
}

TLines TTimingValueRows::ListValues() const {
    TLines values;
    for (int i = 1; i < static_cast<int>(m_rows.size()); ++i) {
        values.push_back(Value(i));
    }
    return values;
}

std::string TTimingValueRows::LowLimit() const {
    return m_rows.size() > 1 ? Value(1) : "";
}
std::string TTimingValueRows::HighLimit() const {
    return m_rows.size() > 2 ? Value(2) : "";
}

// Relabels every row after the first as a mode, so it suits the list setting only; Delete, its
// caller, ensures that.
void TTimingValueRows::Renumber() {
    for (std::size_t n = 1; n < m_rows.size(); ++n) {
        m_rows[n] = ModeLabel(n) + ": " + Value(static_cast<int>(n));
    }
}

namespace {

// A row left without a number (Add, then nothing typed) holds no value of the list.
bool BlankValue(std::string_view value) {
    return value.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

std::vector<std::string> ListDuplicateQuestions(std::string_view initValue, const TLines& list) {
    std::vector<std::string> questions;
    const auto init = std::find(list.begin(), list.end(), initValue);
    if (init != list.end() && !BlankValue(initValue)) {
        const std::string n = std::to_string(init - list.begin() + 1);
        questions.push_back("Mode " + n + " and initialization value are the same. Mode " + n +
                            " will be removed. Continue?");
    }
    for (std::size_t k = list.size(); k-- > 0;) {
        // Finds the first equal entry, so for 1, 2, 1 the entry at k = 2 gives j = 0 and the
        // question names modes 1 and 3.
        const auto j = std::find(list.begin(), list.end(), list[k]) - list.begin();
        if (static_cast<std::size_t>(j) < k && !BlankValue(list[k])) {
            questions.push_back("Mode " + std::to_string(j + 1) + " and mode " +
                                std::to_string(k + 1) + " are the same. Mode " +
                                std::to_string(k + 1) + " will be removed. Continue?");
        }
    }
    return questions;
}

TLines ListWithoutDuplicates(std::string_view initValue, const TLines& list) {
    TLines kept;
    for (const std::string& value : list) {
        // Comparison is by exact text, so equal times written differently both stay.
        if (!BlankValue(value) && value != initValue &&
            std::find(kept.begin(), kept.end(), value) == kept.end()) {
            kept.push_back(value);
        }
    }
    return kept;
}

TSpeedModeRestore::TSpeedModeRestore(TCpu* cpu) : m_cpu(cpu) {
    if (m_cpu != nullptr) {
        m_mode = m_cpu->CurrentSpeedMode();
    }
}

TSpeedModeRestore::~TSpeedModeRestore() {
    // Skips the switch when the mode is already right. The CPU must outlive the guard.
    if (m_cpu != nullptr && m_cpu->CurrentSpeedMode() != m_mode) {
        (void)m_cpu->SetSpeedMode(m_mode);
    }
}

} // namespace ds
