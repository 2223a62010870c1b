#include "foundation/name_registry.h"

#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

class THolder final : public INameHolder {
public:
    void RecheckName() override { ++rechecks; }
    int rechecks = 0;
};

TEST(NameRegistry, RenamingAwayFromAClashRechecksTheOtherHolder) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    THolder first;
    THolder second;
    RenameEventName(reg, &first, "", "OnTick");
    EXPECT_EQ(first.rechecks, 0);
    RenameEventName(reg, &second, "", "ontick");
    EXPECT_EQ(CountEventName(reg, "OnTick"), 2);
    EXPECT_EQ(first.rechecks, 1); // the clash appeared
    EXPECT_EQ(second.rechecks, 0);
    RenameEventName(reg, &second, "ontick", "OnEnd");
    EXPECT_EQ(CountEventName(reg, "OnTick"), 1);
    EXPECT_EQ(first.rechecks, 2); // the clash disappeared
    EXPECT_EQ(second.rechecks, 0);
}

TEST(NameRegistry, RenamingToTheHeldNameChangesNothing) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    THolder a;
    THolder b;
    RenameEventName(reg, &a, "", "OnEnd");
    RenameEventName(reg, &b, "", "OnEnd");
    a.rechecks = 0;
    RenameEventName(reg, &b, "", "ONEND");
    EXPECT_EQ(reg->EventNames.Count(), 2);
    EXPECT_EQ(a.rechecks, 0);
}

TEST(NameRegistry, AssignmentsCountOncePerAssignedName) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    THolder a;
    THolder b;
    RenameEventName(reg, &a, "", "Ev");
    RenameEventName(reg, &b, "", "Ev");
    SetEventNameAssignment(reg, &a, "Ev", "Shared");
    SetEventNameAssignment(reg, &b, "Ev", "SHARED");
    EXPECT_EQ(CountEventName(reg, "Ev"), 1);
    SetEventNameAssignment(reg, &b, "Ev", "Other");
    EXPECT_EQ(CountEventName(reg, "Ev"), 2);
    EXPECT_EQ(reg->NameAssignments.Count(), 2);

    a.rechecks = b.rechecks = 0;
    SetEventNameAssignment(reg, &b, "", "Other");
    EXPECT_EQ(reg->NameAssignments.Count(), 1);
    EXPECT_EQ(CountEventName(reg, "Ev"), 2);
    SetEventNameAssignment(reg, &a, "Ev", "");
    EXPECT_EQ(a.rechecks, 1); // the holders of "Ev" check themselves again
    EXPECT_EQ(b.rechecks, 1);
}

// A clash is told from the first holders where they differ, and by the count where they agree:
// holders unassigned or assigned, with the differing one first, in the middle or last of a run
// longer than the first holders looked at.
TEST(NameRegistry, AClashIsWhatTheCountOfTheNameSaysAboveOne) {
    struct Row {
        const char* shape; // per holder: '-' none assigned, a letter: the assigned name
    };
    for (const Row& row : std::vector<Row>{{"-"},
                                           {"--"},
                                           {"aA"},
                                           {"ab"},
                                           {"a-"},
                                           {"aaaaaaaa"},
                                           {"aaaaaaab"},
                                           {"aaaaaaa-"},
                                           {"AaaAaaaA"},
                                           {"baaaaaaa"},
                                           {"aaa-aaaa"}}) {
        SCOPED_TRACE(row.shape);
        const auto sts = NewStatusRecord();
        TKS_Sts* reg = sts.get();
        const std::string shape = row.shape;
        std::vector<THolder> holders(shape.size());
        for (std::size_t i = 0; i < shape.size(); ++i) {
            RenameEventName(reg, &holders[i], "", "Ev");
            if (shape[i] != '-') {
                SetEventNameAssignment(reg, &holders[i], "Ev", std::string(1, shape[i]) + "Vect");
            }
        }
        // Another name's assignment, so that the assignments are never empty.
        THolder elsewhere;
        SetEventNameAssignment(reg, &elsewhere, "Other", "Vect");
        EXPECT_EQ(EventNameClashes(reg, "Ev"), CountEventName(reg, "Ev") >= 2)
            << CountEventName(reg, "Ev");
        EXPECT_FALSE(EventNameClashes(reg, "Unheld"));
    }
}

TEST(NameRegistry, ConflictingAssignmentsOfOneName) {
    struct Row {
        const char* name;
        const char* value1;
        const char* value2;
        int expected;
    };
    const Row rows[] = {
        {"different_values", "A", "B", 2},
        {"same_values", "A", "A", 1},
        {"values_differ_in_case", "A", "a", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto sts = NewStatusRecord();
        TKS_Sts* reg = sts.get();
        THolder x;
        THolder y;
        SetEventNameAssignment(reg, &x, row.value1, "Name");
        SetEventNameAssignment(reg, &y, row.value2, "Name");
        EXPECT_EQ(CountEventNameAssignments(reg, "Name"), row.expected);
        EXPECT_EQ(CountEventNameAssignments(reg, "NAME"), 0);
    }
}

// A thousand holders of one name, as a project read with a thousand copies of one bean gives
// them: without a deferral every new holder rechecks all the others (half a million checks);
// within one each holder is rechecked once, when the deferral is flushed, and a holder gone
// before is not asked. The count of the name comes out the same, assigned vectors counting once.
TEST(NameRegistry, ADeferralRechecksEachHolderOnceAtItsFlush) {
    constexpr int Holders = 1000;
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    std::vector<std::unique_ptr<THolder>> holders;
    for (int i = 0; i < Holders; ++i) {
        holders.push_back(std::make_unique<THolder>());
    }
    {
        TNameRecheckDeferral deferral(reg);
        {
            TNameRecheckDeferral nested(reg); // an inner flush leaves the waiting to the outer
            for (const auto& holder : holders) {
                RenameEventName(reg, holder.get(), "", "PTmr1_OnInterrupt");
                SetEventNameAssignment(reg, holder.get(), "PTmr1_OnInterrupt", "Vtimer1");
            }
            nested.Flush();
        }
        RenameSignalName(reg, holders[0].get(), "", "Sig");
        RenameSignalName(reg, holders[1].get(), "", "Sig");
        ForgetEventNameHolder(reg, holders.back().get());
        holders.pop_back();
        for (const auto& holder : holders) {
            EXPECT_EQ(holder->rechecks, 0);
        }
        deferral.Flush();
    }
    for (const auto& holder : holders) {
        EXPECT_EQ(holder->rechecks, holder == holders[0] || holder == holders[1] ? 2 : 1);
    }
    EXPECT_EQ(CountEventName(reg, "PTmr1_OnInterrupt"), 1);
    // Once flushed, a clash is rechecked at once again.
    THolder late;
    RenameEventName(reg, &late, "", "PTmr1_OnInterrupt");
    EXPECT_EQ(holders[2]->rechecks, 2);
    EXPECT_EQ(CountEventName(reg, "PTmr1_OnInterrupt"), 2);
}

// A deferral ended without its flush (an exception on the way) drops what waited: nothing is
// asked, and later rechecks are made at once.
TEST(NameRegistry, ADeferralEndedWithoutFlushDropsWhatWaited) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    THolder a;
    THolder b;
    {
        TNameRecheckDeferral deferral(reg);
        RenameEventName(reg, &a, "", "OnEnd");
        RenameEventName(reg, &b, "", "OnEnd");
    }
    EXPECT_EQ(a.rechecks + b.rechecks, 0);
    RenameEventName(reg, &b, "OnEnd", "OnStart");
    EXPECT_EQ(a.rechecks, 1);
}

TEST(NameRegistry, SymbolAndSignalNamesKeepDuplicates) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    ReplaceSymbolName(reg, "", "Bit1");
    ReplaceSymbolName(reg, "", "BIT1");
    EXPECT_EQ(CountSymbolName(reg, "bit1"), 2);
    ReplaceSymbolName(reg, "bit1", "");
    EXPECT_EQ(CountSymbolName(reg, "Bit1"), 1);
    ReplaceSymbolNameCS(reg, "", "Bit1");
    ReplaceSymbolNameCS(reg, "", "BIT1");
    ReplaceSymbolNameCS(reg, "bit1", "x");
    EXPECT_EQ(reg->SymbolNamesCS.Count(), 3);

    THolder p;
    THolder q;
    RenameSignalName(reg, &p, "", "Sig");
    RenameSignalName(reg, &q, "", "SIG");
    EXPECT_EQ(p.rechecks, 1);
    RenameSignalName(reg, &q, "SIG", "Other");
    EXPECT_EQ(p.rechecks, 2);
    EXPECT_EQ(CountSignalName(reg, "sig"), 1);
    ClearStatusNameLists(reg);
    EXPECT_EQ(reg->SignalNames.Count() + reg->SymbolNames.Count(), 0);
}

// A name's entries are counted to the end of their run and no further, wherever the run
// stands among its neighbours in the sorted list.
TEST(NameRegistry, CountsStopAtTheNeighboursOfAName) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    for (const char* name : {"Tic", "Tick", "TICK", "Tick1", "tick", "Tick_", "Ticks", "tick"}) {
        ReplaceSymbolName(reg, "", name);
    }
    const std::pair<const char*, int> counts[] = {
        {"tic", 1}, {"tick", 4}, {"Tick1", 1}, {"tick_", 1}, {"TICKS", 1}, {"Tickx", 0}, {"A", 0},
    };
    for (const auto& [name, expected] : counts) {
        EXPECT_EQ(CountSymbolName(reg, name), expected) << name;
    }
    std::vector<std::unique_ptr<THolder>> holders;
    for (int i = 0; i < 40; ++i) {
        holders.push_back(std::make_unique<THolder>());
        RenameEventName(reg, holders.back().get(), "", i % 2 == 0 ? "OnTick" : "OnTicks");
    }
    RenameEventName(reg, holders.front().get(), "OnTick", "");
    EXPECT_EQ(CountEventName(reg, "OnTick"), 19);
    EXPECT_EQ(CountEventName(reg, "OnTicks"), 20);
}

// A holder entering its name again goes first in the name's run, and a rename or a forgotten
// holder takes out its own entry, wherever it stands among many holders of one name: while only
// the registry changed the list, after an entry made past it, and once the list was emptied.
TEST(NameRegistry, AHolderAmongManyOfOneNameMovesAndLeavesAlone) {
    const auto sts = NewStatusRecord();
    TKS_Sts* reg = sts.get();
    std::vector<std::unique_ptr<THolder>> holders;
    std::deque<const void*> expected; // the run of "OnTick", first entry first
    const auto runNow = [reg] {
        std::deque<const void*> run;
        const auto [first, end] = reg->EventNames.EqualRange("OnTick");
        for (int i = first; i < end; ++i) {
            run.push_back(reg->EventNames.Objects(i));
        }
        return run;
    };
    const auto take = [&expected](const THolder* h) {
        expected.erase(std::find(expected.begin(), expected.end(), h));
    };
    const auto steps = [&](const char* phase) {
        for (const int i : {17, 0, 59, 33, 17, 2, 41, 58}) {
            RenameEventName(reg, holders[i].get(), "OnTick", "OnTick");
            take(holders[i].get());
            expected.push_front(holders[i].get());
            ASSERT_EQ(runNow(), expected) << phase << ", entered again: " << i;
        }
        for (const int i : {30, 17, 58}) {
            RenameEventName(reg, holders[i].get(), "OnTick", "OnTock");
            take(holders[i].get());
            ASSERT_EQ(runNow(), expected) << phase << ", renamed: " << i;
            // A name the holder does not hold leaves the run as it is.
            RenameEventName(reg, holders[i].get(), "OnTick", "OnTock");
            ASSERT_EQ(runNow(), expected) << phase << ", renamed again: " << i;
        }
        for (const int i : {5, 41}) {
            ForgetEventNameHolder(reg, holders[i].get());
            take(holders[i].get());
            ASSERT_EQ(runNow(), expected) << phase << ", forgotten: " << i;
        }
        for (const int i : {5, 41, 17}) {
            RenameEventName(reg, holders[i].get(), i == 17 ? "OnTock" : "", "OnTick");
            expected.push_front(holders[i].get());
        }
        EXPECT_EQ(runNow(), expected) << phase;
        EXPECT_EQ(CountEventName(reg, "OnTock"), 2) << phase;
        for (const int i : {30, 58}) {
            RenameEventName(reg, holders[i].get(), "OnTock", "OnTick");
            expected.push_front(holders[i].get());
        }
    };
    const auto fill = [&] {
        for (int i = 0; i < 60; ++i) {
            RenameEventName(reg, holders[i].get(), "", i % 3 == 0 ? "ONTICK" : "OnTick");
            expected.push_front(holders[i].get());
        }
        // A holder of two names.
        RenameEventName(reg, holders[3].get(), "", "OnTack");
    };
    for (int i = 0; i < 60; ++i) {
        holders.push_back(std::make_unique<THolder>());
    }
    fill();
    steps("by the registry alone");
    reg->EventNames.Add("onTick");
    expected.push_front(nullptr);
    steps("after an entry made past the registry");
    ClearStatusNameLists(reg);
    expected.clear();
    fill();
    steps("after the lists were emptied");
}

TEST(NameRegistry, TemporaryFilesAreDeletedWithTheirStatusRecord) {
    test::TTestFolder dir;
    const std::string reference = dir.Path() + "\\Code\\Main.c";
    MakeDirectories(dir.File("Code"));
    dir.Write("registered.txt", "r");
    dir.Write("kept.txt", "k");
    std::string made;
    {
        auto sts = NewStatusRecord();
        TKS_Sts* reg = sts.get();
        const auto name = SaveToTempFile(reg, {"line"}, reference, "ks");
        ASSERT_TRUE(name.has_value());
        made = *name;
        EXPECT_EQ(ReadFileBytes(made), "line\n");
        EXPECT_EQ(made.rfind(dir.File("Code/.ds-"), 0), 0u) << made;
        RegisterTempFile(reg, dir.File("registered.txt"));
        RegisterTempFile(reg, dir.File("REGISTERED.TXT"));
        RegisterTempFile(reg, dir.File("gone.txt"));
        RegisterTempFile(reg, dir.File("kept.txt"));
        ReleaseTempFile(reg, dir.File("kept.txt"), true);
        EXPECT_EQ(reg->TempFiles.Count(), 3);
        EXPECT_FALSE(SaveToTempFile(reg, {"x"}, "NoFolder.c", "ks").has_value());
        EXPECT_FALSE(SaveToTempFile(nullptr, {"x"}, reference, "ks").has_value());
        EXPECT_EQ(CountEventName(nullptr, "x"), 0);
    }
    EXPECT_FALSE(FileExists(made));
    EXPECT_FALSE(FileExists(dir.File("registered.txt")));
    EXPECT_TRUE(FileExists(dir.File("kept.txt")));
}

// A destination already holding the text stands for its own temporary file, and no file is
// made; one edited or removed before the commit gets a real temporary file with the text, or
// none when its folder is gone (a failure); a release never deletes the destination itself.
TEST(NameRegistry, ADestinationHoldingTheTextStandsForItsTemporaryFile) {
    enum class TAfter { Nothing, Edited, Removed, FolderReplaced };
    for (const TAfter after :
         {TAfter::Nothing, TAfter::Edited, TAfter::Removed, TAfter::FolderReplaced}) {
        SCOPED_TRACE(static_cast<int>(after));
        test::TTestFolder dir;
        const std::string destination = dir.File("Code/Main.c");
        dir.Write("Code/Main.c", "a\nb\n");
        std::string made;
        {
            auto sts = NewStatusRecord();
            TKS_Sts* reg = sts.get();
            const auto changed = SaveToTempFileIfChanged(reg, {"a", "c"}, destination, "Main");
            ASSERT_TRUE(changed.has_value());
            EXPECT_NE(*changed, destination);
            EXPECT_EQ(ReadFileBytes(*changed), "a\nc\n");
            ReleaseTempFile(reg, *changed, false);
            EXPECT_EQ(SaveToTempFileIfChanged(reg, {"a", "b"}, destination, "Main"), destination);
            EXPECT_EQ(ListDirectory(dir.File("Code")).size(), 1u);
            if (after == TAfter::Edited) {
                dir.Write("Code/Main.c", "a\nmine\n");
            } else if (after == TAfter::Removed) {
                ASSERT_TRUE(RemoveFile(dir.File("Code/Main.c")));
            } else if (after == TAfter::FolderReplaced) {
                ASSERT_TRUE(RemoveTree(dir.File("Code")));
                dir.Write("Code", "a file");
                EXPECT_FALSE(ConfirmUnchangedTarget(reg, destination, "Main").has_value());
                continue;
            }
            const auto confirmed = ConfirmUnchangedTarget(reg, destination, "Main");
            ASSERT_TRUE(confirmed.has_value());
            made = *confirmed;
            EXPECT_EQ(made == destination, after == TAfter::Nothing) << made;
            EXPECT_EQ(ReadFileBytes(made), "a\nb\n");
            ReleaseTempFile(reg, made, false);
        }
        // The released name was a temporary file, or the user's file, which stays.
        EXPECT_EQ(FileExists(made), after == TAfter::Nothing);
        EXPECT_EQ(FileExists(dir.File("Code/Main.c")), after != TAfter::Removed);
        if (after == TAfter::Edited) {
            EXPECT_EQ(ReadFileBytes(dir.File("Code/Main.c")), "a\nmine\n");
        }
    }
}

} // namespace
} // namespace ds
