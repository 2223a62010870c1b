#pragma once
// The CPU bean's table of interrupt-priority users: for each interrupt vector the interrupt items
// that use it with the priority they ask for, so that all users of one vector are held to one
// priority. The CPU bean owns it; items enter and leave it themselves.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ds {

class IDeviceOwner;

// An interrupt item as the table sees it.
class IPriorityUserItem {
public:
    virtual ~IPriorityUserItem();
    // The bean that holds the item; nullptr without one.
    [[nodiscard]] virtual IDeviceOwner* OwnerBean() const = 0;
    virtual void Recheck() = 0;
};

// What the table asks of the CPU bean and its project.
class IPriorityUsersHost {
public:
    virtual ~IPriorityUsersHost();
    virtual void InvalidateSymbols(IDeviceOwner& bean) = 0;
    // A count the bean raises whenever its symbols become valid, read through the pointer while
    // the bean is a user; nullptr when the bean keeps none. While the count stands, symbols
    // made stale stay stale, and the table does not make them stale again: each new user of an
    // interrupt makes every earlier one's stale, which for many users was a walk over all of
    // them for each.
    [[nodiscard]] virtual const std::uint64_t* SymbolValidations(IDeviceOwner& bean) = 0;
    // A count that rises whenever any bean's symbols become valid. While it stands, the users
    // the table last made stale are stale still, and a new user's own symbols are all it
    // makes stale: that walk over the others was the rest of the quadratic cost.
    [[nodiscard]] virtual std::uint64_t AllSymbolValidations() = 0;
    // Appends the counts (as SymbolValidations answers them) of the beans whose symbols became
    // valid while AllSymbolValidations rose from since to now, one per rise; false when the host
    // no longer knows. Only the users of those beans can need making stale again, where the
    // count rose with every bean read and each new user walked all the others.
    [[nodiscard]] virtual bool
    SymbolValidationsSince(std::uint64_t since, std::vector<const std::uint64_t*>& counts) = 0;
    // The project refreshes its beans once the current command is done.
    virtual void RequestDeferredRefresh() = 0;
    // The first user of a vector changes the CPU's own symbols.
    virtual void ClearSymbolsDefined() = 0;
    virtual void RecheckBean(IDeviceOwner& bean, IPriorityUserItem* item) = 0;
};

class TInterruptPriorityUsers final {
public:
    explicit TInterruptPriorityUsers(IPriorityUsersHost& host) : m_host(host) {}

    // Enters the item with the priority it asks for (-1: it has no priority item); flag set, the
    // item is not held to the priority of the others.
    void SetInterruptPriorityUser(IPriorityUserItem* item, std::string_view interrupt, bool flag,
                                  std::int64_t priority);
    void RemoveInterruptPriorityUser(IPriorityUserItem* item, std::string_view interrupt);
    void ClearPriorityUsers();
    void RecheckPriorityUsers();
    void InvalidatePriorityUserSymbols(std::string_view interrupt);
    [[nodiscard]] bool HasPriorityUsers(std::string_view interrupt) const;
    [[nodiscard]] bool IsPriorityUsedByMoreBeans(std::string_view interrupt) const;
    // "Interrupt priority sharing error" when another user of the vector asks for another
    // priority; empty otherwise.
    [[nodiscard]] std::string CheckInterruptPriority(const IPriorityUserItem* item,
                                                     std::string_view interrupt) const;

    // Per interrupt with users, in name order: the priority of its first user (newest first) that
    // asks for one; -1 when none does.
    [[nodiscard]] std::vector<std::pair<std::string, std::int64_t>> ChosenPriorities() const;

    bool PriorityUsersChanged = false;

private:
    struct TUser {
        IPriorityUserItem* Item;
        std::int64_t Priority;
        bool Flag;
        // The item's bean as it answered when the item joined: every later user of the
        // interrupt invalidates the symbols of all, and asking each item again made that
        // quadratic in the users. An item never changes its bean.
        IDeviceOwner* Owner;
        // The bean's count of symbol validations (IPriorityUsersHost::SymbolValidations) and
        // its value when the table last made the bean's symbols stale.
        const std::uint64_t* Validations = nullptr;
        std::optional<std::uint64_t> StaleAt;
    };
    // The users of one interrupt device. The checks ask each user's place and whether another
    // asks for another priority, one question per user of a vector many beans share: both are
    // kept rather than searched.
    struct TChain {
        // Oldest first, so a new user is appended; the table's order is newest first.
        std::vector<TUser> users;
        std::unordered_map<const IPriorityUserItem*, std::size_t> places;
        // How many users ask for each priority; -1, no priority, is not counted.
        std::map<std::int64_t, std::size_t> priorities;
        // The users before this index were made stale, or left stale, by the last walk, when
        // the host's count of all validations stood at allStaleAt.
        std::size_t staleUpTo = 0;
        std::optional<std::uint64_t> allStaleAt;
        // Users whose bean keeps no count: each walk makes them stale again.
        std::size_t uncounted = 0;
        // The places of the users whose bean keeps each count.
        std::unordered_map<const std::uint64_t*, std::vector<std::size_t>> placesByCount;
        // The item's index in users; users.size() when it is none of them.
        [[nodiscard]] std::size_t PlaceOf(const IPriorityUserItem* item) const;
        // True when a user asks for a priority other than this one and -1.
        [[nodiscard]] bool AnotherPriorityThan(std::int64_t priority) const;
        void Add(const TUser& user);
        void SetPriority(TUser& user, std::int64_t priority);
        void Remove(const IPriorityUserItem* item);
    };
    std::map<std::string, TChain, std::less<>> m_users;
    IPriorityUsersHost& m_host;
};

} // namespace ds
