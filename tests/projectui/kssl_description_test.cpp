/*
 * Feeds small descriptions, split into lines, to ReadKsslDescription and checks the structure that
 * comes back. Sections named [Module] fill the modules with their methods, while a [Modules]
 * section fills a separate list of names and sets hasModuleList. The cases cover naming, joined
 * hints, the size limits and empty input.
 */
#include "projectui/kssl_description.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ds {
namespace {

TEST(KsslDescription, CallAsNamesTheModuleAndNamelessModulesAreSkipped) {
    const TKsslDescription description = ReadKsslDescription(SplitLines("[Module]\n"
                                                                        "Module=\n"
                                                                        "[Module]\n"
                                                                        "Module=Queues\n"
                                                                        "CallAs=Q\n"
                                                                        "Method=Put\n"
                                                                        "Hint=Puts \n"
                                                                        "Hint=one\n"));
    // Two sections were read, but the one with an empty name leaves no entry, so Queues is at
    // index 0.
    ASSERT_EQ(description.modules.size(), 1U);
    const TKsslModule& queues = description.modules[0];
    // CallAs replaces the module's own name in the shown text: "Q", not "Queues".
    EXPECT_EQ(queues.text, "Q");
    EXPECT_TRUE(queues.ksslModule);
    ASSERT_EQ(queues.methods.size(), 1U);
    EXPECT_EQ(queues.methods[0].name, "Put");
    // A continued hint gets no second space after one that ends with a space.
    EXPECT_EQ(queues.methods[0].hint, "Puts one\rParameters: none\rResult: ");
    // Single [Module] sections do not count as a module list.
    EXPECT_FALSE(description.hasModuleList);
    EXPECT_TRUE(description.moduleList.empty());
}

// A broken description with endless lists stops at 4096 entries of each list.
TEST(KsslDescription, EachListStopsAtItsLimit) {
    constexpr std::size_t Limit = 4096;
    std::string text = "[Module]\nModule=Parameters\nMethod=Run\n";
    // Two entries more than the limit are written, so a reader that did not stop would end at 4098
    // and fail the comparison.
    for (std::size_t i = 0; i < Limit + 2; ++i) {
        text += "Parameter=p\n";
    }
    text += "[Module]\nModule=Methods\n";
    for (std::size_t i = 0; i < Limit + 2; ++i) {
        text += "Method=Other\n";
    }
    // The modules Parameters and Methods are already in the text, so these 4096 make 4098
    // sections, of which 4096 may remain.
    for (std::size_t i = 0; i < Limit; ++i) {
        text += "[Module]\nModule=M" + std::to_string(i) + "\n";
    }
    std::string listText = "[Modules]\n";
    for (std::size_t i = 0; i < Limit + 2; ++i) {
        listText += "Module=L\n";
    }
    const TKsslDescription description = ReadKsslDescription(SplitLines(text));
    ASSERT_EQ(description.modules.size(), Limit);
    // The parameters past the limit are dropped without disturbing what follows: the module keeps
    // its one method, and the next section is still read as module 1.
    ASSERT_EQ(description.modules[0].methods.size(), 1U);
    EXPECT_EQ(description.modules[0].methods[0].paramCount, static_cast<int>(Limit));
    EXPECT_EQ(description.modules[1].methods.size(), Limit);
    // The name list is read from a text of its own, so its limit is checked apart from that of the
    // modules.
    const TKsslDescription list = ReadKsslDescription(SplitLines(listText));
    EXPECT_TRUE(list.hasModuleList);
    EXPECT_EQ(list.moduleList.size(), Limit);
}

TEST(KsslDescription, EmptyTextGivesNoModules) {
    // An empty text is valid input and gives an empty result rather than an error.
    const TKsslDescription description = ReadKsslDescription(SplitLines(""));
    EXPECT_TRUE(description.modules.empty());
    EXPECT_FALSE(description.hasModuleList);
}

} // namespace
} // namespace ds
