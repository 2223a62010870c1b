/*
 * Makes placeholder item classes creatable under the hardware class names that definitions use.
 * IndexOf turns a name into its table position at compile time, that position selects a distinct
 * THwNamed class, and Register passes the class's factory to the item class registry under the
 * same table entry. RegisterHwItemStandIns decides which base each name gets, and so how such an
 * item loads, saves and behaves. The user list of the shared item and the popup of the priority
 * item are implemented here too.
 */
#include "items/hw_item_stand_ins.h"

#include "items/i_signal_name_item.h"
#include "items/item_class_registry.h"

#include <algorithm>
#include <array>

namespace ds {

IHwResourceItem::~IHwResourceItem() = default;
ICountItem::~ICountItem() = default;
ITimingTypeItem::~ITimingTypeItem() = default;
IPinPortItem::~IPinPortItem() = default;
IPrescalerHolderItem::~IPrescalerHolderItem() = default;
ISignalNameItem::~ISignalNameItem() = default;
IEventPriorityItem::~IEventPriorityItem() = default;
ITimingItem::~ITimingItem() = default;

TPopupValues TPriorStandIn::getItems() const {
    // A type specification takes precedence; the two fixed texts are offered only without one.
    // IsMainPriority compares the item's text with SameAsInterrupt, so the popup uses that same
    // constant.
    if (typeSpec() != nullptr) {
        return TVrntItem::getItems();
    }
    TPopupValues result;
    result.values = {std::string(SameAsInterrupt), std::string(InterruptsDisabled)};
    return result;
}

namespace {

// The order is free, since entries are found by name. The size must match the entries: one too
// many does not compile, one too few leaves an empty name at the end.
constexpr std::array<std::string_view, 35> HwItemNames = {
    "TADrsItem",        "TPullItem",     "T_ODEItem",     "TDrctItem",          "TEdgeItem",
    "TWordWdthItem",    "TStopBitsItem", "TPariItem",     "TPrioItem",          "TPrscItem",
    "TTmngItem",        "TPortItem",     "TEdgePinItem",  "TPinNumItem",        "TIntrItem",
    "TIntrSrcPrphItem", "TCntrItem",     "TCfpiItem",     "TOverFlowTestItem",  "TCaptItem",
    "TASerItem",        "TSSerItem",     "THandShakItem", "TWdogItem",          "TWdogActnItem",
    "TA_D_Item",        "TAnlgCompItem", "TPrscPrphItem", "TTimeUniversalItem", "TCAN_Item",
    "TDummyItem",       "TShrdItem",     "TPtrnGnrtItem", "TAddrItem",          "TSignName",
};

// Must stay constexpr because the results are template arguments. IndexOf("TPullItem") gives 1; a
// misspelt name gives the table size, 35, which the assertion in THwNamed turns into a compile
// error.
constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < HwItemNames.size(); ++i) {
        if (HwItemNames[i] == name) {
            return i;
        }
    }
    return HwItemNames.size();
}

// A stand-in answering the class name it was registered under.
template <class TStandInBase, std::size_t N> class THwNamed final : public TStandInBase {
public:
    static_assert(N < HwItemNames.size(), "a hardware item class of the table");
    explicit THwNamed(TInspList* owner) : TStandInBase(owner) {}
    [[nodiscard]] std::string_view className() const override { return HwItemNames[N]; }
};

template <class TStandInBase, std::size_t N> void Register() {
    // Each index yields its own class, so the factory needs no name argument and className still
    // answers the registered name.
    RegisterItemClass(HwItemNames[N], MakeItemOfClass<THwNamed<TStandInBase, N>>);
}

template <std::size_t... N> void RegisterPeripherals() {
    (Register<TPrphStandIn, N>(), ...);
}
template <std::size_t... N> void RegisterEnums() {
    (Register<THwStandIn<TEnumItem>, N>(), ...);
}

} // namespace

void TShrdStandIn::AddUser(std::string_view name) {
    // The comparison is exact, letter case included. Users are not counted: after adding a name
    // twice, one RemoveUser takes it out.
    if (std::find(m_users.begin(), m_users.end(), name) == m_users.end()) {
        m_users.emplace_back(name);
    }
}

void TShrdStandIn::RemoveUser(std::string_view name) {
    const auto it = std::find(m_users.begin(), m_users.end(), name);
    if (it != m_users.end()) {
        m_users.erase(it);
    }
}

void RegisterHwItemStandIns() {
    // The families follow the classes the hardware item unit derives them from.
    RegisterEnums<IndexOf("TPullItem"), IndexOf("T_ODEItem"), IndexOf("TDrctItem"),
                  IndexOf("TEdgeItem"), IndexOf("TWordWdthItem"), IndexOf("TStopBitsItem"),
                  IndexOf("TPariItem"), IndexOf("TWdogActnItem")>();
    RegisterPeripherals<IndexOf("TPortItem"), IndexOf("TEdgePinItem"), IndexOf("TPinNumItem"),
                        IndexOf("TIntrItem"), IndexOf("TIntrSrcPrphItem"), IndexOf("TCntrItem"),
                        IndexOf("TCaptItem"), IndexOf("TASerItem"), IndexOf("TSSerItem"),
                        IndexOf("THandShakItem"), IndexOf("TWdogItem"), IndexOf("TA_D_Item"),
                        IndexOf("TAnlgCompItem"), IndexOf("TPrscPrphItem"), IndexOf("TCAN_Item"),
                        IndexOf("TPtrnGnrtItem")>();
    Register<TCfpiStandIn, IndexOf("TCfpiItem")>();
    // Shares its base with the entry above; only the index, and with it className, differs.
    Register<TCfpiStandIn, IndexOf("TOverFlowTestItem")>();
    Register<THwStandIn<TIntgItem>, IndexOf("TADrsItem")>();
    Register<THwStandIn<TIntgItem>, IndexOf("TAddrItem")>();
    Register<THwStandIn<TVrntItem>, IndexOf("TPrioItem")>();
    Register<THwStandIn<TGrupItem>, IndexOf("TPrscItem")>();
    Register<THwStandIn<TStrgPrev>, IndexOf("TTimeUniversalItem")>();
    Register<THwStandIn<TStrgPrev>, IndexOf("TSignName")>();
    Register<THwStandIn<TInspItem>, IndexOf("TDummyItem")>();
    // These two classes return their names themselves instead of through THwNamed, so the literals
    // here must equal what their className gives.
    RegisterItemClass("TTmngItem", MakeItemOfClass<TTmngStandIn>);
    RegisterItemClass("TShrdItem", MakeItemOfClass<TShrdStandIn>);
}

} // namespace ds
