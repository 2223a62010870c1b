#pragma once
// TIntrItem: the bean property that chooses an interrupt vector of the target CPU for a kind of
// interrupt, follows its source peripheral when the user cannot edit it, registers itself with
// its priority as a user of the vector and checks the vector against the kind and the source.
// TIntrSrcPrphItem: the peripheral chosen for a given interrupt item. Both are owned by their
// bean's property list.

#include "hwitems/prph_item.h"

#include "cpu/priority_users.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class TPrioItem;

enum class TIntrType : std::uint8_t {
    intrNORMAL,
    intrEXTERNAL,
    intrCOMPARE,
    intrCAPTURE,
    intrFREERUN,
    intrCFPI,
    intrCOUNTER,
    intrSERIAL_RXD,
    intrSERIAL_TXD,
    intrSERIAL_SPEC,
    intrCAN_RXD,
    intrCAN_TXD,
    intrCAN_SPEC,
    intrANY,
};

// The persisted text of a kind ("normal" ... "any").
[[nodiscard]] std::string_view IntrTypeText(TIntrType type);

// The bits of the interrupt item's own flags.
struct TIntrFlag {
    static constexpr std::uint8_t Requested = 1U << 0;
    static constexpr std::uint8_t Used = 1U << 1;
    static constexpr std::uint8_t UsedOnlyOnce = 1U << 2;
    static constexpr std::uint8_t ResetEnabled = 1U << 3;
};

class TIntrItem final : public TPrphItem, public IPriorityUserItem {
public:
    static constexpr std::string_view NoOverflowMode = "no overflow mode";
    static constexpr std::string_view SharedRtiInterrupt = "Shared RTI interrupt";
    static constexpr std::string_view CounterHoldsMaximum = "counter holds maximal value";

    explicit TIntrItem(TInspList* owner);
    ~TIntrItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void do_alloc(bool flag) override;
    void do_dealloc(bool flag) override;
    void makeDefines() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void checkValue(std::string_view value) override;
    void itemChanged(TInspItem* item) override;

    void RegisterPriorityUser();
    void UnregisterPriorityUser();
    // Whether beans other than one use the vector; false without a CPU.
    [[nodiscard]] bool IsShared(std::string_view vector) const;

    // --- properties -------------------------------------------------------------------------
    [[nodiscard]] TPrphItem* IntSrcPeriphery() const { return m_source; }
    void SetIntSrcPeriphery(TPrphItem* item) { m_source = item; }
    [[nodiscard]] TPrioItem* IntPriority() const { return m_priority; }
    void SetIntPriority(TPrioItem* item) { m_priority = item; }
    [[nodiscard]] TIntrType IntType() const { return m_type; }
    // Sets the kind's required, forbidden and alternative features.
    void SetIntType(TIntrType type);
    [[nodiscard]] bool IntRequested() const { return hasIntrFlag(TIntrFlag::Requested); }
    void SetIntRequested(bool on) { setIntrFlag(TIntrFlag::Requested, on); }
    [[nodiscard]] bool IntUsed() const { return hasIntrFlag(TIntrFlag::Used); }
    void SetIntUsed(bool on) { setIntrFlag(TIntrFlag::Used, on); }
    [[nodiscard]] bool IntUsedOnlyOnce() const { return hasIntrFlag(TIntrFlag::UsedOnlyOnce); }
    void SetIntUsedOnlyOnce(bool on) { setIntrFlag(TIntrFlag::UsedOnlyOnce, on); }
    [[nodiscard]] bool IntResetEnabled() const { return hasIntrFlag(TIntrFlag::ResetEnabled); }
    // Sets the kind again, so reset vectors are offered or forbidden at once.
    void SetIntResetEnabled(bool on);

    // --- IPriorityUserItem ------------------------------------------------------------------
    [[nodiscard]] IDeviceOwner* OwnerBean() const override;
    void Recheck() override { checkIt_Ex(); }

protected:
    // A value naming no vector gets the interrupt item's own message.
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    [[nodiscard]] bool hasIntrFlag(std::uint8_t bit) const { return (m_intFlags & bit) != 0; }
    void setIntrFlag(std::uint8_t bit, bool on);
    void checkEmptyValue();
    void checkSource(std::string_view value);
    void checkUsedOnlyOnce(std::string_view value);
    // The vector the item takes from its source when the user cannot choose one.
    void followSource();
    [[nodiscard]] std::string sourceVector(std::string_view source);
    [[nodiscard]] std::string counterVector(std::string_view source) const;

    TPrphItem* m_source = nullptr;
    TPrioItem* m_priority = nullptr;
    std::uint8_t m_intFlags = 0;
    TIntrType m_type = TIntrType::intrNORMAL;
};

// The peripheral serving a given interrupt item: only devices that have an interrupt are offered,
// and a compare channel of a reloading counter allocates the counter.
class TIntrSrcPrphItem final : public TPrphItem {
public:
    explicit TIntrSrcPrphItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    [[nodiscard]] TPopupValues true_getItems(bool withStates) const override;
    void checkValue(std::string_view value) override;
    void itemChanged(TInspItem* item) override;
    void allocInCpu() override;
    void deallocInCpu() override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;

    [[nodiscard]] TIntrItem* Interrupt() const { return m_interrupt; }
    void SetInterrupt(TIntrItem* item) { m_interrupt = item; }

private:
    // The reloading counter allocated in place of the channel; empty when none.
    [[nodiscard]] std::string reloadCounter() const;

    TIntrItem* m_interrupt = nullptr;
    std::string m_heldCounter;
};

} // namespace ds
