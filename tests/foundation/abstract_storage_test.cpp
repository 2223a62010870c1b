/*
 * Checks that one sequence of writes comes back unchanged through a line-based storage and an XML
 * storage. A table of two forms supplies a writer and a way to turn what it wrote into a reader;
 * SaveState fills the writer, and the tests read the values back in the order they were written.
 * Storages built with 1 are written to, those built with 0 are read from. The later tests use the
 * line form alone, where the exact text of fonts, rectangles and window states can be compared.
 */
#include "foundation/abstract_storage.h"

#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ds {
namespace {

// The same saving and loading code runs against both forms.
struct Form {
    const char* name;
    std::function<std::unique_ptr<TAbstractStorage>()> writer;
    // The string is owned by the caller, who declares it before the reader so that it lives
    // longer. The XML form puts its text there before passing it to SetText; the line form leaves
    // it alone.
    std::function<std::unique_ptr<TAbstractStorage>(TAbstractStorage&, std::string&)> reader;
};

std::vector<Form> Forms() {
    return {
        {"text", [] { return std::make_unique<TStringsStorage>(1); },
         [](TAbstractStorage& w, std::string&) {
             auto r = std::make_unique<TStringsStorage>(0);
             r->SetLines(TLines(w.GetLines()));
             return std::unique_ptr<TAbstractStorage>(std::move(r));
         }},
        {"xml", [] { return std::make_unique<TXML_Storage>(1); },
         [](TAbstractStorage& w, std::string& keep) {
             // The cast holds only because writer and reader come from the same table row, so a
             // form's reader must be given that form's own writer.
             keep = static_cast<TXML_Storage&>(w).Output();
             auto r = std::make_unique<TXML_Storage>(0);
             r->SetText(keep);
             return std::unique_ptr<TAbstractStorage>(std::move(r));
         }},
    };
}

const TFontDesc CourierBold{"Courier New", 10, 0, TFontPitch::Fixed, FontStyleBold};

// The values are chosen to be awkward: a text with a line break, a number beyond 32 bits, a
// cardinal above the signed range, and a line list with an empty line and the characters that
// would end a CDATA section. Timing lies before After, so a reader has to get past the nested
// section to reach the last value.
void SaveState(TAbstractStorage& s) {
    s.BeginSection("Bean", false);
    s.WriteString("Name", "TI1");
    s.WriteText("Comment", "line 1\r\nline 2");
    s.WriteInt64("Big", -1234567890123LL);
    s.WriteCardinal("Mask", 4000000000u);
    s.WriteBool("Enabled", true);
    s.WriteFloat("Period", 0.1L);
    s.WriteRect("Window", TRect{10, 20, 310, 220});
    s.WriteFont("Font", CourierBold);
    s.WriteWindowState("State", TWindowState::Maximized);
    s.WriteLines("Code", {"int x;", "", "]]> stays"});
    s.BeginSection("Timing", true);
    s.WriteString("Mode", "fast");
    // The first argument names the enclosing section and the second the one being closed, which is
    // why Bean is closed below with an empty first name.
    s.EndSection("Bean", "Timing", false);
    s.WriteString("After", "tail");
    s.EndSection("", "Bean", false);
}

TEST(AbstractStorage, RoundTripsThroughBothForms) {
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        auto w = form.writer();
        SaveState(*w);
        std::string keep;
        auto r = form.reader(*w, keep);
        ASSERT_TRUE(r->FindSection("Bean"));
        EXPECT_TRUE(r->IsValueAt("Name"));
        EXPECT_EQ(r->ReadStringIfAt("Name", "-"), "TI1");
        // XML turns a carriage return and line feed into a single line feed, so only the line form
        // gives the break back as written.
        EXPECT_EQ(r->ReadText("Comment", "-"),
                  form.name == std::string("xml") ? "line 1\nline 2" : "line 1\r\nline 2");
        EXPECT_EQ(r->ReadInt64("Big", 0), -1234567890123LL);
        // The cardinal is read as a signed 32-bit number: 4000000000 - 4294967296 = -294967296.
        EXPECT_EQ(r->ReadInteger("Mask", 0), static_cast<std::int32_t>(4000000000u));
        EXPECT_TRUE(r->ReadBoolIfAt("Enabled", false));
        // Compared exactly, so the stored text must carry enough digits to restore the long
        // double.
        EXPECT_EQ(r->ReadFloat("Period", 0), 0.1L);
        TRect rect;
        EXPECT_TRUE(r->ReadRect("Window", rect, TScreenSize{1024, 768}));
        EXPECT_EQ(rect, (TRect{10, 20, 310, 220}));
        TFontDesc font;
        EXPECT_TRUE(r->ReadFont("Font", font));
        EXPECT_EQ(font, CourierBold);
        EXPECT_EQ(r->ReadWindowState("State"), TWindowState::Maximized);
        TLines code;
        r->ReadLines("Code", code);
        EXPECT_EQ(code, (TLines{"int x;", "", "]]> stays"}));
        EXPECT_TRUE(r->IsSectionAt());
        // Reading the name also enters the section: Mode is read next without a FindSection.
        ASSERT_EQ(r->ReadSectionName(), "Timing");
        EXPECT_EQ(r->ReadString("Mode", "-"), "fast");
        ASSERT_TRUE(r->FindSectionEnd("Bean", "Timing"));
        EXPECT_EQ(r->ReadString("After", "-"), "tail");
        EXPECT_EQ(r->ReadString("Absent", "dflt"), "dflt");
    }
}

TEST(AbstractStorage, SkipsAnUnreadChildSection) {
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        auto w = form.writer();
        SaveState(*w);
        std::string keep;
        auto r = form.reader(*w, keep);
        ASSERT_TRUE(r->FindSection("Bean"));
        // Values are passed over unread; in XML a line list has content like a section, so
        // it is read before the next section is looked for.
        TLines code;
        r->ReadLines("Code", code);
        ASSERT_TRUE(r->FindSection("Timing"));
        // Mode has not been read at this point. After can be read next only if the skip ends
        // behind Timing and still inside Bean.
        ASSERT_TRUE(r->SkipToSectionEnd("Bean", "Timing"));
        EXPECT_EQ(r->ReadString("After", "-"), "tail");
    }
}

TEST(AbstractStorage, FontAndRectTexts) {
    TStringsStorage w(1);
    w.WriteFont("F", CourierBold);
    w.WriteFont("G", TFontDesc{"Arial", 8, -16777208, TFontPitch::Variable,
                               FontStyleItalic | FontStyleUnderline});
    w.WriteRect("R", TRect{-2000, 20, -1700, 220});
    w.WriteString("Short", "[1|2|3|4]");
    w.WriteString("Bad", "[1|x|300|200]");
    w.WriteString("Few", "[1|2|3]     ");
    // A font is name, size, colour, pitch and style, with the name quoted when it holds a blank. A
    // rectangle is left, top, width and height: -1700 - (-2000) = 300 and 220 - 20 = 200.
    EXPECT_EQ(w.GetLines(), (TLines{"F=[\"Courier New\"|10|0|2|1]", "G=[Arial|8|-16777208|1|6]",
                                    "R=[-2000|20|300|200]", "Short=[1|2|3|4]", "Bad=[1|x|300|200]",
                                    "Few=[1|2|3]     "}));

    TStringsStorage r(0);
    r.AttachLines(w.GetLines());
    TFontDesc font;
    ASSERT_TRUE(r.ReadFont("F", font));
    ASSERT_TRUE(r.ReadFont("G", font));
    EXPECT_EQ(font.color, -16777208);
    EXPECT_EQ(font.style, FontStyleItalic | FontStyleUnderline);
    TRect rect{1, 2, 3, 4};
    ASSERT_TRUE(r.ReadRect("R", rect, TScreenSize{1024, 768}));
    // The stored left edge of -2000 lies off the 1024 wide screen, so the rectangle is moved in to
    // 0.
    EXPECT_EQ(rect.left, 0);
    // Short has four proper numbers but is only 3 by 4, and is turned down with false. Text that
    // cannot be parsed, such as the x in Bad, throws instead.
    EXPECT_FALSE(r.ReadRect("Short", rect, TScreenSize{1024, 768}));
    EXPECT_THROW((void)r.ReadRect("Bad", rect, TScreenSize{1024, 768}), std::runtime_error);
    EXPECT_THROW((void)r.ReadFont("Few", font), std::runtime_error);
}

TEST(AbstractStorage, WindowStateIsExact) {
    TLines lines{"S=maximal", "T=MINIMAL"};
    TStringsStorage r(0);
    r.AttachLines(lines);
    // The text maximal is not a recognised state and falls back to Normal, just as a missing name
    // does.
    EXPECT_EQ(r.ReadWindowState("S"), TWindowState::Normal);
    EXPECT_EQ(r.ReadWindowState("T"), TWindowState::Minimized);
    EXPECT_EQ(r.ReadWindowState("Absent"), TWindowState::Normal);
}

} // namespace
} // namespace ds
