/*
 * Checks a storage of named values and nested sections that is either written or read, as its
 * constructor argument decides. Writing appends encoded tags to a growing buffer; reading moves
 * one position forward through a text, so values and sections are asked for in the order they were
 * written. Reads that find nothing usable return the caller's default instead of passing on the
 * reader's exceptions. Many cases feed the output of a writer to a second storage to show that
 * both sides agree.
 */
#include "foundation/xml_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace ds {
namespace {

TEST(XmlStorage, EncodesNamesAndEscapesValues) {
    TXML_Storage w(1);
    w.WriteString("1st", "a<b");
    w.WriteString("", "anon");
    w.WriteText("Multi", "x\r\ny");
    w.WriteBool("Yes", true);
    w.WriteBool("No", false);
    w.WriteFloat("Tiny", 1e-13L);
    // Every record ends with a lone "\r". An empty name is stored under "_noname_", so it can be
    // asked for again as "".
    EXPECT_EQ(w.Output(), "<_LEttER_-:1st v=\"a&#60;b\"/>\r"
                          "<_noname_ v=\"anon\"/>\r"
                          "<Multi v=\"x&#10;y\"/>\r"
                          "<Yes v=\"Y\"/>\r"
                          "<No v=\"N\"/>\r"
                          "<Tiny v=\"1.00000000000000E-0013\"/>\r");
    EXPECT_EQ(w.GetLines().size(), 6u);

    TXML_Storage r(0);
    r.SetText(w.Output());
    // The test does not consume the tag; the read after it still finds the same value.
    EXPECT_TRUE(r.IsValueAt("1st"));
    EXPECT_EQ(r.ReadString("1st", "-"), "a<b");
    EXPECT_TRUE(r.IsValueAt(""));
    EXPECT_EQ(r.ReadStringIfAt("", "-"), "anon");
    // The "\r\n" was stored as the one reference 10, so the text comes back with "\n" alone.
    EXPECT_EQ(r.ReadText("Multi", "-"), "x\ny");
    EXPECT_TRUE(r.ReadBool("Yes", false));
    EXPECT_FALSE(r.ReadBool("No", true));
    EXPECT_EQ(r.ReadFloat("Tiny", 0), 1e-13L);
}

// Values are read as views of the text, or of the one buffer that decoded references go to:
// the typed reads convert either, and a view holds until the next read.
TEST(XmlStorage, ConvertsValuesOrGivesDefault) {
    const std::string text = "<Root>"
                             "<I v=\"0x10\"/><Big v=\"4294967297\"/><Bad v=\"12abc\"/>"
                             "<F v=\"3,5\"/><G v=\"3.5E2\"/>"
                             "<B1 v=\"yes\"/><B2 v=\"1\"/><B3 v=\"maybe\"/>"
                             "<Only name=\"first\"/><Two a=\"1\" v=\"2\"/><None a=\"1\" b=\"2\"/>"
                             "<N v=\"&#49;&#50;\"/><S v=\"plain\"/><R v=\"a&#60;b\"/>"
                             "<M v=\"&#45;&#53;\"/><Y v=\"&#89;\"/><H v=\"2&#46;5\"/>"
                             "<D v=\"-999999999999999999\"/><L v=\"-9223372036854775808\"/>"
                             "<O v=\"9223372036854775808\"/>"
                             "</Root>";
    TXML_Storage r(0);
    r.SetText(text);
    ASSERT_TRUE(r.FindSection("Root"));
    EXPECT_EQ(r.ReadInteger("I", 0), 16);
    // 4294967297 is 2^32 + 1, and the 32-bit read keeps the low half, which is 1. It does not fall
    // back to the default.
    EXPECT_EQ(r.ReadInteger("Big", 0), 1);
    // Digits followed by letters are no number, so the default is returned and not the leading 12.
    // The comma in "3,5" has the same effect on the next read.
    EXPECT_EQ(r.ReadInt64("Bad", -1), -1);
    EXPECT_EQ(r.ReadFloat("F", -1), -1);
    EXPECT_EQ(r.ReadFloat("G", -1), 350);
    EXPECT_TRUE(r.ReadBool("B1", false));
    EXPECT_TRUE(r.ReadBool("B2", false));
    // A value that is present but not recognised reads as false, even with true as the default;
    // the default is for a missing value.
    EXPECT_FALSE(r.ReadBool("B3", true));
    // A single attribute counts whatever its name. With several, "v" is taken, and if there is
    // none the result is an empty string, not the default.
    EXPECT_EQ(r.ReadString("Only", "-"), "first");
    EXPECT_EQ(r.ReadString("Two", "-"), "2");
    EXPECT_EQ(r.ReadString("None", "-"), "");
    EXPECT_EQ(r.ReadInteger("N", 0), 12);
    const std::string_view plain = r.ReadStringView("S", "-");
    EXPECT_EQ(plain, "plain");
    // A value without references points straight into the text, so the text must outlive the view.
    EXPECT_TRUE(plain.data() > text.data() && plain.data() < text.data() + text.size());
    EXPECT_EQ(r.ReadStringView("R", "-"), "a<b");
    EXPECT_EQ(r.ReadInt64IfAt("M", 0), -5);
    EXPECT_TRUE(r.ReadBoolIfAt("Y", false));
    EXPECT_EQ(r.ReadFloat("H", 0), 2.5L);
    EXPECT_EQ(r.ReadInt64("D", 0), -999999999999999999);
    // The smallest 64-bit number is still accepted. The next value, 9223372036854775808, is one
    // above the largest, so the default 7 is returned.
    EXPECT_EQ(r.ReadInt64("L", 0), INT64_MIN);
    EXPECT_EQ(r.ReadInt64("O", 7), 7);
    EXPECT_EQ(r.ReadStringView("Missing", "def"), "def");
    // The failed read of "Missing" has not moved the position, so the closing Root tag is still
    // next.
    EXPECT_TRUE(r.FindSectionEnd("", "Root"));
}

TEST(XmlStorage, LineListsUseCDataWithEndMarker) {
    TXML_Storage w(1);
    w.WriteLines("Code", {"a", "x]]>y"});
    w.WriteLines("Empty", {});
    w.WriteLines("2nd", {"z"});
    // A "]]>" inside a line would end the CDATA block early, so a marker takes its place and
    // reading turns it back. An empty list needs no block and becomes a self-closed tag.
    EXPECT_EQ(w.Output(), "<Code><![CDATA[a\r\nx<%{$(xml_cdata_end}%$$)>y\r\n]]></Code>\r"
                          "<Empty/>\r"
                          "<_LEttER_-:2nd><![CDATA[z\r\n]]></_LEttER_-:2nd>\r");
    TXML_Storage r(0);
    r.SetText(w.Output());
    TLines lines{"old"};
    r.ReadLines("Code", lines);
    EXPECT_EQ(lines, (TLines{"a", "x]]>y"}));
    // An empty tag clears the list, so the lines of "Code" do not remain in it.
    r.ReadLines("Empty", lines);
    EXPECT_TRUE(lines.empty());
    r.ReadLinesIfAt("2nd", lines, true);
    EXPECT_EQ(lines, TLines{"z"});
    lines = {"keep"};
    // The tag is absent and the last argument is false, so the list keeps what it held. A caller
    // can preset defaults this way.
    r.ReadLinesIfAt("Absent", lines, false);
    EXPECT_EQ(lines, TLines{"keep"});
}

TEST(XmlStorage, PrettyOutputIndentsNestedContent) {
    TXML_Storage w(1);
    w.SetPrettyOutput(true);
    w.BeginSection("A", false);
    w.WriteString("V", "1");
    w.BeginSection("B", false);
    w.WriteString("W", "2");
    w.EndSection("A", "B", false);
    w.WriteComment("x --> y");
    w.EndSection("", "A", true);
    // Each open section adds two blanks, while the comment is written without indent. Its "-->" is
    // split into "- ->", since it would otherwise end the comment early.
    EXPECT_EQ(w.GetLines(), (TLines{"<A>", "  <V v=\"1\"/>", "  <B>", "    <W v=\"2\"/>", "  </B>",
                                    "<!--x - -> y-->", "</A>"}));
}

TEST(XmlStorage, WriteElementAddsRawTags) {
    TXML_Storage w(1);
    w.SetPrettyOutput(true);
    const std::vector<std::string> names{"x"};
    const std::vector<std::string> values{"1"};
    // An element left open indents what follows like a section: the Pin tag gets two blanks.
    w.WriteElement("Block", &names, &values, false);
    w.WriteElement("Pin", nullptr, nullptr, true);
    EXPECT_EQ(w.Output(), "<Block x=\"1\">\r  <Pin/>\r");
}

TEST(XmlStorage, ReadingStorageRefusesWrites) {
    TXML_Storage r(0);
    try {
        r.WriteString("A", "1");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "XML:cannot write");
    }
    EXPECT_THROW(r.BeginSection("S", false), std::runtime_error);
    EXPECT_THROW(r.WriteBool("B", true), std::runtime_error);
}

TEST(XmlStorage, BufferDoubles) {
    TXML_Storage w(1);
    EXPECT_EQ(w.Capacity(), 1024u);
    w.WriteString("V", std::string(3000, 'a'));
    // The record is 3000 letters plus 10 bytes of tag and line break, 3010 in all. Doubling goes
    // from 1024 over 2048, still too small, to 4096.
    EXPECT_EQ(w.Capacity(), 4096u);
}

// Each record makes room for exactly its own bytes: the buffer doubles when a record would fill
// it and not one byte earlier, whatever kind of record it is.
TEST(XmlStorage, BufferDoublesExactlyWhenARecordWouldFillIt) {
    // In these records the written length differs from that of the arguments, through encoded
    // names, references, end markers or the split comment mark. A size estimated from the
    // arguments alone would show up here.
    const std::vector<std::function<void(TXML_Storage&)>> records{
        [](TXML_Storage& w) { w.BeginSection("1st", true); },
        [](TXML_Storage& w) { w.EndSection("", "Sec", true); },
        [](TXML_Storage& w) { w.WriteString("", "a<&\x01\xe9\rb"); },
        [](TXML_Storage& w) {
            w.WriteLines("9", {"one", "x]]>y", ""});
        },
        [](TXML_Storage& w) { w.WriteComment("c --> d"); },
    };
    for (std::size_t k = 0; k < records.size(); ++k) {
        TXML_Storage probe(1);
        records[k](probe);
        // The first storage only measures the record, so that the padding can bring the total to
        // exactly 1023 or 1024 bytes.
        const std::size_t size = probe.Output().size();
        for (const std::size_t total : {std::size_t(1023), std::size_t(1024)}) {
            TXML_Storage w(1);
            // "<P v=\"" + padding + "\"/>" + line break.
            w.WriteString("P", std::string(total - size - 10, 'p'));
            records[k](w);
            ASSERT_EQ(w.Output().size(), total);
            // The size must stay below the capacity: 1023 bytes fit into 1024, but 1024 bytes
            // already double it to 2048.
            EXPECT_EQ(w.Capacity(), total < 1024 ? 1024u : 2048u) << "record " << k;
        }
    }
}

TEST(XmlStorage, SectionsAreFoundInWrittenOrder) {
    const std::string text = "<!-- c --><Top><v v=\"1\"/>\r<Sub><L><![CDATA[<x>\r\n]]></L>"
                             "<Deep><w v=\"2\"/></Deep></Sub><After v=\"3\"/></Top>";
    TXML_Storage r(0);
    r.SetText(text);
    EXPECT_TRUE(r.IsSectionAt());
    // Sub lies inside Top, and a search does not descend into sections that have not been entered.
    // The failed search leaves the position at 0.
    EXPECT_FALSE(r.FindSection("Sub"));
    EXPECT_EQ(r.GetPosition(), 0);
    ASSERT_EQ(r.ReadSectionName(), "Top");
    // The value after the nested section is not found from before it.
    EXPECT_EQ(r.ReadString("After", "-"), "-");
    const std::int32_t inTop = r.GetPosition();
    ASSERT_TRUE(r.FindSection("Sub"));
    // Sub still has unread content, so its end is not next and the call refuses. SkipToSectionEnd
    // passes that content, including the tag-like "<x>" in the CDATA block and the nested Deep.
    EXPECT_FALSE(r.FindSectionEnd("Top", "Sub"));
    ASSERT_TRUE(r.SkipToSectionEnd("Top", "Sub"));
    EXPECT_EQ(r.ReadString("After", "-"), "3");
    EXPECT_TRUE(r.FindSectionEnd("", "Top"));
    EXPECT_EQ(r.ReadSectionName(), "");

    r.SetPosition(inTop);
    EXPECT_FALSE(r.SkipToSectionEnd("", "Missing"));
    // A skip that never meets its end restores the position, so the caller can carry on reading in
    // Top.
    EXPECT_EQ(r.GetPosition(), inTop);
}

// Each "if at" read gives what the test followed by the read gives, and leaves the position
// where they leave it.
TEST(XmlStorage, IfAtReadsAsTheTestThenTheRead) {
    const char* const texts[] = {
        "<A v=\"12\"/><B v=\"x\"/>",
        "  <!-- c -->\r\n<A  v=\"-3.5\"/>",
        "<A w=\"1\" v=\"0x1F\"/>",
        "<A v=\"Y\">",
        "<B v=\"1\"/><A v=\"2\"/>",
        "<A v=\"&#999;\"/>",
        "<A v=\"1",
        "</A>",
        "<_LEttER_-:A v=\"7\"/>",
        "<_noname_ v=\"yes\"/>",
        "<_LEttER_-:_LEttER_-:A v=\"8\"/>",
        "",
    };
    // The last name looks encoded already, while decoding the tag "_LEttER_-:A" yields "A". Which
    // name such a tag answers to is left to IsValueAt; the case only demands that both ways agree.
    const char* const names[] = {"A", "", "_LEttER_-:A"};
    for (const char* text : texts) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(text) + " / " + name);
            // Each comparison starts from two fresh storages at position 0, so one read can't
            // influence the next. The type of the default picks the overload's result type, so
            // strings are passed as std::string and not as pointers.
            const auto check = [&](const auto& ifAt, const auto& read, const auto& def) {
                TXML_Storage got(0);
                TXML_Storage want(0);
                got.SetText(text);
                want.SetText(text);
                EXPECT_EQ(ifAt(got, def), want.IsValueAt(name) ? read(want, def) : def);
                EXPECT_EQ(got.GetPosition(), want.GetPosition());
            };
            using S = TXML_Storage;
            check([&](S& s, auto d) { return s.ReadStringIfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadString(name, d); }, std::string("d"));
            check([&](S& s, auto d) { return s.ReadTextIfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadText(name, d); }, std::string("d"));
            check([&](S& s, auto d) { return s.ReadInt64IfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadInt64(name, d); }, std::int64_t(-1));
            check([&](S& s, auto d) { return s.ReadIntegerIfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadInteger(name, d); }, std::int32_t(-1));
            check([&](S& s, auto d) { return s.ReadBoolIfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadBool(name, d); }, true);
            check([&](S& s, auto d) { return s.ReadFloatIfAt(name, d); },
                  [&](S& s, auto d) { return s.ReadFloat(name, d); }, TExtended(-1));
        }
    }
}

TEST(XmlStorage, BrokenTextGivesDefaults) {
    // Several of these texts make the reader functions throw. The storage turns that into the
    // default and puts the position back to 0, so each following call meets the same broken text
    // again.
    const char* const texts[] = {"<A v=\"1", "<A v=1/>", "</>",       "<A v=\"&#999;\"/>",
                                 "<<<<",     "",         "<A v=\"1\""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TXML_Storage r(0);
        r.SetText(text);
        EXPECT_EQ(r.ReadString("A", "d"), "d");
        EXPECT_EQ(r.GetPosition(), 0);
        EXPECT_FALSE(r.FindSection("A"));
        TLines lines;
        r.ReadLines("A", lines);
        EXPECT_TRUE(lines.empty());
    }
}

} // namespace
} // namespace ds
