/*
 * Exercises a pull reader in which one cursor, a text and an offset, is handed from call to call.
 * A caller reads a tag name, then the rest of that tag with its attributes, and only then the
 * content, the next tag or a skip to the element's end. Malformed tags throw, whereas text that is
 * merely something else is reported by the result, with the offset left for another attempt. The
 * later cases cover one-step shortcuts for common forms and the writing side: tags, character
 * references and encoded names.
 */
#include "foundation/xml_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ds {
namespace {

// The cursor refers to the caller's bytes and does not copy them, as the check for views inside
// the text relies on. A std::string passed here must be a named variable that outlives the cursor;
// literals live long enough anyway.
TXmlCursor At(std::string_view text) {
    return TXmlCursor{text, 0};
}

TEST(XmlReader, ReadsTagsAttributesAndClosingTags) {
    const std::string text = " <!-- c --> <Bean name=\"A&#60;1&#62;\" kind='x y'>\n"
                             "  <Empty v=\"1\"/>\n</Bean>";
    TXmlCursor p = At(text);
    EXPECT_EQ(ReadXmlTagName(p), "Bean");
    std::vector<std::string> names, values;
    // The result tells whether the tag closed itself with "/>": false for Bean, which has content,
    // and true for Empty below. A caller needs it to know whether a closing tag will follow.
    EXPECT_FALSE(ReadXmlTagEnd(p, &names, &values));
    EXPECT_EQ(names, (std::vector<std::string>{"name", "kind"}));
    EXPECT_EQ(values, (std::vector<std::string>{"A<1>", "x y"}));
    EXPECT_EQ(ReadXmlTagName(p), "Empty");
    EXPECT_TRUE(ReadXmlTagEnd(p, &names, &values));
    EXPECT_EQ(values, std::vector<std::string>{"1"});
    // A closing tag is returned by the same call, marked by its leading slash, so a loop over tags
    // can recognise the end of its element without another function.
    EXPECT_EQ(ReadXmlTagName(p), "/Bean");
    EXPECT_EQ(XmlLineNumber(p), 3);
    EXPECT_FALSE(ReadXmlTagEnd(p));
    EXPECT_TRUE(p.AtEnd());
    // At the end of the text the name is empty, the same answer as for text that is not a tag;
    // AtEnd tells the two apart.
    EXPECT_EQ(ReadXmlTagName(p), "");
}

TEST(XmlReader, NotOnTagLeavesPosition) {
    TXmlCursor p = At("  text <a>");
    EXPECT_EQ(ReadXmlTagName(p), "");
    // The two leading blanks are passed even though no tag is found, so the offset rests on "t".
    // SkipXmlText then moves on to the "<" at offset 7.
    EXPECT_EQ(p.pos, 2u);
    SkipXmlText(p);
    EXPECT_EQ(p.pos, 7u);
}

TEST(XmlReader, UnclosedCommentIsNotPassed) {
    TXmlCursor p = At("  <!-- never closed <a/>");
    SkipXmlBlanks(p);
    // Only the blanks are consumed. The offset stays on the "<" of the open comment, so the "<a/>"
    // inside it is not mistaken for the next tag.
    EXPECT_EQ(p.pos, 2u);
}

TEST(XmlReader, RefusesMalformedTags) {
    struct Row {
        const char* name;
        const char* text;
        const char* error;
    };
    // The closing quote is looked for before the references are judged: "&#999;" in a value with
    // no closing quote reports the missing quote, not the bad value. A reference needs digits, a
    // semicolon and a number up to 255, so 256 is refused, and so is a digit run too long for an
    // integer. The long values put the fault well past the start of the value.
    const Row rows[] = {
        {"empty_tag", "</>", "Empty Tag"},
        {"missing_equals", "<a b \"1\">", "Error in attribute format, missing ="},
        {"missing_quote", "<a b=1>", "Error in attribute format, missing \""},
        {"unclosed_double", "<a b=\"1>", "Error in attribute format, missing \""},
        {"unclosed_single", "<a b='1>", "Error in attribute format, missing '"},
        {"bad_tag_end", "<a b='1'/x>", "Error in tag end"},
        {"ref_without_semicolon", "<a b='&#65x'/>", "Incorrect attribute value"},
        {"ref_without_digits", "<a b='&#;'/>", "Incorrect attribute value"},
        {"ref_beyond_a_byte", "<a b='&#256;'/>", "Incorrect attribute value"},
        {"ref_overflowing", "<a b='&#99999999999999999999999;'/>", "Incorrect attribute value"},
        {"ref_cut_by_end", "<a b='&#6'/>", "Incorrect attribute value"},
        {"ref_late_in_long_value", "<a b='0123456789abcdefghij&#60;klmnopqrstuvwxyz&#2x;'/>",
         "Incorrect attribute value"},
        {"unclosed_after_references", "<a b='0123456789abcdefghij&#60;k&#62;",
         "Error in attribute format, missing '"},
        {"unclosed_after_bad_ref", "<a b='&#999;/>", "Error in attribute format, missing '"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TXmlCursor p = At(row.text);
        try {
            ReadXmlTagName(p);
            ReadXmlTagEnd(p);
            // ADD_FAILURE records the failure and goes on, so the remaining rows still run. It
            // throws nothing by default and so does not reach the catch below.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
        // The reader of one value refuses the same tags with the same words.
        TXmlCursor q = At(row.text);
        std::string value;
        try {
            ReadXmlTagName(q);
            ReadXmlTagEndValue(q, value);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
    }
}

// The value the settings storage reads: the only attribute's, else the first "v", else none.
TEST(XmlReader, ReadsTheOneValueOfATag) {
    struct Row {
        const char* text;
        const char* value;
        bool empty;
    };
    const Row rows[] = {
        {"<a v='1'/>", "1", true},
        {"<a x='&#60;2'/>", "<2", true},
        {"<a x='1' v='2' v='3'/>", "2", true},
        {"<a v='1' x='2'/>", "1", true},
        {"<a x='1' y='2'/>", "", true},
        {"<a/>", "", true},
        {"<a v='1'>", "1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TXmlCursor p = At(row.text);
        ReadXmlTagName(p);
        // The old content shows that the call replaces the string even when no attribute
        // qualifies, as for "<a/>", where it must come back empty.
        std::string value = "old";
        EXPECT_EQ(ReadXmlTagEndValue(p, value), row.empty);
        EXPECT_EQ(value, row.value);
        EXPECT_TRUE(p.AtEnd());
    }
}

TEST(XmlReader, ZeroCharacterEndsText) {
    // The explicit length of 12 keeps the zero inside the string; a plain literal would be cut
    // there. The reader treats the zero as the end of the text, so the value that starts with "x"
    // has no closing quote and the tag is refused.
    const std::string text("<a b='x\0y'/>", 12);
    TXmlCursor p = At(text);
    EXPECT_EQ(ReadXmlTagName(p), "a");
    EXPECT_THROW(ReadXmlTagEnd(p), std::runtime_error);
}

TEST(XmlReader, SkipsElementsIgnoringCase) {
    const std::string text = "<x><y a='1'>text<z/></Y> more</X><next/>";
    TXmlCursor p = At(text);
    ASSERT_EQ(ReadXmlTagName(p), "x");
    ASSERT_FALSE(ReadXmlTagEnd(p));
    // The opening tag must already be read to its end, since the skip starts in the content.
    // "</Y>" closes "<y>" and "</X>" closes "<x>", and the cursor lands just behind the latter.
    SkipXmlElement(p, "x", true);
    EXPECT_EQ(ReadXmlTagName(p), "next");

    // A CDATA block holding tag-like text is passed as text.
    TXmlCursor c = At("<s><L><![CDATA[<a b>\r\n]]></L></s><next/>");
    ReadXmlTagName(c);
    ReadXmlTagEnd(c);
    SkipXmlElement(c, "s", true);
    EXPECT_EQ(ReadXmlTagName(c), "next");

    TXmlCursor q = At("<x>text</x>");
    ReadXmlTagName(q);
    ReadXmlTagEnd(q);
    // The names match exactly here, so it is the text that is refused: with the last argument
    // false an element may not hold plain text, though the same was passed over with true above.
    EXPECT_THROW(SkipXmlElement(q, "x", false), std::runtime_error);
}

TEST(XmlReader, RefusesTooDeepNesting) {
    std::string text;
    // None of the elements is closed, so the text also ends too early. Comparing the message
    // proves that the depth limit stops the skip first.
    for (int i = 0; i < MaxXmlDepth + 10; ++i) {
        text += "<a>";
    }
    TXmlCursor p = At(text);
    ReadXmlTagName(p);
    ReadXmlTagEnd(p);
    try {
        SkipXmlElement(p, "a", true);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "XML nesting too deep");
    }
}

TEST(XmlReader, ReadsCData) {
    TXmlCursor p = At("<![CDATA[one\r\ntwo\r\n]]></x>");
    const auto lines = ReadCData(p);
    ASSERT_TRUE(lines);
    // The break before "]]>" ends the second line and does not begin an empty third one. Each
    // "\r\n" counts as one break.
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ReadXmlTagName(p), "/x");

    TXmlCursor open = At("<![CDATA[never closed");
    // An unclosed block gives an empty result instead of an exception, and the offset stays at its
    // "<", so the caller can still try another reading.
    EXPECT_FALSE(ReadCData(open));
    EXPECT_EQ(open.pos, 0u);
}

// Every comment and CDATA block is closed before a character code 0 that follows the last of
// them; a zero inside a construct ends the text there and leaves it unclosed.
TEST(XmlReader, ReadsManyCommentsAndCDataBlocksBeforeATextEnd) {
    std::string text;
    constexpr int Count = 2000;
    for (int i = 0; i < Count; ++i) {
        text += "<!-- section " + std::to_string(i) + " --> <a><![CDATA[line " + std::to_string(i) +
                "\r\nnext]]></a>\n";
    }
    // The zero is appended as a string of length one because a literal starting with "\0" would
    // append nothing. The comment behind it must stay unseen: AtEnd is true at the zero although
    // bytes follow.
    text += std::string(1, '\0') + "<!-- after the end -->";
    TXmlCursor p = At(text);
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(ReadXmlTagName(p), "a") << i;
        ASSERT_FALSE(ReadXmlTagEnd(p));
        const auto lines = ReadCData(p);
        ASSERT_TRUE(lines) << i;
        EXPECT_EQ(*lines, (std::vector<std::string>{"line " + std::to_string(i), "next"}));
        ASSERT_EQ(ReadXmlTagName(p), "/a");
        ASSERT_FALSE(ReadXmlTagEnd(p));
    }
    SkipXmlText(p);
    EXPECT_TRUE(p.AtEnd());

    const std::string cutComment("<!-- cut \0 -->", 15);
    TXmlCursor comment = At(cutComment);
    SkipXmlText(comment);
    EXPECT_EQ(comment.pos, 0u);
    const std::string cutCData("<![CDATA[cut \0]]>", 18);
    TXmlCursor cdata = At(cutCData);
    EXPECT_FALSE(ReadCData(cdata));
    EXPECT_EQ(cdata.pos, 0u);
}

// The end of a comment or CDATA block is found among bytes that look like it: dash banners,
// "->" in code, brackets; a block never closed leaves the position.
TEST(XmlReader, FindsConstructEndsAmongLookAlikes) {
    struct Row {
        const char* text;
        std::size_t after; // where SkipXmlBlanks stops
    };
    // The end mark may not share dashes with the opening one: "<!---->" is complete at 4 + 3 = 7,
    // while "<!-->" and "<!--->" are still open and leave offset 0. In the banner row the comment
    // ends with "--->", where the first dash is still content and the end is at 33.
    const Row rows[] = {
        {"<!---->x", 7},
        {"<!-- ---------------- -- - ->--->x", 33},
        {"<!-- a -> b >-->x", 16},
        {"<!-->x", 0},
        {"<!--->x", 0},
        {"  <!-- one --> \r\n<!-- two -->\tx", 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TXmlCursor p = At(row.text);
        SkipXmlBlanks(p);
        EXPECT_EQ(p.pos, row.after);
    }
    TXmlCursor cdata = At("<![CDATA[p->x = a[b[1]];]] ]]]></c>");
    const auto lines = ReadCData(cdata);
    ASSERT_TRUE(lines);
    // Of the three brackets in "]]]>" the last two belong to the end mark, so one stays in the
    // line. The earlier "]]" followed by a blank or a semicolon ends nothing.
    EXPECT_EQ(*lines, std::vector<std::string>{"p->x = a[b[1]];]] ]"});
    EXPECT_EQ(ReadXmlTagName(cdata), "/c");
    TXmlCursor text = At("plain text -> <!-- c --> more <b> <!-- open");
    SkipXmlText(text);
    EXPECT_EQ(text.pos, 30u);
    // SkipXmlText stays put when it already stands on a "<", so the case steps over it by hand to
    // move on from "<b>".
    ++text.pos;
    SkipXmlText(text);
    // The unclosed comment at 34 stops the skip as a tag would, whereas the closed one earlier was
    // passed as part of the text.
    EXPECT_EQ(text.pos, 34u);
    ++text.pos;
    SkipXmlText(text);
    EXPECT_TRUE(text.AtEnd());
}

// The storage's own value form and closing tags are read in one step; every other form is left
// to the general reading with the position unmoved.
TEST(XmlReader, ReadsPlainValuesAndClosingTags) {
    struct Row {
        const char* text;
        const char* name;
        bool read;
        const char* value;
    };
    // The form is narrow: one blank, one attribute "v" in double quotes, then "/>". A second
    // blank, another attribute, an open tag or a longer name such as AB makes the call return
    // false. The name is given in plain form, so "1st" matches the encoded tag.
    const Row rows[] = {
        {"<A v=\"1\"/>", "A", true, "1"},
        {" <!-- c -->\r\n  <A v=\"x&#60;y\"/>", "A", true, "x<y"},
        {"<_LEttER_-:1st v=\"\"/>", "1st", true, ""},
        {"<A  v=\"1\"/>", "A", false, ""},
        {"<A v=\"1\" w=\"2\"/>", "A", false, ""},
        {"<A v=\"1\">", "A", false, ""},
        {"<A w=\"1\"/>", "A", false, ""},
        {"<B v=\"1\"/>", "A", false, ""},
        {"<AB v=\"1\"/>", "A", false, ""},
        {"</A>", "A", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TXmlCursor p = At(row.text);
        std::string buffer;
        std::string_view value;
        EXPECT_EQ(ReadXmlPlainValue(p, row.name, buffer, value), row.read);
        if (row.read) {
            EXPECT_EQ(value, row.value);
            EXPECT_TRUE(p.AtEnd());
        } else {
            // On false nothing has been consumed, so the caller can fall back to ReadXmlTagName
            // from the same offset.
            EXPECT_EQ(p.pos, 0u);
        }
    }
    TXmlCursor broken = At("<A v=\"&#999;\"/>");
    std::string buffer;
    std::string_view value;
    // A bad reference in the plain form throws instead of returning false, so a caller can't take
    // it for a form that merely needs the general reading.
    EXPECT_THROW(ReadXmlPlainValue(broken, "A", buffer, value), std::runtime_error);

    const struct {
        const char* text;
        bool read;
    } closings[] = {{"</A>", true},   {"\r\n <!-- c --></A>", true},
                    {"</A >", false}, {"</a>", false},
                    {"</AB>", false}, {"</>", false},
                    {"<A>", false},   {"</A", false}};
    for (const auto& row : closings) {
        SCOPED_TRACE(row.text);
        TXmlCursor p = At(row.text);
        EXPECT_EQ(ReadXmlClosingTag(p, "A"), row.read);
        // On success the offset covers the leading blanks and comment as well as the tag. The
        // comparison is exact here: "</a>" does not close "A", unlike in SkipXmlElement.
        EXPECT_EQ(p.pos, row.read ? std::string_view(row.text).size() : 0u);
    }
}

// A value without references is read as a view of the text; one with references is decoded
// into the buffer, the runs between them copied in blocks of sixteen bytes where the processor
// can, so the cases put references and plain "&" at the ends of such blocks and of the value.
TEST(XmlReader, ReadsValuesAsViewsOrDecodesThem) {
    const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyz";
    struct Row {
        std::string value;
        std::string decoded;
    };
    // With 36 letters a run spans two blocks of sixteen and four bytes more. A prefix of 16 places
    // the "&" right after a block, and one of 15 makes it the last byte of the block. "&#0;" gives
    // a zero byte that is part of the value and not the end of the text, and leading zeros as in
    // "&#038;" are accepted.
    const Row rows[] = {
        {letters, letters},
        {"", ""},
        {"&#60;", "<"},
        {"&#60;&#38;&#0;&#255;", std::string("<&\0\xFF", 4)},
        {letters.substr(0, 16) + "&#60;" + letters.substr(0, 16),
         letters.substr(0, 16) + "<" + letters.substr(0, 16)},
        {letters.substr(0, 15) + "&#47;" + letters + "&#62;",
         letters.substr(0, 15) + "/" + letters + ">"},
        {"a & b &" + letters, "a & b &" + letters},
        {letters + "&", letters + "&"},
        {"&#038;&#0060;" + letters, "&<" + letters},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string text = "<A v=\"" + row.value + "\"/>";
        TXmlCursor p = At(text);
        std::string buffer = "old";
        std::string_view value;
        ASSERT_TRUE(ReadXmlPlainValue(p, "A", buffer, value));
        EXPECT_EQ(value, row.decoded);
        EXPECT_EQ(p.pos, text.size());
        const bool inText =
            value.data() >= text.data() && value.data() <= text.data() + text.size();
        // The check works both ways: a value with any "&", even a plain one, must lie in the
        // buffer, and one without must lie in the text. Such a view lasts only as long as what it
        // points into.
        EXPECT_EQ(inText, row.value.find('&') == std::string::npos);
    }
    // An error names the line where the value is refused: after its closing quote for a bad
    // reference, at the end of the text for a value never closed.
    const struct {
        const char* text;
        int line;
    } errors[] = {
        {"<A v=\"x\n&#999;\ny\"/>", 3}, {"<A v=\"x\n&#60;\ny", 3}, {"<A v=\"x&#60;\n", 2}};
    for (const auto& row : errors) {
        SCOPED_TRACE(row.text);
        TXmlCursor p = At(row.text);
        ReadXmlTagName(p);
        EXPECT_THROW(ReadXmlTagEnd(p), std::runtime_error);
        // The exception leaves the cursor where reading stopped, so the code that catches it can
        // still work out the line for its message.
        EXPECT_EQ(XmlLineNumber(p), row.line);
    }
}

// The lists are reused from tag to tag: each read leaves exactly its own complete pairs, also
// when a later attribute is broken.
TEST(XmlReader, RefillsAttributeListsTagByTag) {
    std::vector<std::string> names, values;
    TXmlCursor p = At("<a x=\"1\" y='&#50;' z=\"long value past the short string size\"/>"
                      "<b v=\"only\"/><c k=\"kept\" bad=\"&#;\"/>");
    ASSERT_EQ(ReadXmlTagName(p), "a");
    EXPECT_TRUE(ReadXmlTagEnd(p, &names, &values));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(values,
              (std::vector<std::string>{"1", "2", "long value past the short string size"}));
    ASSERT_EQ(ReadXmlTagName(p), "b");
    EXPECT_TRUE(ReadXmlTagEnd(p, &names, &values));
    // The lists shrink from three pairs to one, so nothing of the previous tag is left behind.
    EXPECT_EQ(names, std::vector<std::string>{"v"});
    EXPECT_EQ(values, std::vector<std::string>{"only"});
    ASSERT_EQ(ReadXmlTagName(p), "c");
    EXPECT_THROW(ReadXmlTagEnd(p, &names, &values), std::runtime_error);
    // The reference in "bad" has no digits. Its name is dropped together with its value, which
    // keeps the two lists the same length after the exception.
    EXPECT_EQ(names, std::vector<std::string>{"k"});
    EXPECT_EQ(values, std::vector<std::string>{"kept"});
}

TEST(XmlReader, MakesTags) {
    const std::vector<std::string> names{"a", "b"};
    const std::vector<std::string> values{"1", "x<"};
    const std::vector<std::string> one{"a"};
    // Values are written as given, with "x<" unescaped; a caller that needs references applies
    // XmlCharRefs first.
    EXPECT_EQ(MakeXmlTag("e", &names, &values, false, true), "<e a=\"1\" b=\"x<\"/>");
    EXPECT_EQ(MakeXmlTag("e", &names, &values, true, false), "</e>");
    // One name against two values: lists of unequal length give a tag without attributes, not a
    // partial set. A closing tag also leaves them out.
    EXPECT_EQ(MakeXmlTag("e", &one, &values, false, false), "<e>");
    EXPECT_EQ(MakeXmlTag("e", nullptr, nullptr, false, true), "<e/>");
}

TEST(XmlReader, CharRefsEscapeMoreThanFiveCharacters) {
    EXPECT_EQ(XmlCharRefs("a\"&/<>\\`~b"), "a&#34;&#38;&#47;&#60;&#62;&#92;&#96;&#126;b");
    // A "\r\n" pair becomes the single reference 10, so the carriage return is lost on the way
    // back. Bytes above ASCII are written by their byte value, 0xB1 as 177.
    EXPECT_EQ(XmlCharRefs("x\r\ny\t\xB1'"), "x&#10;y&#9;&#177;'");
}

TEST(XmlReader, ClientTextTakesOneReferencePerCodePoint) {
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // XmlCharRefs writes one reference per byte, and adjacent ones that form valid UTF-8 are
    // joined: 195 and 182 give 3 * 64 + 54 = 246. Overlong, surrogate or cut sequences stay as
    // they are, and after a stray 182 the joining starts afresh. A letter between two references
    // or a missing semicolon prevents joining, and CDATA and comments are copied unchanged.
    const Row rows[] = {
        {"two_bytes", XmlCharRefs("J\xC3\xB6rg"), "J&#246;rg"},
        {"three_bytes", XmlCharRefs("\xE2\x82\xAC!"), "&#8364;!"},
        {"four_bytes", XmlCharRefs("\xF0\x9F\x98\x80"), "&#128512;"},
        {"latin1_byte_stays", XmlCharRefs("J\xF6rg"), "J&#246;rg"},
        {"overlong_stays", XmlCharRefs("\xC0\x80"), "&#192;&#128;"},
        {"surrogate_stays", XmlCharRefs("\xED\xA0\x80"), "&#237;&#160;&#128;"},
        {"cut_sequence_stays", XmlCharRefs("\xE2\x82x\xC3"), "&#226;&#130;x&#195;"},
        {"good_after_bad", XmlCharRefs("\xB6\xC3\xB6"), "&#182;&#246;"},
        {"apart_stay", "&#195;a&#182;", "&#195;a&#182;"},
        {"ascii_and_escaped_ampersand", "&#60;&#38;#195;&#10;", "&#60;&#38;#195;&#10;"},
        {"not_terminated", "&#195&#182;", "&#195&#182;"},
        {"cdata_and_comment_stay", "<![CDATA[&#195;&#182;]]><!--&#195;&#182;-->&#195;&#182;",
         "<![CDATA[&#195;&#182;]]><!--&#195;&#182;-->&#246;"},
        {"unclosed_cdata_stays", "<![CDATA[&#195;&#182;", "<![CDATA[&#195;&#182;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XmlRefsPerCodePoint(row.in), row.out);
    }
}

TEST(XmlReader, EncodesNames) {
    struct Row {
        const char* name;
        const char* plain;
        const char* encoded;
    };
    // A name that starts with neither a letter nor an underscore gets the prefix, which also
    // covers the empty name. Each row is checked in both directions, so encoding must lose
    // nothing.
    const Row rows[] = {
        {"letter", "Bean", "Bean"},        {"underscore", "_x", "_x"},
        {"digit", "1st", "_LEttER_-:1st"}, {"dot", ".x", "_LEttER_-:.x"},
        {"empty", "", "_LEttER_-:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncodeXmlName(row.plain), row.encoded);
        EXPECT_EQ(DecodeXmlName(row.encoded), row.plain);
    }
    // Decoding looks behind the slash of a closing tag and keeps it, so names from ReadXmlTagName
    // can be decoded directly.
    EXPECT_EQ(DecodeXmlName("/_LEttER_-:1st"), "/1st");
}

} // namespace
} // namespace ds
