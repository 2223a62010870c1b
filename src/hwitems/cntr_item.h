#pragma once
// TCntrItem: the bean property that chooses the counter of a timer of the target CPU, by width,
// external clock, readability and whole-timer use; it checks the compare and capture channel
// items counting on it and registers the counter's interrupt vectors with the CPU bean while it
// holds the counter. TPtrnGnrtItem chooses a pattern generator. Owned by their bean's list.

#include "hwitems/i_counter_source.h"
#include "hwitems/prph_item.h"

#include "cpu/priority_users.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBoolItem;
class TPortItem;

// The register width a counter item asks for; stored in definitions by its text.
enum class TTimerWidth : std::uint8_t {
    twidth_8 = 0,
    twidth_16 = 1,
    twidth_24 = 2,
    twidth_32 = 3,
    twidth_48 = 4,
    twidth_64 = 5,
    twidth_ALL = 6,
};

// "8", "16", "24", "32", "48", "64" or "all".
[[nodiscard]] std::string_view TimerWidthText(TTimerWidth width);
// The feature bit of the width; -1 for twidth_ALL.
[[nodiscard]] int TimerWidthFeature(TTimerWidth width);

class TCntrItem : public TPrphItem, public IPriorityUserItem, public ICounterSource {
public:
    // The placeholder counter of a shared real-time interrupt channel: no device of its own.
    static constexpr std::string_view SharedRtiCounter = "Shared RTI counter";

    explicit TCntrItem(TInspList* owner);
    ~TCntrItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    // Nothing at all for the shared real-time interrupt's counter.
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TPopupValues true_getItems(bool withStates) const override;
    // Also registers the counter's vectors with the CPU bean (counter flag, no level).
    void allocInCpu() override;
    // Also removes exactly the vectors the allocation registered.
    void deallocInCpu() override;
    void checkValue(std::string_view value) override;
    [[nodiscard]] bool GetAllocate() const override;

    // --- IPriorityUserItem ---------------------------------------------------------------------
    [[nodiscard]] IDeviceOwner* OwnerBean() const override;
    void Recheck() override { recheck(); }

    [[nodiscard]] TTimerWidth GetCounterWidth() const { return m_counterWidth; }
    [[nodiscard]] int CounterWidthFeature() const override {
        return TimerWidthFeature(m_counterWidth);
    }
    // Exchanges the width feature among the required features and checks the item again;
    // nothing for the current width.
    void SetCounterWidth(TTimerWidth width);
    [[nodiscard]] bool GetCounterReadable() const { return m_counterReadable; }
    void SetCounterReadable(bool on);
    [[nodiscard]] TInspItem* CfpiItem() const { return m_cfpiItem; }
    [[nodiscard]] TPortItem* ExternClock() const { return m_externClock; }
    [[nodiscard]] TBoolItem* EntireTimer() const { return m_entireTimer; }
    void SetCfpiItem(TInspItem* item) { m_cfpiItem = item; }
    void SetExternClock(TPortItem* item);
    void SetEntireTimer(TBoolItem* item) { m_entireTimer = item; }

    // The channel items counting on this counter; a nil or listed item is not added again.
    void AddCompareItem(TInspItem* item);
    void RemoveCompareItem(TInspItem* item);
    [[nodiscard]] const std::vector<TInspItem*>& CompareItems() const { return m_compareItems; }
    // The vectors registered with the CPU bean while the counter is held.
    [[nodiscard]] const std::vector<std::string>& RegisteredVectors() const { return m_vectors; }

private:
    [[nodiscard]] bool IsReadableCounter(const TCpu& cpu, std::string_view counter) const;
    [[nodiscard]] std::vector<std::string> ClockPins(const TCpu& cpu,
                                                     std::string_view counter) const;
    // Steps of the value check after the kind: false when nothing more is to be tested.
    bool CheckKindAndWidth(const TCpu& cpu, const std::string& value);
    void CheckChannelItems(const TCpu& cpu, const std::string& value);
    void CheckExternClock(const TCpu& cpu, const std::string& value);
    void CheckCompareChannel(const TCpu& cpu, const std::string& value);
    void CheckEntireTimer(const TCpu& cpu);
    void UnregisterVectors();

    TInspItem* m_cfpiItem = nullptr;
    TPortItem* m_externClock = nullptr;
    TBoolItem* m_entireTimer = nullptr;
    bool m_counterReadable = false;
    TTimerWidth m_counterWidth = TTimerWidth::twidth_ALL;
    // Not owned: the channel items leave the list when they are prepared for destruction.
    std::vector<TInspItem*> m_compareItems;
    std::vector<std::string> m_vectors;
    TCpu* m_vectorsCpu = nullptr;
};

class TPtrnGnrtItem final : public TPrphItem {
public:
    explicit TPtrnGnrtItem(TInspList* owner);
    ~TPtrnGnrtItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
};

} // namespace ds
