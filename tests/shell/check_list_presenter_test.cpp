/*
 * Exercises the check list without a real dialog: the scripted host's function plays the user on
 * the presenter it is handed. Its result stands for OK or Cancel and decides whether the caller's
 * list is replaced.
 */
#include "shell/check_list_presenter.h"

#include <gtest/gtest.h>

#include <functional>

namespace ds {
namespace {

class TScriptedHost final : public ICheckListDlgHost {
public:
    // Has to be set before Execute, since calling an empty std::function throws.
    std::function<bool(TCheckListPresenter&)> user;
    bool Execute(TCheckListPresenter& p) override { return user(p); }
};

TCheckListRequest Files() {
    TCheckListRequest r;
    r.caption = "Modified Files";
    r.items = {"a.c", "b.c", "c.c"};
    return r;
}

TEST(CheckListPresenter, ChecksTheListedItemsOnce) {
    const TCheckListRequest request = Files();
    // The repeated "b.c" checks index 1 once, and the unlisted "zzz.c" is ignored.
    const TCheckListPresenter p(request, {"b.c", "b.c", "zzz.c"});
    EXPECT_FALSE(p.Checked(0));
    EXPECT_TRUE(p.Checked(1));
    EXPECT_FALSE(p.Checked(2));
    EXPECT_EQ(p.Selected(), 0);
    EXPECT_TRUE(p.CancelVisible());
    EXPECT_FALSE(p.ExtraButtonVisible());
}

TEST(CheckListPresenter, OkReturnsCheckedFromLastToFirstCancelKeepsTheList) {
    TScriptedHost host;
    TCheckListQuestion question(host);
    std::vector<std::string> checked{"b.c", "gone.c"};
    host.user = [](TCheckListPresenter& p) {
        p.CheckAll();
        p.SetChecked(1, false);
        return false;
    };
    EXPECT_FALSE(question.RunCheckListDialog(Files(), checked));
    // Even "gone.c", which is not among the items, survives a cancel.
    EXPECT_EQ(checked, (std::vector<std::string>{"b.c", "gone.c"}));
    host.user = [](TCheckListPresenter& p) {
        p.CheckNone();
        p.SetChecked(0, true);
        p.SetChecked(2, true);
        return true;
    };
    EXPECT_TRUE(question.RunCheckListDialog(Files(), checked));
    EXPECT_EQ(checked, (std::vector<std::string>{"c.c", "a.c"}));
}

TEST(CheckListPresenter, ExtraCommandGetsTheSelectedItemAndCancelCanHide) {
    TCheckListRequest r = Files();
    // Starts at -2, which is no item index, so a callback that did not run shows up.
    int got = -2;
    r.extraCommand = [&got](int index) { got = index; };
    r.extraCaption = "&Compare";
    r.hideCancel = true;
    TCheckListPresenter p(r, {});
    EXPECT_TRUE(p.ExtraButtonVisible());
    EXPECT_FALSE(p.CancelVisible());
    p.Select(2);
    p.ExtraClick();
    EXPECT_EQ(got, 2);
    EXPECT_EQ(TCheckListPresenter::WidthIncrease({100, 290}, 16, 289), 25);
    // A text that fits gives 0, not a negative increase.
    EXPECT_EQ(TCheckListPresenter::WidthIncrease({100}, 16, 289), 0);
}

} // namespace
} // namespace ds
