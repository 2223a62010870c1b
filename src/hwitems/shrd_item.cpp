/*
 * Keeps the names of the beans that use a shared resource and gives their number in the item's
 * text and in template symbols. A change without a source item registers the owning bean with the
 * CPU bean or withdraws it, depending on whether it is enabled. Additions and removals that alter
 * the list end in UsersChanged, which renews what the owning bean derived from it.
 */
#include "hwitems/shrd_item.h"

#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "project/bean.h"

#include "items/item_links.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

TShrdItem::TShrdItem(TInspList* owner) : TInspItem(owner) {
    TShrdItem::init();
}

TShrdItem::~TShrdItem() = default;

std::string_view TShrdItem::className() const {
    return "TShrdItem";
}

void TShrdItem::init() {
    TInspItem::init();
    setHasValue(false);
    setEditLine(false);
    setReadOnly(true);
}

void TShrdItem::loadLinks(const TLines& lines, int& cursor) {
    TInspItem::loadLinks(lines, cursor);
    m_timing = readLink(lines, cursor, "TimingLink", m_timing);
}

void TShrdItem::saveLinks(TLines& lines) const {
    TInspItem::saveLinks(lines);
    writeLink(lines, "TimingLink", m_timing);
}

void TShrdItem::check() {
    TInspItem::check();
    setErrorText("Resource is used by " + std::to_string(m_users.size()) + " beans");
}

void TShrdItem::makeDefines() {
    TInspItem::makeDefines();
    const std::string& s = symbol();
    defineSymbol(s + "Count", std::to_string(m_users.size()));
    for (auto it = m_users.rbegin(); it != m_users.rend(); ++it) {
        addToListSymbol(s, *it);
    }
}

void TShrdItem::itemChanged(TInspItem* item) {
    TInspItem::itemChanged(item);
    // Changes that name an item are left to the base class; the bean's enabled state is looked at
    // only when none is named.
    if (item != nullptr) {
        return;
    }
    TCpu* const cpu = GetItemCpu(*this);
    TBean* const bean = TBean::GetItemBean(this);
    if (cpu == nullptr || bean == nullptr) {
        return;
    }
    if (bean->GetEnabled()) {
        cpu->AddSharedDeviceUser(*bean);
        return;
    }
    cpu->RemoveSharedDeviceUser(*bean);
    ClearUsers();
}

void TShrdItem::AddUser(std::string_view name) {
    // The binary search relies on the list being sorted without regard to case, and inserting at
    // the place found keeps it so. With "Abc" present, adding "ABC" changes nothing.
    const auto at = std::lower_bound(
        m_users.begin(), m_users.end(), name,
        [](const std::string& user, std::string_view n) { return CompareText(user, n) < 0; });
    if (at != m_users.end() && SameText(*at, name)) {
        return;
    }
    m_users.emplace(at, name);
    UsersChanged();
}

void TShrdItem::RemoveUser(std::string_view name) {
    const auto at = std::find_if(m_users.begin(), m_users.end(),
                                 [name](const std::string& user) { return SameText(user, name); });
    if (at == m_users.end()) {
        return;
    }
    m_users.erase(at);
    UsersChanged();
}

void TShrdItem::ClearUsers() {
    if (m_users.empty()) {
        return;
    }
    m_users.clear();
    UsersChanged();
}

// The symbols are invalidated before the check, so that it does not work with the old user list.
void TShrdItem::UsersChanged() {
    if (TBean* const bean = TBean::GetItemBean(this)) {
        bean->InvalidateSymbols();
        bean->Check();
    }
}

std::optional<TExtended> TShrdItem::TotalTicks(int speedMode) const {
    if (m_timing == nullptr) {
        return std::nullopt;
    }
    // The timing link may hold an item of another kind, so the interface is asked for at run time;
    // an item without it gives -1.
    if (const auto* const source = dynamic_cast<const IRtiPeriodSource*>(m_timing)) {
        return source->TotalTicks(speedMode);
    }
    return TExtended(-1);
}

} // namespace ds
