#include "cpu/priority_users.h"

#include "devices/i_device_owner.h"

#include <algorithm>

namespace ds {

IPriorityUserItem::~IPriorityUserItem() = default;
IPriorityUsersHost::~IPriorityUsersHost() = default;

void TInterruptPriorityUsers::SetInterruptPriorityUser(IPriorityUserItem* item,
                                                       std::string_view interrupt, bool flag,
                                                       std::int64_t priority) {
    if (item == nullptr) {
        return;
    }
    auto& chain = m_users[std::string(interrupt)];
    const auto it =
        std::find_if(chain.begin(), chain.end(), [item](const TUser& u) { return u.Item == item; });
    if (it != chain.end()) {
        if (it->Priority == priority || priority < 0) {
            return;
        }
        it->Priority = priority;
        InvalidatePriorityUserSymbols(interrupt);
        m_host.RequestDeferredRefresh();
        return;
    }
    if (chain.empty()) {
        m_host.ClearSymbolsDefined();
    }
    IDeviceOwner* const owner = item->OwnerBean();
    chain.insert(chain.begin(), TUser{item,
                                      priority,
                                      flag,
                                      owner,
                                      owner != nullptr ? m_host.SymbolValidations(*owner) : nullptr,
                                      {}});
    PriorityUsersChanged = true;
    InvalidatePriorityUserSymbols(interrupt);
    m_host.RequestDeferredRefresh();
}

void TInterruptPriorityUsers::RemoveInterruptPriorityUser(IPriorityUserItem* item,
                                                          std::string_view interrupt) {
    const auto entry = m_users.find(interrupt);
    if (entry == m_users.end()) {
        return;
    }
    std::erase_if(entry->second, [item](const TUser& u) { return u.Item == item; });
    PriorityUsersChanged = true;
    InvalidatePriorityUserSymbols(interrupt);
    m_host.RequestDeferredRefresh();
}

void TInterruptPriorityUsers::ClearPriorityUsers() {
    m_users.clear();
    PriorityUsersChanged = true;
}

void TInterruptPriorityUsers::InvalidatePriorityUserSymbols(std::string_view interrupt) {
    const auto entry = m_users.find(interrupt);
    if (entry == m_users.end()) {
        return;
    }
    for (TUser& user : entry->second) {
        IDeviceOwner* const bean = user.Owner != nullptr ? user.Owner : user.Item->OwnerBean();
        if (bean == nullptr) {
            continue;
        }
        if (user.Validations != nullptr && user.StaleAt == *user.Validations) {
            continue;
        }
        m_host.InvalidateSymbols(*bean);
        if (user.Validations != nullptr) {
            user.StaleAt = *user.Validations;
        }
    }
}

bool TInterruptPriorityUsers::HasPriorityUsers(std::string_view interrupt) const {
    const auto entry = m_users.find(interrupt);
    return entry != m_users.end() && !entry->second.empty();
}

bool TInterruptPriorityUsers::IsPriorityUsedByMoreBeans(std::string_view interrupt) const {
    const auto entry = m_users.find(interrupt);
    if (entry == m_users.end() || entry->second.empty()) {
        return false;
    }
    const IDeviceOwner* first = entry->second.front().Item->OwnerBean();
    return std::any_of(entry->second.begin(), entry->second.end(),
                       [first](const TUser& u) { return u.Item->OwnerBean() != first; });
}

void TInterruptPriorityUsers::RecheckPriorityUsers() {
    const bool old = PriorityUsersChanged;
    PriorityUsersChanged = false;
    std::vector<std::pair<IDeviceOwner*, IPriorityUserItem*>> beans;
    // Copied: a re-check may enter or leave the table. Vectors from the last, each chain from
    // its newest user.
    std::vector<TUser> users;
    for (auto entry = m_users.rbegin(); entry != m_users.rend(); ++entry) {
        users.insert(users.end(), entry->second.begin(), entry->second.end());
    }
    for (const TUser& user : users) {
        user.Item->Recheck();
        IDeviceOwner* bean = user.Item->OwnerBean();
        const auto known = std::find_if(beans.begin(), beans.end(),
                                        [bean](const auto& b) { return b.first == bean; });
        if (known == beans.end()) {
            beans.emplace_back(bean, user.Item);
        } else if (known->second != user.Item) {
            // Met through a second item: the bean re-checks as a whole.
            known->second = nullptr;
        }
    }
    for (auto it = beans.rbegin(); it != beans.rend() && !PriorityUsersChanged; ++it) {
        if (it->first != nullptr) {
            m_host.RecheckBean(*it->first, it->second);
        }
    }
    PriorityUsersChanged = old;
}

std::string TInterruptPriorityUsers::CheckInterruptPriority(const IPriorityUserItem* item,
                                                            std::string_view interrupt) const {
    const auto entry = m_users.find(interrupt);
    if (entry == m_users.end()) {
        return {};
    }
    const auto& chain = entry->second;
    const auto own =
        std::find_if(chain.begin(), chain.end(), [item](const TUser& u) { return u.Item == item; });
    if (own == chain.end() || (own->Priority < 0 && own->Flag)) {
        return {};
    }
    const auto other = std::find_if(chain.begin(), chain.end(), [&](const TUser& u) {
        return u.Item != item && u.Priority != own->Priority && u.Priority != -1;
    });
    if (other == chain.end()) {
        return {};
    }
    std::string message = "Interrupt priority sharing error";
    if (const IDeviceOwner* bean = other->Item->OwnerBean()) {
        message += " (with bean: \"" + bean->GetName() + "\")";
    }
    return message;
}

std::vector<std::pair<std::string, std::int64_t>>
TInterruptPriorityUsers::ChosenPriorities() const {
    std::vector<std::pair<std::string, std::int64_t>> chosen;
    for (const auto& [interrupt, users] : m_users) {
        if (users.empty()) {
            continue;
        }
        const auto first = std::find_if(users.begin(), users.end(),
                                        [](const TUser& user) { return user.Priority >= 0; });
        chosen.emplace_back(interrupt, first != users.end() ? first->Priority : -1);
    }
    return chosen;
}

} // namespace ds
