#pragma once
// Helpers shared by the units of TBean.

#include "items/insp_list.h"

#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "foundation/ks_sts.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ds {

class TBean;
class TComp;
class TInspItem;

namespace bean_detail {

// While one lives, TBean::DependsOn walks each bean's items once and answers from what it found:
// for an ordering, which asks it of every pair of beans and changes none. Main thread; nestable.
class TDependencyMemo {
public:
    TDependencyMemo();
    ~TDependencyMemo();
    TDependencyMemo(const TDependencyMemo&) = delete;
    TDependencyMemo& operator=(const TDependencyMemo&) = delete;

    struct TFound {
        std::vector<const TComp*> linked;    // by the bean's link items and inherited items
        std::vector<const TBean*> inherited; // whose own dependencies count too
    };
    // The innermost live memo, or nullptr.
    [[nodiscard]] static TDependencyMemo* Current();
    // What the bean's items link to, walked now.
    [[nodiscard]] static TFound Gather(const TBean& bean);
    [[nodiscard]] const TFound& Of(const TBean& bean);
    // From the innermost live memo, else walked now into scratch.
    [[nodiscard]] static const TFound& Find(const TBean& bean, TFound& scratch);

private:
    TDependencyMemo* m_outer;
    std::unordered_map<const TBean*, TFound> m_found;
};

// Sets a flag of the status record and gives it its old value back whatever happens.
class TFlagGuard {
public:
    TFlagGuard(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagGuard() { m_flag = m_old; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// The record's run kind for the guard's life; the old kind comes back at the end.
class TRunKindGuard {
public:
    TRunKindGuard(TKS_Sts* status, std::uint8_t kind)
        : m_status(status), m_old(status != nullptr ? status->RunningChangeScript : 0) {
        if (m_status != nullptr) {
            m_status->RunningChangeScript = kind;
        }
    }
    ~TRunKindGuard() {
        if (m_status != nullptr) {
            m_status->RunningChangeScript = m_old;
        }
    }
    TRunKindGuard(const TRunKindGuard&) = delete;
    TRunKindGuard& operator=(const TRunKindGuard&) = delete;

private:
    TKS_Sts* m_status;
    std::uint8_t m_old;
};

// Saves the macro processor's run-kind text, sets another and restores the old one at the end;
// nothing without a processor.
class TRunTextGuard {
public:
    TRunTextGuard(TMacroProcessor* mp, std::string text) : m_mp(mp) {
        if (m_mp != nullptr) {
            m_old = m_mp->DriverExtension();
            m_mp->SetDriverExtension(std::move(text));
        }
    }
    ~TRunTextGuard() {
        if (m_mp != nullptr) {
            m_mp->SetDriverExtension(m_old);
        }
    }
    TRunTextGuard(const TRunTextGuard&) = delete;
    TRunTextGuard& operator=(const TRunTextGuard&) = delete;

private:
    TMacroProcessor* m_mp;
    std::string m_old;
};

inline constexpr std::array<std::string_view, 3> SpeedSymbols = {"HighSpeed", "LowSpeed",
                                                                 "SlowSpeed"};

// Every item of the list, group children included, in tree order (all: inactive groups
// too); empty for nullptr.
[[nodiscard]] inline std::vector<TInspItem*> AllItemsOf(const TInspList* list, bool all) {
    std::vector<TInspItem*> items;
    if (list != nullptr) {
        list->CollectItems(items, all);
    }
    return items;
}

// The components a bean's items take from, from its last item on: the bean of each
// inheritance item and the shared bean of each link item (those that have one).
[[nodiscard]] std::vector<TComp*> LinkSourcesOf(const TInspList* properties);

// A Boolean item or a Boolean group item: the classes a speed-mode switch may have.
[[nodiscard]] bool IsSpeedClass(const TInspItem* item);
// The switch's value; true for nullptr.
[[nodiscard]] bool SpeedValue(const TInspItem* item);

} // namespace bean_detail

// A bean's own symbols and lists as a generation's DefineSymbols left them, with the run
// settings they were defined under; see TBean::DefineSymbols.
struct TKeptBeanSymbols {
    std::string runKey;
    TSymbolList symbols;
    std::vector<std::pair<std::string, TListInfo>> lists;
};

} // namespace ds
