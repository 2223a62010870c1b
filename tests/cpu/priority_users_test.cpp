#include "cpu/priority_users.h"

#include "devices/i_device_owner.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

struct TNamedBean final : IDeviceOwner {
    std::string Name;
    explicit TNamedBean(std::string name) : Name(std::move(name)) {}
    [[nodiscard]] std::string GetName() const override { return Name; }
    void AddError(std::uint8_t, std::string_view) override {}
};

struct TItem final : IPriorityUserItem {
    IDeviceOwner* Bean = nullptr;
    int Rechecks = 0;
    mutable int OwnerAsked = 0;
    explicit TItem(IDeviceOwner* bean) : Bean(bean) {}
    [[nodiscard]] IDeviceOwner* OwnerBean() const override {
        ++OwnerAsked;
        return Bean;
    }
    void Recheck() override { ++Rechecks; }
};

struct THost final : IPriorityUsersHost {
    int Invalidated = 0;
    std::vector<const IDeviceOwner*> InvalidatedBeans;
    // Each bean's count of symbol validations; a bean without one keeps none.
    std::map<const IDeviceOwner*, std::uint64_t> Validations;
    int Refreshes = 0;
    int SymbolsCleared = 0;
    std::vector<std::pair<IDeviceOwner*, IPriorityUserItem*>> Rechecked;
    void InvalidateSymbols(IDeviceOwner& bean) override {
        ++Invalidated;
        InvalidatedBeans.push_back(&bean);
    }
    const std::uint64_t* SymbolValidations(IDeviceOwner& bean) override {
        const auto known = Validations.find(&bean);
        return known != Validations.end() ? &known->second : nullptr;
    }
    std::uint64_t AllSymbolValidations() override {
        std::uint64_t all = 0;
        for (const auto& [bean, count] : Validations) {
            all += count;
        }
        return all;
    }
    // With Logs, Validate records each rise and the host names the beans validated since.
    bool Logs = false;
    std::vector<const std::uint64_t*> Log;
    int NamedSince = 0;
    void Validate(const IDeviceOwner* bean) {
        std::uint64_t& count = Validations[bean];
        ++count;
        Log.push_back(&count);
    }
    bool SymbolValidationsSince(std::uint64_t since,
                                std::vector<const std::uint64_t*>& counts) override {
        if (!Logs || since > Log.size()) {
            return false;
        }
        counts.insert(counts.end(), Log.begin() + static_cast<std::ptrdiff_t>(since), Log.end());
        ++NamedSince;
        return true;
    }
    void RequestDeferredRefresh() override { ++Refreshes; }
    void ClearSymbolsDefined() override { ++SymbolsCleared; }
    void RecheckBean(IDeviceOwner& bean, IPriorityUserItem* item) override {
        Rechecked.emplace_back(&bean, item);
    }
};

TEST(InterruptPriorityUsers, HoldsUsersOfOneVectorToOnePriority) {
    struct TRow {
        const char* name;
        std::int64_t own;
        bool ownFlag;
        std::int64_t other;
        const char* message;
    };
    const TRow rows[] = {
        {"same_priority", 3, false, 3, ""},
        {"other_priority", 3, false, 5, "Interrupt priority sharing error (with bean: \"Timer\")"},
        {"other_without_priority", 3, false, -1, ""},
        {"own_without_priority", -1, false, 5,
         "Interrupt priority sharing error (with bean: \"Timer\")"},
        {"own_without_priority_flagged", -1, true, 5, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        THost host;
        TInterruptPriorityUsers users(host);
        TNamedBean timer("Timer");
        TNamedBean button("Button");
        TItem mine(&button);
        TItem theirs(&timer);
        users.SetInterruptPriorityUser(&theirs, "INT0_vect", false, row.other);
        users.SetInterruptPriorityUser(&mine, "INT0_vect", row.ownFlag, row.own);
        EXPECT_EQ(users.CheckInterruptPriority(&mine, "INT0_vect"), row.message);
        EXPECT_EQ(host.SymbolsCleared, 1);
        EXPECT_TRUE(users.IsPriorityUsedByMoreBeans("INT0_vect"));
    }
}

TEST(InterruptPriorityUsers, KeepsAndDropsUsers) {
    THost host;
    TInterruptPriorityUsers users(host);
    TNamedBean bean("Bean");
    TItem first(&bean);
    TItem second(&bean);
    users.SetInterruptPriorityUser(&first, "TIMER0", false, 2);
    users.SetInterruptPriorityUser(&second, "TIMER0", false, 2);
    EXPECT_TRUE(users.HasPriorityUsers("TIMER0"));
    EXPECT_FALSE(users.IsPriorityUsedByMoreBeans("TIMER0"));
    users.SetInterruptPriorityUser(&first, "TIMER0", false, -1); // a negative change is ignored
    EXPECT_EQ(users.CheckInterruptPriority(&first, "TIMER0"), "");

    users.PriorityUsersChanged = false;
    users.RecheckPriorityUsers();
    EXPECT_EQ(first.Rechecks, 1);
    EXPECT_EQ(second.Rechecks, 1);
    // One bean met through two items re-checks once, without an item.
    EXPECT_EQ(host.Rechecked,
              (std::vector<std::pair<IDeviceOwner*, IPriorityUserItem*>>{{&bean, nullptr}}));

    users.RemoveInterruptPriorityUser(&first, "TIMER0");
    users.RemoveInterruptPriorityUser(&second, "TIMER0");
    EXPECT_FALSE(users.HasPriorityUsers("TIMER0"));
    EXPECT_TRUE(users.PriorityUsersChanged);
}

// The newest other user asking for another priority is the one named; a user leaving takes
// its priority with it, and the users after it are still found in their places.
TEST(InterruptPriorityUsers, NamesTheNewestOtherPriorityAndForgetsOneThatLeft) {
    THost host;
    TInterruptPriorityUsers users(host);
    TNamedBean one("One");
    TNamedBean two("Two");
    TNamedBean three("Three");
    TNamedBean four("Four");
    TItem first(&one);
    TItem second(&two);
    TItem third(&three);
    TItem fourth(&four);
    users.SetInterruptPriorityUser(&first, "TIMER0", false, 1);
    users.SetInterruptPriorityUser(&second, "TIMER0", false, 2);
    users.SetInterruptPriorityUser(&third, "TIMER0", false, 3);
    users.SetInterruptPriorityUser(&fourth, "TIMER0", false, -1);
    const std::string withThree = "Interrupt priority sharing error (with bean: \"Three\")";
    EXPECT_EQ(users.CheckInterruptPriority(&first, "TIMER0"), withThree);
    EXPECT_EQ(users.CheckInterruptPriority(&fourth, "TIMER0"), withThree);
    users.RemoveInterruptPriorityUser(&third, "TIMER0");
    EXPECT_EQ(users.CheckInterruptPriority(&first, "TIMER0"),
              "Interrupt priority sharing error (with bean: \"Two\")");
    EXPECT_EQ(users.CheckInterruptPriority(&third, "TIMER0"), "");
    // The second joins the first's priority: no other is left for either, while the one
    // without a priority is still held to theirs.
    users.SetInterruptPriorityUser(&second, "TIMER0", false, 1);
    EXPECT_EQ(users.CheckInterruptPriority(&first, "TIMER0"), "");
    EXPECT_EQ(users.CheckInterruptPriority(&second, "TIMER0"), "");
    EXPECT_EQ(users.CheckInterruptPriority(&fourth, "TIMER0"),
              "Interrupt priority sharing error (with bean: \"Two\")");
    EXPECT_EQ(users.ChosenPriorities(),
              (std::vector<std::pair<std::string, std::int64_t>>{{"TIMER0", 1}}));
}

// Vectors are walked from the last and the beans re-check from the last collected, so the first
// vector's bean goes first; an item on two vectors keeps its bean's item.
TEST(InterruptPriorityUsers, RechecksBeansOfEveryVectorOnce) {
    THost host;
    TInterruptPriorityUsers users(host);
    TNamedBean timer("Timer");
    TNamedBean button("Button");
    TItem tick(&timer);
    TItem press(&button);
    users.SetInterruptPriorityUser(&tick, "A_vect", false, 1);
    users.SetInterruptPriorityUser(&tick, "B_vect", false, 1);
    users.SetInterruptPriorityUser(&press, "B_vect", false, 1);
    users.RecheckPriorityUsers();
    EXPECT_EQ(tick.Rechecks, 2);
    EXPECT_EQ(host.Rechecked, (std::vector<std::pair<IDeviceOwner*, IPriorityUserItem*>>{
                                  {&timer, &tick}, {&button, &press}}));
}

// Each new user of an interrupt invalidates the symbols of every user, but the items are not
// asked for their beans again: a project of many beans on one timer interrupt loaded in time
// quadratic in them.
TEST(InterruptPriorityUsers, NewUserInvalidatesEveryUserWithoutAskingTheirItemsAgain) {
    constexpr int Count = 200;
    THost host;
    TInterruptPriorityUsers users(host);
    std::vector<std::unique_ptr<TNamedBean>> beans;
    std::vector<std::unique_ptr<TItem>> items;
    for (int i = 0; i < Count; ++i) {
        beans.push_back(std::make_unique<TNamedBean>("Bean" + std::to_string(i)));
        items.push_back(std::make_unique<TItem>(beans.back().get()));
        users.SetInterruptPriorityUser(items.back().get(), "TIMER0", false, 1);
    }
    EXPECT_EQ(host.Invalidated, Count * (Count + 1) / 2);
    int asked = 0;
    for (const auto& item : items) {
        asked += item->OwnerAsked;
    }
    EXPECT_LE(asked, 2 * Count);
}

// Symbols made stale stay stale until the bean defines them again: a new user makes stale only
// its own and those defined since, where each user made every earlier one's stale again.
TEST(InterruptPriorityUsers, ANewUserMakesStaleOnlyTheSymbolsDefinedSince) {
    // The same whether the host names the beans validated since or the table asks every user.
    for (const bool logs : {false, true}) {
        SCOPED_TRACE(logs ? "named" : "walked");
        THost host;
        host.Logs = logs;
        TInterruptPriorityUsers users(host);
        TNamedBean first("First");
        TNamedBean second("Second");
        TNamedBean third("Third");
        TNamedBean counted("Counted");
        for (const TNamedBean* bean : {&first, &second, &third}) {
            host.Validations[bean] = 0;
        }
        TItem one(&first);
        TItem two(&second);
        TItem three(&third);
        TItem four(&counted);
        users.SetInterruptPriorityUser(&one, "TIMER0", false, 1);
        users.SetInterruptPriorityUser(&two, "TIMER0", false, 1);
        EXPECT_EQ(host.InvalidatedBeans, (std::vector<const IDeviceOwner*>{&first, &second}));
        // The first bean's symbols were defined again meanwhile.
        host.Validate(&first);
        host.InvalidatedBeans.clear();
        users.SetInterruptPriorityUser(&three, "TIMER0", false, 1);
        EXPECT_EQ(host.InvalidatedBeans, (std::vector<const IDeviceOwner*>{&third, &first}));
        // A bean that keeps no count is made stale each time; a change of priority makes stale
        // what a new user does.
        host.InvalidatedBeans.clear();
        users.SetInterruptPriorityUser(&four, "TIMER0", false, 1);
        users.SetInterruptPriorityUser(&two, "TIMER0", false, 2);
        EXPECT_EQ(host.InvalidatedBeans, (std::vector<const IDeviceOwner*>{&counted, &counted}));
        host.Validate(&second);
        host.InvalidatedBeans.clear();
        users.RemoveInterruptPriorityUser(&one, "TIMER0");
        EXPECT_EQ(host.InvalidatedBeans, (std::vector<const IDeviceOwner*>{&counted, &second}));
    }
}

// Beans joining one interrupt in turn, each validating its own symbols and some earlier bean's
// before it joins (as beans read one after another do): where the host names the beans
// validated since, exactly the users a walk over all of them would make stale are made stale,
// in the same order, and the walk is left out.
TEST(InterruptPriorityUsers, UsersOfBeansNamedAsValidatedAreThoseAWalkFinds) {
    constexpr int Count = 40;
    std::vector<std::vector<std::string>> made[2];
    int named = 0;
    for (const bool logs : {false, true}) {
        THost host;
        host.Logs = logs;
        TInterruptPriorityUsers users(host);
        std::vector<std::unique_ptr<TNamedBean>> beans;
        std::vector<std::unique_ptr<TItem>> items;
        for (int i = 0; i < Count; ++i) {
            beans.push_back(std::make_unique<TNamedBean>("Bean" + std::to_string(i)));
            host.Validations[beans.back().get()] = 0;
            host.Validate(beans.back().get());
            if (i > 2) {
                host.Validate(beans[static_cast<std::size_t>((i * 7) % i)].get());
                host.Validate(beans[static_cast<std::size_t>(i / 3)].get());
            }
            items.push_back(std::make_unique<TItem>(beans.back().get()));
            // Every third bean holds two items on the interrupt.
            if (i % 3 == 0) {
                items.push_back(std::make_unique<TItem>(beans.back().get()));
                users.SetInterruptPriorityUser(items.back().get(), "TIMER0", false, 1);
            }
            host.InvalidatedBeans.clear();
            users.SetInterruptPriorityUser(items[items.size() - (i % 3 == 0 ? 2 : 1)].get(),
                                           "TIMER0", false, 1);
            std::vector<std::string>& names = made[logs ? 1 : 0].emplace_back();
            for (const IDeviceOwner* bean : host.InvalidatedBeans) {
                names.push_back(bean->GetName());
            }
        }
        if (logs) {
            named = host.NamedSince;
        }
    }
    EXPECT_EQ(made[0], made[1]);
    EXPECT_GE(named, Count - 1);
}

} // namespace
} // namespace ds
