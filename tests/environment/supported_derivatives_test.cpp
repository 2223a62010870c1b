/*
 * Checks the index of supported derivatives, which is written as a cfg and an xml file into the
 * Config folder of the user's data root. The fixture reads the configuration and scans the
 * installed CPUs before each of its tests, because the index is made from that scan. Further tests
 * call the helpers for the user's lines and for XML escaping directly, without the fixture.
 */
#include "environment/supported_derivatives.h"

#include "environment/env_test_support.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// The tree is declared first, so it is in place before the status record is made and is destroyed
// last.
class SupportedDerivativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReadConfiguration();
        ScanInstalledCpus(sts.get());
    }
    // Gives the raw bytes, so the comparisons cover line endings too.
    [[nodiscard]] static std::string Written(std::string_view ext) {
        return ReadFileBytes(
            JoinPath(UserDataRoot(), "Config/SupportedDerivatives." + std::string(ext)));
    }
    test::TFixtureTree tree;
    test::TRecordingResponder responder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(SupportedDerivativesTest, GoldenFilesUnchangedOnASecondRun) {
    WriteSupportedDerivatives(sts.get());
    const std::string cfg = Written("cfg");
    const std::string xml = Written("xml");
    EXPECT_EQ(cfg, ReadFileBytes(test::FixturePath("environment/golden/SupportedDerivatives.cfg")));
    EXPECT_EQ(xml, ReadFileBytes(test::FixturePath("environment/golden/SupportedDerivatives.xml")));
    // The second run finds the first run's output on disk and must reproduce it byte for byte, so
    // nothing may pile up from run to run.
    WriteSupportedDerivatives(sts.get());
    EXPECT_EQ(Written("cfg"), cfg);
    EXPECT_EQ(Written("xml"), xml);
    EXPECT_FALSE(FileExists(tree.Install("Config/SupportedDerivatives.cfg")));
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(SupportedDerivativesTest, UserLinesSurvive) {
    WriteSupportedDerivatives(sts.get());
    const std::string path = JoinPath(UserDataRoot(), "Config/SupportedDerivatives.cfg");
    // The closing [_end_] is cut off and two lines ending in a bare LF take its place. The next
    // run keeps them after the mark, but with CR LF endings and no [_end_] behind them.
    WriteFileAtomic(path, Written("cfg").substr(0, Written("cfg").rfind("[_end_]")) +
                              "MyTool=1\nOther=2\n");
    WriteSupportedDerivatives(sts.get());
    const std::string cfg = Written("cfg");
    EXPECT_EQ(cfg.substr(cfg.find(SupportedDerivativesUserMark)),
              std::string(SupportedDerivativesUserMark) + "\r\nMyTool=1\r\nOther=2\r\n");
}

TEST_F(SupportedDerivativesTest, AFailedWriteAsksToRepeatAndDeclinedStartUpGoesOn) {
    const test::TScopedFakeClock clock;
    // A folder where the index belongs makes both writes fail.
    const std::string cfg = JoinPath(UserDataRoot(), "Config/SupportedDerivatives.cfg");
    const std::string xml = JoinPath(UserDataRoot(), "Config/SupportedDerivatives.xml");
    MakeDirectories(cfg);
    MakeDirectories(xml);
    responder.answer = ModalNo;
    EXPECT_NO_THROW(WriteSupportedDerivatives(sts.get()));
    // One question for each file, the cfg first: answering No gives up that file and goes on to
    // the next.
    ASSERT_EQ(responder.texts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& asked = responder.texts[i];
        EXPECT_TRUE(
            asked.starts_with("Error in writing into file \"" + (i == 0 ? cfg : xml) + "\" ("))
            << asked;
        EXPECT_TRUE(asked.ends_with(". Repeat?")) << asked;
    }
    EXPECT_FALSE(FileExists(tree.Install("Config/SupportedDerivatives.cfg")));
}

TEST(SupportedDerivativesTail, UserLineCases) {
    struct Row {
        std::string name;
        TLines previous;
        TLines tail;
    };
    const std::string mark(SupportedDerivativesUserMark);
    // Only lines after the mark are kept. Where there are none, the tail is the single line
    // [_end_]; in two_lines "a" is dropped and x and y come back without it.
    for (const Row& row : std::vector<Row>{{"no_file", {}, {"[_end_]"}},
                                           {"no_mark", {"a", "b"}, {"[_end_]"}},
                                           {"mark_last", {"a", mark}, {"[_end_]"}},
                                           {"two_lines", {"a", mark, "x", "y"}, {"x", "y"}}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtractDerivativesUserLines(row.previous), row.tail);
    }
}

TEST(SupportedDerivativesXml, AttributesAreEscaped) {
    EXPECT_EQ(XmlAttributeText("ATmega328P"), "ATmega328P");
    // An ampersand from the text becomes &amp;, but the one that starts an entity such as &lt;
    // must not be escaped again.
    EXPECT_EQ(XmlAttributeText("A&B <C> \"D\" 'E'"),
              "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;");
}

} // namespace
} // namespace ds
