#pragma once
// TSignName: the bean property naming the signals of a pin or port, a comma-separated list of
// identifiers, one per bit of its linked pin or port item. The names are registered in the
// status record so that one name serves one signal of the project. Owned by its bean's list.

#include "items/i_signal_name_item.h"
#include "items/strg_items.h"

#include "foundation/name_registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TPortItem;

class TSignName final : public TStrgPrev, public ISignalNameItem, public INameHolder {
public:
    explicit TSignName(TInspList* owner);
    ~TSignName() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void prepare_destroy() override;
    // Registrations follow the names only when the whole new text is taken.
    void setText(std::string_view text) override;
    void itemChanged(TInspItem* item) override;
    void check() override;
    // "Pin_Link" must name a pin or port item.
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;

    [[nodiscard]] int GetSignalCount() const override;
    // A port with one name gives that name and the bit number for every bit.
    [[nodiscard]] std::string GetSignalName(int bit) const override;
    [[nodiscard]] std::string GetSignalPinText() const override;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> GetSignalPins() const override;
    void RecheckName() override { checkIt_Ex(); }

    [[nodiscard]] TPortItem* Pin() const { return m_pin; }
    void SetPin(TPortItem* pin) { m_pin = pin; }

    // The names of a value: split at commas, blanks around each name dropped; none for "".
    [[nodiscard]] static std::vector<std::string> ParseNames(std::string_view text);

private:
    // The bean is enabled and, inside an event, the event is selected.
    [[nodiscard]] bool NamesCount() const;
    // The imported component's new name would make this name (the item's group symbol after
    // it): the change is left to the import.
    [[nodiscard]] bool StopsImport(std::string_view name) const;
    void UnregisterAll();

    std::vector<std::string> m_signalList;
    TPortItem* m_pin = nullptr;
};

} // namespace ds
