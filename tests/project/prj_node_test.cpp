/*
 * Checks the nodes of the project tree: numbering and lookup by id, change events, redrawing, and
 * saving as text lines or as XML that a filter can narrow. A node draws its id from a counter in
 * the shared status record, and loading a stored id moves that counter, so the order of creating
 * and loading nodes matters. The last tests cover the filter's parser and matcher on their own.
 */
#include "project/prj_node.h"

#include "project/node_content.h"

#include "foundation/ks_sts.h"
#include "foundation/xml_reader.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

// A named node with an id persisted under "CompNumb", as configurations and components keep it.
class TIdNode final : public TPrjNamedNodeWithId {
public:
    explicit TIdNode(TKS_Sts* owner) : TPrjNamedNodeWithId(owner) {}
    // The id is read first, and the base class goes on with the same cursor, so it starts from
    // wherever the id reader left it.
    bool LoadFromText(const TLines& lines, int& cursor) override {
        LoadIdFromText(lines, cursor);
        return TPrjNamedNodeWithId::LoadFromText(lines, cursor);
    }
};

// Adds up the entries of all groups in the error list; the test only asks whether there are any.
std::size_t ReportedCount(TKS_Sts& status) {
    std::size_t count = 0;
    for (const auto& group : status.ErrorAdapter->List().Groups()) {
        count += group->entries.size();
    }
    return count;
}

class TCountingSink final : public IKSProjectObjectEvents {
public:
    // Counts before it throws, so a failing sink still shows that it was called.
    void changed(IKSProjectObject&) override {
        ++count;
        if (fail) {
            throw std::runtime_error("client gone");
        }
    }
    int count = 0;
    bool fail = false;
};

TEST(PrjNode, StoredIdsSurviveLoadingAndRaiseTheCounter) {
    struct Row {
        const char* name;
        const char* text;
        std::int32_t id;
        // A stored id that is accepted sets the counter to one more: 7 gives 8, and 1 gives 2
        // although the counter stood at 3. The largest 32-bit value has no successor, so it is
        // refused and reported like zero. Text that is not a number is ignored without a report.
        std::int32_t counter;
        bool reported;
    };
    // Two nodes are made first (ids 1 and 2, counter 3); the second one is loaded.
    const Row rows[] = {
        {"stored_seven", "CompNumb=7\nNodeName=A\n", 7, 8, false},
        {"missing_key", "NodeName=A\n", 2, 3, false},
        {"stored_below", "CompNumb=1\n", 1, 2, false},
        {"not_a_number", "CompNumb=x\n", 2, 3, false},
        {"zero", "CompNumb=0\n", 2, 3, true},
        {"largest_int", "CompNumb=2147483647\n", 2, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The counter lives in the status record, so a new record for each row makes the second
        // node start with id 2 again.
        const auto status = NewStatusRecord();
        TIdNode first(status.get());
        TIdNode node(status.get());
        ASSERT_EQ(node.GetId(), 2);
        int cursor = 0;
        EXPECT_TRUE(node.LoadFromText(SplitLines(row.text), cursor));
        EXPECT_EQ(node.GetId(), row.id);
        EXPECT_EQ(status->NodeIdCounter, row.counter);
        const bool reported = ReportedCount(*status) > 0;
        EXPECT_EQ(reported, row.reported);
    }
}

TEST(PrjNode, NextNodeAfterALoadedIdDrawsAboveIt) {
    const auto status = NewStatusRecord();
    status->NodeIdCounter = 3;
    TIdNode node(status.get());
    int cursor = 0;
    (void)node.LoadFromText(SplitLines("CompNumb=7\n"), cursor);
    TIdNode next(status.get());
    EXPECT_EQ(node.GetId(), 7);
    EXPECT_EQ(next.GetId(), 8);
}

TEST(PrjNode, IdsAndLookUp) {
    const auto status = NewStatusRecord();
    TPrjNamedNodeNoId treeNode(status.get());
    std::string id;
    EXPECT_EQ(treeNode.ID(id), S_OK);
    EXPECT_EQ(id, "0");
    // A node without an id reports "0", but 0 is not an id that can be looked up, so the search
    // finds nothing.
    EXPECT_EQ(treeNode.FindById(0), nullptr);
    TIdNode node(status.get());
    EXPECT_EQ(node.FindById(node.GetId()), &node);
    EXPECT_EQ(node.FindById(0), nullptr);
    // Filled beforehand to show that the output is cleared even though the call is not
    // implemented.
    std::string info = "old";
    EXPECT_EQ(node.info("", info), E_NOTIMPL);
    EXPECT_TRUE(info.empty());
}

TEST(PrjNode, SinksHearEveryChangeEvenWhenOneFails) {
    const auto status = NewStatusRecord();
    TIdNode node(status.get());
    auto failing = std::make_shared<TCountingSink>();
    failing->fail = true;
    auto counting = std::make_shared<TCountingSink>();
    EXPECT_EQ(node.setEventHandler(failing), S_OK);
    EXPECT_EQ(node.setEventHandler(counting), S_OK);
    // The same sink may be registered twice and is then called twice per change. The failing sink
    // comes first, so its exception would keep the others from being called if the node let it
    // through.
    EXPECT_EQ(node.setEventHandler(counting), S_OK);
    node.ItemChanged();
    EXPECT_EQ(failing->count, 1);
    EXPECT_EQ(counting->count, 2);
}

TEST(PrjNode, ImageChangesRedrawTheTreeItem) {
    const auto status = NewStatusRecord();
    test::TRecordingProjectTree tree;
    TIdNode node(status.get());
    EXPECT_EQ(node.GetImageIndex(), TNodeImage::None);
    node.SetImageIndex(5);
    // Setting the same index again changes nothing and causes no second redraw.
    node.SetImageIndex(5);
    EXPECT_EQ(tree.redrawn.size(), 1U);
}

TEST(PrjNode, KeysInBothFormsInTheirOrder) {
    const auto status = NewStatusRecord();
    TIdNode node(status.get());
    node.SetName("Main");
    node.SetUserFolderName("Drivers");
    TLines lines;
    EXPECT_TRUE(node.SaveToText(lines));
    // The folder comes before the name although the name was set first: the order is fixed by the
    // node, and the XML form below keeps it too.
    EXPECT_EQ(lines, (TLines{"UserFolderName=Drivers", "NodeName=Main"}));
    TIdNode copy(status.get());
    int cursor = 0;
    (void)copy.LoadFromText(lines, cursor);
    EXPECT_EQ(copy.GetName(), "Main");
    EXPECT_EQ(copy.UserFolderName(), "Drivers");
    std::string xml;
    EXPECT_EQ(node.content("", xml), S_OK);
    EXPECT_EQ(xml, "<KSObject>\r\n<UserFolderName v=\"Drivers\"/>\r\n<NodeName v=\"Main\"/>\r\n"
                   "</KSObject>\r\n");
}

// A filter picks single property lines and compares with the whole line, tag and value alike,
// ignoring case. A bar separates alternatives, an ampersand needs both words in one line, and a
// semicolon starts a comment. The enclosing KSObject tags are written regardless and are not
// searched, so filtering for them finds nothing.
TEST(PrjNode, ContentFilters) {
    struct Row {
        const char* name;
        const char* filter;
        const char* out;
    };
    const Row rows[] = {
        {"either_word", "NodeName|UserFolder",
         "<KSObject>\r\n<UserFolderName v=\"Drivers\"/>\r\n<NodeName v=\"Main\"/>\r\n"
         "</KSObject>\r\n"},
        {"both_words", "NodeName&Main", "<KSObject>\r\n<NodeName v=\"Main\"/>\r\n</KSObject>\r\n"},
        {"both_words_one_missing", "NodeName&Drivers", "<KSObject>\r\n</KSObject>\r\n"},
        {"lower_case", "userfoldername",
         "<KSObject>\r\n<UserFolderName v=\"Drivers\"/>\r\n</KSObject>\r\n"},
        {"blanks_and_comment", "  Main ; more text",
         "<KSObject>\r\n<NodeName v=\"Main\"/>\r\n</KSObject>\r\n"},
        {"nothing", "Nowhere", "<KSObject>\r\n</KSObject>\r\n"},
        {"bar_only", "|", "<KSObject>\r\n</KSObject>\r\n"},
        {"ampersand_only", "&", "<KSObject>\r\n</KSObject>\r\n"},
        {"object_tag", "KSObject", "<KSObject>\r\n</KSObject>\r\n"},
    };
    const auto status = NewStatusRecord();
    TIdNode node(status.get());
    node.SetName("Main");
    node.SetUserFolderName("Drivers");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string xml;
        EXPECT_EQ(node.content(row.filter, xml), S_OK);
        EXPECT_EQ(xml, row.out);
    }
}

TEST(PrjNode, ContentNamesEachCharacterOnce) {
    const auto status = NewStatusRecord();
    TIdNode node(status.get());
    // The two bytes C3 B6 are one character in UTF-8, number 246. Both the full and the filtered
    // path must write one reference, not one per byte.
    node.SetName("J\xC3\xB6rg");
    for (const char* filter : {"", "NodeName"}) {
        SCOPED_TRACE(filter);
        std::string xml;
        EXPECT_EQ(node.content(filter, xml), S_OK);
        EXPECT_NE(xml.find("<NodeName v=\"J&#246;rg\"/>"), std::string::npos) << xml;
    }
}

TEST(PrjNode, FilteredContentStaysWellFormedForAwkwardNames) {
    const auto status = NewStatusRecord();
    TIdNode node(status.get());
    node.SetName("a\"<&b");
    std::string all;
    std::string filtered;
    (void)node.content("", all);
    (void)node.content("NodeName", filtered);
    // The name is the only property set, so filtering for it must give exactly the full text,
    // escapes included.
    EXPECT_EQ(filtered, all);
    EXPECT_EQ(filtered.find("\"<&"), std::string::npos);
    // The filtered text reads back to the same name.
    TXmlCursor p{filtered, 0};
    SkipXmlBlanks(p);
    EXPECT_EQ(ReadXmlTagName(p), "KSObject");
    (void)ReadXmlTagEnd(p);
    SkipXmlBlanks(p);
    EXPECT_EQ(ReadXmlTagName(p), "NodeName");
    std::vector<std::string> names;
    std::vector<std::string> values;
    EXPECT_TRUE(ReadXmlTagEnd(p, &names, &values));
    // Reading the value back undoes the escapes and yields the name with its quote, angle bracket
    // and ampersand.
    EXPECT_EQ(values, std::vector<std::string>{"a\"<&b"});
}

TEST(NodeContent, ParsesAlternativesAndMarks) {
    // A comment reaches only to the next bar: "x" is dropped but "C&D" survives. An alternative
    // with an ampersand gets another in front, marking that all its words are needed.
    EXPECT_EQ(ParseContentFilter("A | b;x|C&D"), (std::vector<std::string>{"A", "b", "&C&D"}));
    EXPECT_EQ(ParseContentFilter(""), std::vector<std::string>{""});
    // Blanks and case do not count, so "c" and "D" are both found in the value "cd".
    EXPECT_TRUE(MatchesContentFilter("<X v=\"cd\"/>", {"&c & D"}));
    // Neither an empty word nor a lone mark matches a line, although a node asked with an empty
    // filter writes everything.
    EXPECT_FALSE(MatchesContentFilter("<X/>", {"", "&"}));
}

} // namespace
} // namespace ds
