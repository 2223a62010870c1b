#pragma once
// The Peripheral Inspector's "Peripheral Initialization" logic: the peripheral selector over the
// CPU's inspector peripherals (modules and timer groups offered once), the register list of the
// selected peripheral (sorted by address or name, neighbours grouped), and the values the
// beans' drivers will write, collected by a register-initialisation run of every driver and
// merged across registers that share addresses. The window owns it.

#include "cpuviews/register_rows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TBean;
class TCpu;
class TInspList;
class TProject;
class TRegsGrupBitsItem;

class IPrphInspView {
public:
    virtual ~IPrphInspView();
    // The selector's names and the selected index (-1 for none).
    virtual void ShowSelector(const std::vector<std::string>& names, int selected) = 0;
    // The rows to show; nullptr for none. The presenter keeps the list.
    virtual void ShowList(TInspList* list) = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // The mode changed: 1 Peripheral Usage, 2 Peripheral Initialization.
    virtual void ShowMode(int mode) = 0;
};

// One register's part of the initialization values for merging overlaps: its first byte
// address (times the address unit), its size in bytes, and the bits written 0 and 1.
struct TRegisterInit {
    std::int64_t address = -1;
    int size = 0;
    std::uint64_t zeros = 0;
    std::uint64_t ones = 0;
};

// Makes the values of two registers that share bytes agree: each byte takes the bits both write.
// False (nothing changed) when one is unusable or their span exceeds the 8 bytes of a 64-bit
// value.
bool MergeOverlap(TRegisterInit& a, TRegisterInit& b, bool bigEndian);

// A register's sort key: its address as a signed 32-bit number (the low 32 bits), 0 without
// a description. Throws the conversion error for an address that is no number.
[[nodiscard]] std::int32_t RegisterSortKey(std::string_view description);

// Ascending by key: a quick sort that moves every smaller entry in front of the pivot.
void SortByObjectValue(std::vector<std::pair<std::string, std::int32_t>>& list, int first,
                       int last);

// The group two neighbouring register names start when both continue with digits only from
// their first difference: their common beginning (ADR10 and ADR11 give "ADR1", the group
// "ADR1xx"); nullopt when they form none.
[[nodiscard]] std::optional<std::string> RegisterGroupPrefix(std::string_view name,
                                                             std::string_view next);

class TPrphInspPresenter final {
public:
    TPrphInspPresenter(IPrphInspView& view, std::function<TProject*()> project);
    ~TPrphInspPresenter();
    TPrphInspPresenter(const TPrphInspPresenter&) = delete;
    TPrphInspPresenter& operator=(const TPrphInspPresenter&) = delete;

    bool sortByAddress = true;
    bool groupRegisters = true;
    bool showUnusedBits = false;
    // The environment option PeripheralInitialization.
    std::function<bool()> initializationEnabled;
    // The window is shown: only then does the end of an update lock ask for a re-check.
    std::function<bool()> shown;

    // 1 Peripheral Usage, 2 Peripheral Initialization; the CPU is forgotten on a change, so the
    // next show rebuilds everything.
    void SetMode(int mode);
    void FillPeripheralSelector();
    // The window became active: the project's own CPU is inspected, so a CPU preview ends.
    void Activated();
    // follow: 0 stop following the bean inspector, 1 only while following, 2 start, 3 keep.
    void ShowPeripheralInit(std::string_view name, int follow);
    // Shows the first peripheral of the bean that the selector offers ("Core" first for a CPU
    // bean whose chip has it); when none is offered and the bean uses one peripheral, the
    // visible peripheral it is part of.
    void ShowBeanPeripherals(const TBean* bean, int follow);
    // The same over the names of the peripherals a bean uses.
    void ShowUsedPeripherals(std::vector<std::string> names, int follow);
    // Throws what building a row throws; the list is then empty and no peripheral shown.
    void BuildRegisterList(bool requestCheck);
    void CollectInitValues();
    void RecomputeInitValues();
    void AcceptValuesAsPrevious();
    void ResetAllRegisters();
    // The group rows coloured when a member changed.
    void UpdateGroupColours();
    void Refresh();
    // While the window is hidden: a CPU that is no longer the current project's is forgotten,
    // so the next show builds everything again.
    void ForgetChangedCpu();
    // The window was shown in the initialization mode: every register row returns to its value
    // after reset and the project is asked for a re-check, which computes the values.
    void ShownAgain();
    // Builds the shown peripheral's rows again (their colours changed).
    void ShowAgain();
    // Held while projects are switched: no values are computed until the last hold ends; then a
    // shown window asks the project for one re-check, which computes them.
    void LockUpdate(bool on);
    // Rebuilds with the changed menu options, keeping the value texts.
    void Rebuild();

    [[nodiscard]] std::string MapToGroupName(std::string_view name) const;
    [[nodiscard]] const std::string& PeripheralName() const { return m_peripheral; }
    [[nodiscard]] const std::vector<std::string>& Selector() const { return m_selector; }
    [[nodiscard]] TInspList* List() const { return m_list.get(); }
    [[nodiscard]] TCpu* Cpu() const { return m_cpu; }
    [[nodiscard]] int Mode() const { return m_mode; }
    [[nodiscard]] bool Following() const { return m_following; }
    // The register rows in address order.
    [[nodiscard]] std::vector<TRegsGrupBitsItem*> RegisterRows() const;
    [[nodiscard]] std::string Caption() const;

private:
    struct TAddressedRow {
        std::int64_t key = 0;
        TRegsGrupBitsItem* row = nullptr;
    };
    [[nodiscard]] TCpu* CurrentCpu() const;
    [[nodiscard]] std::vector<std::string> DevicesToExamine() const;
    [[nodiscard]] std::vector<std::string> RegisterNames() const;
    TInspList& GroupListFor(std::string_view name, std::string_view next);
    [[nodiscard]] TRegisterInit InitOf(const TRegsGrupBitsItem& row) const;
    [[nodiscard]] std::vector<std::string> CollectLines();
    // Shows the first name the selector offers (itself or through its group); false for none.
    bool ShowFirstOffered(const std::vector<std::string>& names, int follow);
    // A write to a register without a description shows on no row: the Errors window names it.
    void ReportUndescribed(const std::vector<std::string>& written);

    IPrphInspView& m_view;
    std::function<TProject*()> m_project;
    int m_mode = 2;
    std::string m_peripheral;
    std::string m_peripheralDefault; // its database name, which a rename keeps
    TCpu* m_cpu = nullptr;
    int m_addressUnit = 1;
    bool m_following = false;
    bool m_busy = false;
    int m_updateLock = 0;
    std::vector<std::string> m_selector;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_modules;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_groups;
    std::unique_ptr<TInspList> m_list;
    std::vector<TAddressedRow> m_byAddress;
    // The registers the initialization writes that the CPU database does not describe, each
    // named once in the Errors window (for the CPU they were found for).
    std::set<std::string> m_undescribedReported;
    const TCpu* m_undescribedCpu = nullptr;
    std::string m_groupPrefix;
};

} // namespace ds
