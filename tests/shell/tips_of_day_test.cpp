/*
 * Tests how a tip of the day is read, filtered, chosen and counted, using real files under test
 * data roots. Each test writes a tip file, builds a tips object whose random source is scripted by
 * the fixture, and then checks the chosen text, the use counts or the ranges asked for. The counts
 * live in a statistics file in the user's data, so a second object in the same test goes on from
 * what the first one wrote. The last test also holds tip ids to the same number rules as the other
 * data files.
 */
#include "shell/tips_of_day.h"

#include "support/test_data_roots.h"

#include "devices/read_list.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/number_conv.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

class TipsOfDayTest : public ::testing::Test {
protected:
    // A second call in a test replaces the whole file, so the tips of the first call are gone for
    // the next object made.
    void Tips(std::string_view body) const {
        m_roots.WriteInstalled("Config/KS/tips.xml",
                               "<daytips version=\"1\">\n" + std::string(body) + "\n</daytips>\n");
    }
    [[nodiscard]] std::string Statistics() const {
        return ReadFileBytes(JoinPath(UserDataRoot(), "Config/KS/tips_statistics.xml"));
    }
    // The picker reads pick when it is called, not when the object is made, and records each range
    // it is asked for. A range of 0 is answered with 0, since the remainder by zero is undefined.
    // The lambda holds the fixture's address, so the object must not outlive the fixture.
    [[nodiscard]] TTipsOfDay Make() {
        return TTipsOfDay([this](int n) {
            ranges.push_back(n);
            return n == 0 ? 0 : pick % n;
        });
    }

    test::TTestDataRoots m_roots;
    std::vector<int> ranges;
    int pick = 0;
};

TEST_F(TipsOfDayTest, ChoosesAmongTheFirstTwoAndWritesStatistics) {
    Tips("<tip id=\"1\">One</tip><tip id=\"2\" group=\"Editor\">Two <b>bold</b></tip>"
         "<tip id=\"3\">Three</tip>");
    // Two candidates give a range of 20, and 15 % 20 = 15 lies in its upper half, which selects
    // the second tip.
    pick = 15;
    TTipsOfDay tips = Make();
    EXPECT_EQ(tips.GetTipOfTheDay(), "Editor=Two <b>bold</b>");
    EXPECT_EQ(ranges, std::vector<int>{20});
    EXPECT_EQ(tips.GetTipOfTheDayHtml(),
              "<html><b><u>Tip of the day:</u></b> <small>(Editor)</small> Two <b>bold</b>");
    // The counts are written in the reverse order of the tip file, and tips that were not chosen
    // are written too, with 0.
    EXPECT_EQ(Statistics(), "<tips_statistics>\n<tip id=\"3\" used=\"0\"/>\n"
                            "<tip id=\"2\" used=\"1\"/>\n<tip id=\"1\" used=\"0\"/>\n"
                            "</tips_statistics>\n");
    // The next start reads the counts: tip 2 now scores highest and is no candidate.
    pick = 0;
    TTipsOfDay again = Make();
    EXPECT_EQ(again.GetTipOfTheDay(), "General=One");
}

TEST_F(TipsOfDayTest, ScoreStopsAtEightAndExcludedTipsNeverShow) {
    Tips("<tip id=\"1\" level=\"8\">High</tip>"
         "<tip id=\"2\" KSversion=\"IDE\">Ide only</tip>"
         "<tip id=\"3\" CPUfamilies=\"KXS08,KX12\">Family</tip>");
    TTipsOfDay tips = Make();
    EXPECT_EQ(tips.GetTipOfTheDay(), "General=High");
    // The tip starts at level 8, where the score already stops, so showing it adds no use.
    EXPECT_EQ(tips.Tips().front().used, 0);
    // A family with its configuration file makes its tip showable.
    m_roots.WriteInstalled("Config/KS_KX12.cfg", "x");
    // One listed family with a configuration file is enough: KX12 has one now, KXS08 still has
    // none.
    Tips("<tip id=\"3\" CPUfamilies=\"KXS08,KX12\">Family</tip>"
         "<tip id=\"4\" KSversion=\"standalone IDE\">Standalone</tip>");
    TTipsOfDay other = Make();
    EXPECT_EQ(other.GetTipOfTheDay(), "General=Family");
}

TEST_F(TipsOfDayTest, ReadingStopsAtTipWithoutIdAndSkipsBadOnes) {
    Tips("<tip id=\"1\">First</tip><tip>No id</tip><tip id=\"2\">Late</tip>");
    TTipsOfDay tips = Make();
    (void)tips.GetTipOfTheDay();
    // The tip without an id ends the reading, so the valid tip 2 behind it is lost as well.
    ASSERT_EQ(tips.Tips().size(), 1u);
    // Unlike a missing id, these faults skip one tip and reading goes on: an id that is no number,
    // an empty text, an id already used (the first text stays) and a text of 8192 characters. Only
    // A is left.
    Tips("<tip id=\"x\">Bad id</tip><tip id=\"5\"></tip><tip id=\"6\">A</tip><tip id=\"6\">B</tip>"
         "<tip id=\"7\">" +
         std::string(8192, 'l') + "</tip>");
    TTipsOfDay other = Make();
    EXPECT_EQ(other.GetTipOfTheDay(), "General=A");
    EXPECT_EQ(other.Tips().size(), 1u);
}

TEST_F(TipsOfDayTest, NextTipWithASingleTipTriesEightTimes) {
    // The score is the level plus the uses. The first choice gives 5 + 1 = 6, and the next tip
    // request raises it to 5 + 3 = 8, where counting stops.
    Tips("<tip id=\"1\" level=\"5\">Only</tip>");
    TTipsOfDay tips = Make();
    EXPECT_EQ(tips.GetTipOfTheDay(), "General=Only");
    tips.NextTipOfTheDay();
    EXPECT_EQ(tips.GetTipOfTheDay(), "General=Only");
    // Each of the 8 tries counts the tip again until its score reaches 8.
    EXPECT_EQ(tips.Tips().front().used, 3);
    // With a single candidate there is nothing to draw, so the picker is never called.
    EXPECT_TRUE(ranges.empty());
}

TEST_F(TipsOfDayTest, NoFileNoTip) {
    TTipsOfDay tips = Make();
    EXPECT_EQ(tips.GetTipOfTheDay(), "");
    // The HTML form is empty too, not a heading without a tip.
    EXPECT_EQ(tips.GetTipOfTheDayHtml(), "");
}

// A tip's id is a 32-bit number as the CPU database's numbers and the templates' are: the same
// texts give the same number, or none, in each.
TEST_F(TipsOfDayTest, IdsAreThirtyTwoBitNumbersAsInEveryDataFile) {
    struct TRow {
        const char* name;
        std::string text;
        // An empty value means that the text must be refused. A leading blank is accepted but a
        // trailing one is not, and $FFFFFFFF is refused rather than wrapped to -1.
        std::optional<std::int32_t> value;
    };
    const std::vector<TRow> rows = {
        {"decimal", "5", 5},
        {"leading_blank", " 5", 5},
        {"plus_sign", "+5", 5},
        {"dollar_hex", "$40", 0x40},
        {"c_hex", "0x40", 0x40},
        {"highest", "2147483647", 2147483647},
        {"beyond_32_bits", "2147483648", std::nullopt},
        {"hex_beyond_32_bits", "$FFFFFFFF", std::nullopt},
        {"negative", "-3", -3},
        {"fraction", "4.0", std::nullopt},
        {"word", "maybe", std::nullopt},
        {"trailing_blank", "5 ", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TryStrToInt32(row.text), row.value);

        TReadList database("CPUs\\Test.dat", {row.text});
        if (row.value) {
            EXPECT_EQ(database.ReadInt32(), *row.value);
        } else {
            EXPECT_THROW((void)database.ReadInt32(), std::runtime_error);
        }

        // A tip whose id is no number, or a negative one, is never shown.
        Tips("<tip id=\"" + row.text + "\">Text</tip>");
        TTipsOfDay tips = Make();
        // A negative id such as -3 is a valid number for both parsers above, yet its tip is not
        // shown.
        const bool shown = row.value && *row.value >= 0;
        EXPECT_EQ(tips.GetTipOfTheDay(), shown ? "General=Text" : "");
    }
}

} // namespace
} // namespace ds
