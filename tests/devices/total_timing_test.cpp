/*
 * Checks how a timing setting is read from and written to its stored form, as plain field lines
 * and through the text and XML storages. In memory microseconds carry the unit text of
 * MicroSeconds, while files hold plain "us", so loading and saving convert the texts in opposite
 * directions. Loading moves a cursor over the lines and returns a value only when the runtime
 * setting is bad, naming its message and line.
 */
#include "devices/total_timing.h"

#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace ds {

namespace {

const std::string TotalUs(MicroSeconds);

TEST(TotalTiming, ConvertsOnlyTheFirstMicrosecondUnit) {
    struct Row {
        const char* name;
        std::string file;
        std::string memory;
    };
    // The first "us" alone decides. It is converted at the start or after a blank, a tab or a
    // digit; in "bus 20 us" the first one stands inside a word, so the later one stays as well.
    const Row rows[] = {
        {"after_blank", "10 us", "10 " + TotalUs},
        {"after_digit", "2us", "2" + TotalUs},
        {"after_tab", "5\tus", "5\t" + TotalUs},
        {"at_start", "us", TotalUs},
        {"inside_word", "bus", "bus"},
        {"only_first", "10us 20us", "10" + TotalUs + " 20us"},
        {"first_not_convertible", "bus 20 us", "bus 20 us"},
        {"no_unit", "10 ms", "10 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row is run both ways, so a text has to come back unchanged from a round trip.
        EXPECT_EQ(MicroUnitFromFileForm(row.file), row.memory);
        EXPECT_EQ(MicroUnitToFileForm(row.memory), row.file);
    }
}

TEST(TotalTiming, ReadsDefaultsFromAnEmptySection) {
    TTotalTiming t;
    // Set to something other than the default, to tell fields that are reset from fields that are
    // kept.
    t.RuntimeSetting = TTotalTiming::FromInterval;
    t.InitValue = "7 ms";
    const TLines lines = {"[Timing]", "[Next]"};
    // Loading starts after the section's own header. The next header ends it at once, so the
    // cursor does not move.
    int cursor = 1;
    EXPECT_FALSE(t.LoadFromFields(lines, cursor));
    EXPECT_EQ(cursor, 1);
    // A missing runtime setting goes back to the fixed value, whereas a missing InitValue leaves
    // the old text in place.
    EXPECT_EQ(t.RuntimeSetting, TTotalTiming::FixedValue);
    EXPECT_EQ(t.InitValue, "7 ms");
    EXPECT_EQ(t.Precision, "5");
    EXPECT_TRUE(t.PrecInProc);
    EXPECT_EQ(t.UnitType, TUnitType::unitTICKS);
}

TEST(TotalTiming, ReadsTheFileFormIntoMemory) {
    const TLines lines = {"RuntimeSetting=2", "InitValue=10 us", "Precision=0.5", "PrecInProc=No",
                          "LowLimit=bus",     "HighLimit=1 ms",  "List=2",        "Line=2us",
                          "Line=5 us",        "UnitText=us"};
    TTotalTiming t;
    int cursor = 0;
    EXPECT_FALSE(t.LoadFromFields(lines, cursor));
    // One past the last line, as all ten were consumed; "List=2" told how many "Line" entries
    // belong to the list.
    EXPECT_EQ(cursor, 10);
    EXPECT_EQ(t.RuntimeSetting, TTotalTiming::FromList);
    EXPECT_EQ(t.InitValue, "10 " + TotalUs);
    EXPECT_EQ(t.Precision, "0.5");
    EXPECT_FALSE(t.PrecInProc);
    EXPECT_EQ(t.LowLimit, "bus");
    EXPECT_EQ(t.List, (TLines{"2" + TotalUs, "5 " + TotalUs}));
    EXPECT_EQ(t.UnitText, TotalUs);
    // No line states the kind. It follows from the unit text, after that was converted.
    EXPECT_EQ(t.UnitType, TUnitType::unitTIME);
}

TEST(TotalTiming, WritesUsAndReadsItBackInBothForms) {
    TTotalTiming t;
    t.RuntimeSetting = TTotalTiming::FromInterval;
    t.InitValue = "100 " + TotalUs;
    t.LowLimit = "50 " + TotalUs;
    t.HighLimit = "2 ms";
    t.List = {"1" + TotalUs, "3 ms"};
    t.UnitText = TotalUs;
    TLines lines;
    t.SaveToFields(lines);
    EXPECT_EQ(lines, (TLines{"RuntimeSetting=1", "InitValue=100 us", "Precision=5",
                             "PrecInProc=Yes", "LowLimit=50 us", "HighLimit=2 ms", "List=2",
                             "Line=1us", "Line=3 ms", "UnitText=us"}));

    // The argument 1 opens a storage for writing, the 0 used further down opens one for reading.
    TStringsStorage text(1);
    TXML_Storage xml(1);
    // Both storages get the same calls through their base class, with the fields between the
    // opening and closing of the section.
    for (TAbstractStorage* w : std::initializer_list<TAbstractStorage*>{&text, &xml}) {
        w->BeginSection("Timing", false);
        t.SaveToStorage(*w);
        w->EndSection("", "Timing", false);
    }
    TStringsStorage textReader(0);
    textReader.SetLines(TLines(text.GetLines()));
    const std::string xmlText = xml.Output();
    TXML_Storage xmlReader(0);
    xmlReader.SetText(xmlText);
    for (TAbstractStorage* r : std::initializer_list<TAbstractStorage*>{&textReader, &xmlReader}) {
        SCOPED_TRACE(r == &xmlReader ? "xml" : "text");
        // Reading starts inside the section found here, so the test stops if there is none.
        ASSERT_TRUE(r->FindSection("Timing"));
        TTotalTiming back;
        EXPECT_FALSE(back.LoadFromStorage(*r));
        EXPECT_EQ(back.RuntimeSetting, t.RuntimeSetting);
        EXPECT_EQ(back.InitValue, t.InitValue);
        EXPECT_EQ(back.LowLimit, t.LowLimit);
        EXPECT_EQ(back.HighLimit, t.HighLimit);
        EXPECT_EQ(back.List, t.List);
        EXPECT_EQ(back.UnitText, TotalUs);
        EXPECT_EQ(back.UnitType, TUnitType::unitTIME);
    }
}

TEST(TotalTiming, AssignKeepsTheTargetsUnit) {
    TTotalTiming source;
    source.RuntimeSetting = TTotalTiming::FromList;
    source.InitValue = "9600 baud";
    source.List = {"9600 baud", "19200 baud"};
    source.TimingType = 3;
    source.TimingInfo = 4;
    source.UnitText = "baud";
    source.UnitType = TUnitType::unitBAUD;
    TTotalTiming target;
    target.UnitText = "ms";
    target.UnitType = TUnitType::unitTIME;
    // Values, list, timing type and timing info are taken over as they are. Unit text and kind
    // stay the target's, so the texts are not converted: "9600 baud" now stands beside the unit
    // "ms".
    target.Assign(source);
    EXPECT_EQ(target.InitValue, "9600 baud");
    EXPECT_EQ(target.List, source.List);
    EXPECT_EQ(target.TimingType, 3);
    EXPECT_EQ(target.TimingInfo, 4);
    EXPECT_EQ(target.UnitText, "ms");
    EXPECT_EQ(target.UnitType, TUnitType::unitTIME);
}

// A setting a byte cannot keep reads as a fixed value, like a missing one; what follows it is
// read all the same, and the answer names the setting's line in either form.
TEST(TotalTiming, ASettingItCannotKeepBecomesFixedAndTheRestIsRead) {
    // 258 cut to a byte would be 2, the valid FromList, so the range has to be checked before the
    // value is narrowed. 3 is the first number past the known settings.
    for (const char* value : {"3", "7", "258", "-1"}) {
        SCOPED_TRACE(value);
        const TLines lines = {"[Timing]",       std::string("RuntimeSetting=") + value,
                              "InitValue=2 ms", "Precision=1",
                              "LowLimit=1 ms",  "HighLimit=3 ms",
                              "List=1",         "Line=4 ms",
                              "UnitText=ms"};
        const std::string message = std::string("Invalid RuntimeSetting value ") + value;
        TTotalTiming t;
        // Preset so that the fixed value expected below can only come from the load.
        t.RuntimeSetting = TTotalTiming::FromList;
        int cursor = 1;
        const auto bad = t.LoadFromFields(lines, cursor);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->message, message);
        // Counted from 1: the setting stands at index 1, behind the section header.
        EXPECT_EQ(bad->line, 2);
        EXPECT_EQ(cursor, 9);
        EXPECT_EQ(t.RuntimeSetting, TTotalTiming::FixedValue);
        EXPECT_EQ(t.InitValue, "2 ms");
        EXPECT_EQ(t.Precision, "1");
        EXPECT_EQ(t.HighLimit, "3 ms");
        EXPECT_EQ(t.List, TLines{"4 ms"});
        EXPECT_EQ(t.UnitType, TUnitType::unitTIME);

        TStringsStorage storage(0);
        storage.SetLines(TLines(lines));
        ASSERT_TRUE(storage.FindSection("Timing"));
        TTotalTiming s;
        s.RuntimeSetting = TTotalTiming::FromList;
        const auto stored = s.LoadFromStorage(storage);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->message, message);
        // The storage reports the same number because the section header is its first line.
        EXPECT_EQ(stored->line, 2);
        EXPECT_EQ(s.RuntimeSetting, TTotalTiming::FixedValue);
        EXPECT_EQ(s.InitValue, "2 ms");
        EXPECT_EQ(s.List, TLines{"4 ms"});
    }
}

} // namespace
} // namespace ds
