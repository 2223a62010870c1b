#pragma once
// THistItem: a variant item whose drop-down list offers the values entered before. Values live
// in named histories of the status record, shared by every history item naming the same
// history, in memory only.

#include "items/strg_items.h"

#include "foundation/ascii.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Histories by name (letter case ignored); each holds its values once, compared ignoring case,
// in the order they were first entered.
using THistoryLists = std::map<std::string, std::vector<std::string>, TextLess>;

[[nodiscard]] const std::vector<std::string>* FindHistory(const THistoryLists& histories,
                                                          std::string_view name);
void EnsureHistory(THistoryLists& histories, std::string_view name);
// Replaces (or adds) the history; throws "Cannot define history without name".
void DefineHistory(THistoryLists& histories, std::string_view name,
                   std::vector<std::string> values);
// Appends value when the history exists and holds no equal value (letter case ignored).
void AddToHistory(THistoryLists& histories, std::string_view name, std::string_view value);

class THistItem : public TVrntItem {
public:
    explicit THistItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void setText(std::string_view text) override;
    [[nodiscard]] TPopupValues getItems() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;

    void setHistoryId(std::string_view name);
    [[nodiscard]] const std::string& historyId() const { return m_historyId; }
    [[nodiscard]] bool autoHistory() const { return m_autoHistory; }
    void setAutoHistory(bool on) { m_autoHistory = on; }

private:
    [[nodiscard]] THistoryLists* histories() const;

    std::string m_historyId;
    bool m_autoHistory = true;
};

void RegisterHistoryItemClasses();

} // namespace ds
