/*
 * Keeps one chain of users per interrupt name and answers from it whether their priorities agree.
 * Entering, changing or removing a user updates the chain's lookup tables, then makes the symbols
 * of the users' beans stale through the host and requests a deferred refresh. The stale marking is
 * incremental: a chain remembers how far its last walk reached and at which global validation
 * count, so a later walk can pass over users that are still stale. The sharing check and the
 * chosen priorities only read the chains. The re-check pass works on a copy and uses
 * PriorityUsersChanged to notice that the table changed beneath it.
 */
#include "cpu/priority_users.h"

#include "devices/i_device_owner.h"

#include <algorithm>
#include <functional>

namespace ds {

IPriorityUserItem::~IPriorityUserItem() = default;
IPriorityUsersHost::~IPriorityUsersHost() = default;

std::size_t TInterruptPriorityUsers::TChain::PlaceOf(const IPriorityUserItem* item) const {
    const auto place = places.find(item);
    return place != places.end() ? place->second : users.size();
}

// Compares the number of distinct priorities with 1 or 0, depending on whether the given one is
// among them. With counts {3:2, 5:1}, asking for 3 gives 2 > 1, true; with {3:2} alone it gives 1
// > 1, false. Asking for -1, which has no entry, is true as soon as anyone has a priority. This
// relies on entries with a zero count being erased.
bool TInterruptPriorityUsers::TChain::AnotherPriorityThan(std::int64_t priority) const {
    return priorities.size() > priorities.count(priority);
}

// The item must not be in the chain yet, as emplace would keep its old place. The indexes are
// taken from users.size() before the push, so they name the slot the new user is about to get.
// staleUpTo stays as it is, which leaves the new user beyond it for the next walk to visit.
void TInterruptPriorityUsers::TChain::Add(const TUser& user) {
    places.emplace(user.Item, users.size());
    if (user.Validations == nullptr) {
        ++uncounted;
    } else {
        placesByCount[user.Validations].push_back(users.size());
    }
    users.push_back(user);
    if (user.Priority != -1) {
        ++priorities[user.Priority];
    }
}

// The user must belong to this chain, since its old priority is looked up without a test for a
// missing entry. A count that falls to zero is erased because AnotherPriorityThan counts entries,
// not users.
void TInterruptPriorityUsers::TChain::SetPriority(TUser& user, std::int64_t priority) {
    if (user.Priority != -1) {
        const auto counted = priorities.find(user.Priority);
        if (--counted->second == 0) {
            priorities.erase(counted);
        }
    }
    user.Priority = priority;
    if (priority != -1) {
        ++priorities[priority];
    }
}

void TInterruptPriorityUsers::TChain::Remove(const IPriorityUserItem* item) {
    const std::size_t place = PlaceOf(item);
    if (place == users.size()) {
        return;
    }
    // Takes the user's priority out of the counts while its record still exists.
    SetPriority(users[place], -1);
    if (users[place].Validations == nullptr) {
        --uncounted;
    }
    users.erase(users.begin() + static_cast<std::ptrdiff_t>(place));
    // The places moved: the next walk takes every user.
    allStaleAt.reset();
    places.erase(item);
    for (std::size_t i = place; i < users.size(); ++i) {
        places[users[i].Item] = i;
    }
    // These lists hold indexes too, so they are rebuilt for the whole chain after the shift.
    placesByCount.clear();
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (users[i].Validations != nullptr) {
            placesByCount[users[i].Validations].push_back(i);
        }
    }
}

void TInterruptPriorityUsers::SetInterruptPriorityUser(IPriorityUserItem* item,
                                                       std::string_view interrupt, bool flag,
                                                       std::int64_t priority) {
    if (item == nullptr) {
        return;
    }
    auto entry = m_users.find(interrupt);
    if (entry == m_users.end()) {
        entry = m_users.emplace(std::string(interrupt), TChain{}).first;
    }
    TChain& chain = entry->second;
    if (const std::size_t place = chain.PlaceOf(item); place < chain.users.size()) {
        TUser& user = chain.users[place];
        // For an item already entered, a negative priority leaves the earlier one standing, and
        // the flag given at its first entry is kept.
        if (user.Priority == priority || priority < 0) {
            return;
        }
        chain.SetPriority(user, priority);
        InvalidatePriorityUserSymbols(interrupt);
        m_host.RequestDeferredRefresh();
        return;
    }
    // A chain emptied by removals stays in the map, so the next user to join it counts as a first
    // user again.
    if (chain.users.empty()) {
        m_host.ClearSymbolsDefined();
    }
    IDeviceOwner* const owner = item->OwnerBean();
    chain.Add(TUser{item,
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
    entry->second.Remove(item);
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
    TChain& chain = entry->second;
    std::vector<TUser>& users = chain.users;
    // Read before the walk, so a validation that happens during it still shows as a rise the next
    // time.
    const std::uint64_t all = m_host.AllSymbolValidations();
    // The last walk left every user before staleUpTo stale. Of those, only the users of beans
    // whose symbols became valid since can be valid now; where the host cannot name those
    // beans, every user is asked.
    std::size_t from = 0;
    std::vector<std::size_t> validatedSince;
    // A user without a count cannot be reported as validated, so a single one forces a walk over
    // the whole chain.
    if (chain.allStaleAt.has_value() && chain.uncounted == 0) {
        std::vector<const std::uint64_t*> counts;
        if (*chain.allStaleAt == all ||
            (*chain.allStaleAt < all && m_host.SymbolValidationsSince(*chain.allStaleAt, counts))) {
            from = std::min(chain.staleUpTo, users.size());
        }
        for (const std::uint64_t* count : counts) {
            const auto held = chain.placesByCount.find(count);
            if (held == chain.placesByCount.end()) {
                continue;
            }
            for (const std::size_t place : held->second) {
                // Places from here on are covered by the full walk below. When the host could not
                // answer, from is still 0 and nothing is collected.
                if (place < from) {
                    validatedSince.push_back(place);
                }
            }
        }
        // Descending order puts the newest first and brings together the repeats left by a bean
        // that was validated several times. With five users, from at 3 and a validated bean at
        // places 0 and 2, the walk visits 4, 3, 2, 0 and skips 1.
        std::sort(validatedSince.begin(), validatedSince.end(), std::greater<>());
        validatedSince.erase(std::unique(validatedSince.begin(), validatedSince.end()),
                             validatedSince.end());
    }
    const auto makeStale = [this](TUser& user) {
        IDeviceOwner* const bean = user.Owner != nullptr ? user.Owner : user.Item->OwnerBean();
        if (bean == nullptr) {
            return;
        }
        // A user not yet made stale has an empty StaleAt, which equals no count, so its bean is
        // invalidated.
        if (user.Validations != nullptr && user.StaleAt == *user.Validations) {
            return;
        }
        m_host.InvalidateSymbols(*bean);
        if (user.Validations != nullptr) {
            user.StaleAt = *user.Validations;
        }
    };
    // Newest first, as a walk over all would meet them: the users since the last walk, then
    // those validated meanwhile.
    for (std::size_t place = users.size(); place > from; --place) {
        makeStale(users[place - 1]);
    }
    for (const std::size_t place : validatedSince) {
        makeStale(users[place]);
    }
    chain.staleUpTo = users.size();
    chain.allStaleAt = all;
}

bool TInterruptPriorityUsers::HasPriorityUsers(std::string_view interrupt) const {
    const auto entry = m_users.find(interrupt);
    return entry != m_users.end() && !entry->second.users.empty();
}

// Comparing with the newest user's bean is enough: if two users differ, at least one differs from
// it. A user without a bean counts as different from one that has a bean.
bool TInterruptPriorityUsers::IsPriorityUsedByMoreBeans(std::string_view interrupt) const {
    const auto entry = m_users.find(interrupt);
    if (entry == m_users.end() || entry->second.users.empty()) {
        return false;
    }
    const std::vector<TUser>& users = entry->second.users;
    const IDeviceOwner* newest = users.back().Item->OwnerBean();
    return std::any_of(users.begin(), users.end(),
                       [newest](const TUser& u) { return u.Item->OwnerBean() != newest; });
}

void TInterruptPriorityUsers::RecheckPriorityUsers() {
    const bool old = PriorityUsersChanged;
    // Cleared so that a change made during this pass can be seen: it stops the bean loop, or keeps
    // it from starting. The earlier value is put back at the end.
    PriorityUsersChanged = false;
    std::vector<std::pair<IDeviceOwner*, IPriorityUserItem*>> beans;
    // Copied: a re-check may enter or leave the table. Vectors from the last, each chain from
    // its newest user.
    std::vector<TUser> users;
    for (auto entry = m_users.rbegin(); entry != m_users.rend(); ++entry) {
        users.insert(users.end(), entry->second.users.rbegin(), entry->second.users.rend());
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
    // Beans are taken in reverse of the order they were met. If A was met through two items and
    // then B through one, B is re-checked with its item first, then A with nullptr.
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
    const TChain& chain = entry->second;
    const std::size_t place = chain.PlaceOf(item);
    if (place == chain.users.size()) {
        return {};
    }
    const TUser& own = chain.users[place];
    // The flag exempts an item only while it has no priority. An unflagged item at -1 conflicts
    // with any user that asks for one.
    if ((own.Priority < 0 && own.Flag) || !chain.AnotherPriorityThan(own.Priority)) {
        return {};
    }
    // The newest user that asks for another priority is the one named.
    const auto other = std::find_if(chain.users.rbegin(), chain.users.rend(), [&](const TUser& u) {
        return u.Item != item && u.Priority != own.Priority && u.Priority != -1;
    });
    std::string message = "Interrupt priority sharing error";
    // The search cannot come up empty: AnotherPriorityThan has just confirmed a counted priority
    // other than this item's, and its holder must be another item.
    if (const IDeviceOwner* bean = other->Item->OwnerBean()) {
        message += " (with bean: \"" + bean->GetName() + "\")";
    }
    return message;
}

std::vector<std::pair<std::string, std::int64_t>>
TInterruptPriorityUsers::ChosenPriorities() const {
    std::vector<std::pair<std::string, std::int64_t>> chosen;
    for (const auto& [interrupt, chain] : m_users) {
        const std::vector<TUser>& users = chain.users;
        if (users.empty()) {
            continue;
        }
        // Differing priorities are not reconciled here. Users that joined with 4, 6 and -1, in
        // that order, give 6.
        const auto first = std::find_if(users.rbegin(), users.rend(),
                                        [](const TUser& user) { return user.Priority >= 0; });
        chosen.emplace_back(interrupt, first != users.rend() ? first->Priority : -1);
    }
    return chosen;
}

} // namespace ds
