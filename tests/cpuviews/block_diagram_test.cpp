/*
 * Checks the reader that turns diagram markup into a sorted list of elements with pictures, hints,
 * geometry and an overall extent. Each fixture test gets a small picture set in a folder of its
 * own, wraps its markup in a diagram that names this skin, and hands it with a fake CPU to
 * ReadBlockDiagram. Markup that fails leaves a single error element in place of the drawing.
 * Number parsing is compared with the other data readers, and picture caching, transparency and
 * usage hints have tests of their own.
 */
#include "cpuviews/block_diagram.h"

#include "cpuviews/prph_insp_presenter.h"
#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/sectioned_text.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

// Appends the low byte first, so the colour 0x00FF00 becomes 00 FF 00 and 0xFF0000 becomes 00 00
// FF, the blue, green, red order of a 24-bit file.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 24-bit bitmap file of one colour (0x00RRGGBB) with a different top-left pixel.
std::string MakeBmp(int width, int height, std::uint32_t colour, std::uint32_t corner) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    // A bitmap file with a positive height stores its bottom row first, so row 0, which holds the
    // corner pixel, is written last.
    for (int row = height - 1; row >= 0; --row) {
        std::string line;
        for (int x = 0; x < width; ++x) {
            Put(line, row == 0 && x == 0 ? corner : colour, 3);
        }
        line.resize(static_cast<std::size_t>(stride), '\0');
        pixels += line;
    }
    std::string out = "BM";
    Put(out, 54 + static_cast<std::uint32_t>(pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, static_cast<std::uint32_t>(width), 4);
    Put(out, static_cast<std::uint32_t>(height), 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint32_t>(pixels.size()), 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    return out + pixels;
}

// A CPU that knows the devices it is given, in any case, and hints "hint of NAME".
class TDevices final : public IBlockDiagramCpu {
public:
    explicit TDevices(std::set<std::string> devices) : m_devices(std::move(devices)) {}
    // The match is exact, so a name in another case is found only after ResolveDeviceName has
    // raised it: tc0 in a test's markup must reach this as TC0.
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return m_devices.contains(std::string(name));
    }
    [[nodiscard]] std::string ResolveDeviceName(std::string_view name) const override {
        return UpperCase(name);
    }
    [[nodiscard]] std::string DeviceHint(std::string_view name) const override {
        return "hint of " + std::string(name);
    }

private:
    std::set<std::string> m_devices;
};

class BlockDiagramReader : public ::testing::Test {
protected:
    BlockDiagramReader() {
        // Pictures live in a skin folder of their own so the process-wide cache of one test
        // does not answer another.
        static int serial = 0;
        skin = "t" + std::to_string(++serial);
        root = folder.Path() + "/";
        const std::string dir = "Config/KS/BlckDiag/" + skin + "/";
        // The top-left pixel is white and the rest green, so the transparent colour shows which
        // corner was taken. The _h file is the highlight picture of the same name.
        folder.Write(dir + "TC0.bmp", MakeBmp(40, 30, 0x00FF00, 0xFFFFFF));
        folder.Write(dir + "TC0.trn", "ru\r\n");
        folder.Write(dir + "TC0_h.bmp", MakeBmp(40, 30, 0xFF0000, 0xFFFFFF));
        folder.Write(dir + "rectBox.bmp", MakeBmp(4, 4, 0, 0));
        folder.Write(dir + "bean.bmp", MakeBmp(16, 16, 0xC0C0C0, 0xFF00FF));
    }

    TBlockDiagram Read(const std::string& body, const std::string& options = "") const {
        const std::string text = "<blockdiagram>\r\n<Options skin=\"" + skin + "\" " + options +
                                 "/>\r\n" + body + "\r\n</blockdiagram>\r\n";
        return ReadBlockDiagram(text, cpu, root);
    }

    test::TTestFolder folder;
    std::string root;
    std::string skin;
    TDevices cpu{{"TC0", "USART0", "OC0A", "OC0B"}};
};

TEST_F(BlockDiagramReader, ReadsEveryElementKindWithItsDefaults) {
    const TBlockDiagram d =
        Read("<i v=\"TC0\" i=\"TC0\" x=\"50\" y=\"60\" g=\"timers\">\r\n"
             "  <d v=\"pc\" te=\"%\" x=\"55\" y=\"62\" s=\"4\" bo=\"1\" c=\"255\"/>\r\n"
             "  <c v=\"b0\" i=\"bean\" mn=\"tc0\" x=\"70\" y=\"70\"/>\r\n"
             "</i>\r\n"
             "<i v=\"frame\" i=\"rectBox\" w=\"100\" h=\"8\" mn=\"OC0A,OC0B,xyz\"/>\r\n"
             "<l v=\"w1\" x=\"100\" y=\"50\" r=\"180\" s=\"20\" c=\"$0000FF\"/>\r\n"
             "<d v=\"gone\" vis=\"false\"/>\r\n"
             "<unknown a=\"1\"><i v=\"hidden\"/></unknown>\r\n");
    ASSERT_TRUE(d.error.empty()) << d.error;
    // The invisible label and the image nested in the unknown tag are dropped, which leaves five
    // elements.
    ASSERT_EQ(d.elements.size(), 5U);
    // stacking order: layers 0, 0, 1, 2147483646, 2147483647
    EXPECT_EQ(d.elements[0].name, "I_TC0");
    EXPECT_EQ(d.elements[1].name, "I_frame");
    EXPECT_EQ(d.elements[2].name, "L_pc");
    EXPECT_EQ(d.elements[3].name, "X_w1");
    EXPECT_EQ(d.elements[4].name, "C_b0");
    EXPECT_EQ(d.elements[3].layer, LineLayer);
    EXPECT_EQ(d.elements[4].layer, BeanPosLayer);

    const TBlockDiagElement& tc0 = d.elements[0];
    EXPECT_EQ(tc0.mode, TBlockDiagImageMode::ImagePrph);
    EXPECT_EQ((std::vector<std::string>{"TC0"}), tc0.devices);
    EXPECT_EQ(tc0.hint, "TC0: hint of TC0");
    EXPECT_EQ(tc0.group, "timers");
    EXPECT_EQ(tc0.width, 40); // the picture's size
    EXPECT_EQ(tc0.height, 30);
    EXPECT_GE(tc0.highlightPictureIndex, 0);
    EXPECT_TRUE(GetBlockDiagPicture(tc0.pictureIndex).transparent); // "ru" in any case
    EXPECT_EQ(GetBlockDiagPicture(tc0.pictureIndex).transparentColor, 0x00FF00U);

    const TBlockDiagElement& frame = d.elements[1];
    EXPECT_EQ(frame.mode, TBlockDiagImageMode::Image);
    EXPECT_TRUE(frame.drawFrame);
    EXPECT_TRUE(frame.imageName.empty());
    EXPECT_EQ(frame.width, 100);
    // The unknown device xyz is left out without an error here, while a bean position with an
    // unknown device fails the whole diagram.
    EXPECT_EQ(frame.hint, "Device operates in the following modes:\r\n"
                          "OC0A: hint of OC0A\r\nOC0B: hint of OC0B");

    const TBlockDiagElement& label = d.elements[2];
    EXPECT_EQ(label.text, "%");
    EXPECT_TRUE(label.rightJustified);
    EXPECT_EQ(label.fontSize, 12);
    EXPECT_TRUE(label.bold);
    EXPECT_EQ(label.fontColor, 255U);
    EXPECT_EQ(label.parent, 0);
    EXPECT_EQ(label.hint, tc0.hint);
    // The indexes refer to the list after sorting: the label is read second but stands at 2 behind
    // both images.
    EXPECT_EQ(d.percentLabels, std::vector<int>{2});

    // r=180, s=20 from (100, 50): 20 x 1 pixels from x = 80, drawn right to left.
    const TBlockDiagElement& line = d.elements[3];
    EXPECT_EQ(line.left, 80);
    EXPECT_EQ(line.top, 50);
    EXPECT_EQ(line.width, 20);
    EXPECT_EQ(line.height, 1);
    EXPECT_TRUE(line.lineLeftward);
    EXPECT_FALSE(line.lineUpward);
    EXPECT_EQ(line.lineColor, 0xFFU);

    const TBlockDiagElement& bean = d.elements[4];
    EXPECT_EQ(bean.mode, TBlockDiagImageMode::BeanPos);
    EXPECT_EQ(bean.parent, 0);
    EXPECT_EQ(bean.left, 70); // absolute without "UseRelativeCoords"
    EXPECT_EQ(bean.width, 16);
    EXPECT_TRUE(d.beanPositionsPresent);
    // Only the bean position is entered, by its resolved device name and its place in the sorted
    // list; the TC0 image itself is not.
    ASSERT_EQ(d.deviceMap.size(), 1U);
    EXPECT_EQ(d.deviceMap[0].first, "TC0");
    EXPECT_EQ(d.deviceMap[0].second, 4);

    // extent over all elements, 10 pixels of margin
    EXPECT_EQ(d.extentLeft, -10);
    EXPECT_EQ(d.extentTop, -10);
    EXPECT_EQ(d.extentWidth, 100 + 20); // the frame reaches x = 100
    EXPECT_EQ(d.extentHeight, 90 + 20); // TC0 reaches y = 90
}

TEST_F(BlockDiagramReader, RelativeCoordinatesAddTheParentsCorner) {
    const TBlockDiagram d = Read("<i v=\"TC0\" i=\"TC0\" x=\"50\" y=\"60\">\r\n"
                                 "<l v=\"a\" x=\"5\" y=\"6\" r=\"-90\" s=\"3\"/></i>",
                                 "UseRelativeCoords=\"true\"");
    ASSERT_TRUE(d.error.empty()) << d.error;
    const TBlockDiagElement& line = d.elements[d.Find("X_a")];
    EXPECT_EQ(line.left, 55);
    // The start is 60 + 6 = 66, and an upward line of 3 has its top at 66 - 3 = 63, since the
    // element stores the upper left corner of its box.
    EXPECT_EQ(line.top, 63); // upward by 3
    EXPECT_TRUE(line.lineUpward);
    EXPECT_EQ(line.height, 3);
}

TEST_F(BlockDiagramReader, ErrorsNameTheLineAndReplaceTheDiagram) {
    struct TRow {
        const char* body;
        std::string error;
    };
    // Line numbers are those of Read's whole text, hence 2 for a body without a leading break and
    // 3 after one. The percent label needs a parent that has a device, so an image without one
    // fails too. Names that differ only in case collide.
    const TRow rows[] = {
        {"<c v=\"b\" i=\"bean\" mn=\"TC9\"/>", "at line:2 Unknown peripheral name: TC9"},
        {"<c v=\"b\" i=\"bean\" mn=\"\"/>", "at line:2 Unknown peripheral: \"\" in C_b"},
        {"<c v=\"b\" mn=\"TC0\"/>", "at line:2 No image defined:"},
        {"\r\n<i v=\"x\" i=\"missing\"/>", "at line:3 File not found: "},
        {"<d v=\"p\" te=\"%\"/>",
         "at line:2 Label L_p does not contain proper link to existing parent peripheral"},
        {"<i v=\"nodev\"/><d v=\"p\" b=\"nodev\" te=\"%\"/>",
         "at line:2 Label L_p does not contain proper link to existing parent peripheral"},
        {"<d v=\"p\" s=\"8\"/>", "at line:2 Invalid font size index 8 of label L_p"},
        {"<i v=\"a-b\"/>", "at line:2 'I_a-b' is not a valid component name"},
        {"<i v=\"a\"/>\r\n<i v=\"A\"/>", "at line:3 A component named I_A already exists"},
        {"< >", "at line:2 Error in XML format, tag name not found"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.body);
        const TBlockDiagram d = Read(row.body);
        EXPECT_TRUE(d.error.starts_with(row.error)) << d.error;
        ASSERT_EQ(d.elements.size(), 1U);
        EXPECT_EQ(d.elements[0].text, "ERROR: " + d.error);
        EXPECT_TRUE(d.elements[0].bold);
        EXPECT_EQ(d.elements[0].fontSize, 20);
        EXPECT_TRUE(d.percentLabels.empty());
        EXPECT_TRUE(d.deviceMap.empty());
        EXPECT_EQ(d.extentWidth, d.elements[0].width);
    }
    // the same names under different prefixes do not collide
    EXPECT_TRUE(Read("<i v=\"a\"/><l v=\"a\"/><d v=\"a\"/>").error.empty());
}

// The message a call raises, "none" when it returns.
template <typename F> std::string Raised(F call) {
    try {
        (void)call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "none";
}

// A diagram's numbers are those of every data file: the same texts read as the same values
// through the field reader and through a diagram attribute, and a text that is none takes the
// default in both.
TEST_F(BlockDiagramReader, AttributesReadNumbersAsDataFieldsDo) {
    struct TRow {
        const char* name;
        std::string text;
        // Empty means that the text is no number of this kind, and the reader is then expected to
        // fall back to its default.
        std::optional<std::int64_t> integer;
        std::optional<double> real;
    };
    // Blanks are accepted in front but not behind, a hexadecimal text is an integer but no real
    // number, and a fraction or an exponent is a real number but no integer.
    const std::vector<TRow> rows = {
        {"decimal", "40", 40, 40.0},
        {"negative", "-40", -40, -40.0},
        {"plus_sign", "+7", 7, 7.0},
        {"leading_blanks", "  12", 12, 12.0},
        {"dollar_hex", "$40", 0x40, std::nullopt},
        {"c_hex", "0x40", 0x40, std::nullopt},
        {"negative_hex", "-$10", -16, std::nullopt},
        {"sign_after_dollar", "$-10", std::nullopt, std::nullopt},
        {"double_sign", "--5", std::nullopt, std::nullopt},
        {"fraction", "2.5", std::nullopt, 2.5},
        {"exponent", "1e3", std::nullopt, 1000.0},
        {"comma_point", "2,5", std::nullopt, std::nullopt},
        {"word", "maybe", std::nullopt, std::nullopt},
        {"trailing_blank", "40 ", std::nullopt, std::nullopt},
        {"infinity", "inf", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
    };
    // Neither default occurs as a value in the table, so a fallback cannot be mistaken for a
    // parsed number. RealDefault must also equal the diagram's own default length, as the last
    // check below compares against it.
    constexpr std::int64_t IntDefault = 77;
    constexpr double RealDefault = 10;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int64_t integer = row.integer.value_or(IntDefault);
        const double real = row.real.value_or(RealDefault);
        EXPECT_EQ(TryStrToInt64(row.text), row.integer);
        const TLines field = {"Value=" + row.text};
        int cursor = 0;
        EXPECT_EQ(ReadInt64Field(field, cursor, "Value", IntDefault), integer);
        cursor = 0;
        EXPECT_EQ(static_cast<double>(ReadFloatField(field, cursor, "Value", RealDefault)), real);
        // The readers of values that must be numbers (register addresses) raise instead.
        const std::string notANumber = "'" + row.text + "' is not a valid integer value";
        if (row.integer) {
            EXPECT_EQ(StrToInt64(row.text), *row.integer);
        } else {
            EXPECT_EQ(Raised([&] { return StrToInt64(row.text); }), notANumber);
        }
        // RegisterSortKey takes the number up to the first comma, so a text with a comma of its
        // own would be cut: 2,5 would be read as 2.
        if (row.text.find(',') == std::string::npos) {
            const std::string description = row.text + ",0,0,0";
            if (row.integer) {
                EXPECT_EQ(RegisterSortKey(description), static_cast<std::int32_t>(*row.integer));
            } else {
                EXPECT_EQ(Raised([&] { return RegisterSortKey(description); }), notANumber);
            }
        }

        // The same text goes in as the integer layer and the real length, so one reading shows
        // both rules: 2.5 gives the default layer but length 2.5, $40 gives layer 64 but length
        // 10.
        const TBlockDiagram d = Read("<l v=\"a\" l=\"" + row.text + "\" s=\"" + row.text + "\"/>");
        ASSERT_TRUE(d.error.empty()) << d.error;
        const TBlockDiagElement& line = d.elements.at(0);
        EXPECT_EQ(line.layer, row.integer.value_or(LineLayer));
        EXPECT_EQ(line.length, real);
    }
}

TEST_F(BlockDiagramReader, NotADiagramReadsNothing) {
    // A foreign root, an empty diagram and an empty text are not errors, so no error element
    // appears and the extent width stays at -1.
    for (const char* text : {"<other/>", "<blockdiagram/>", ""}) {
        const TBlockDiagram d = ReadBlockDiagram(text, cpu, root);
        EXPECT_TRUE(d.error.empty());
        EXPECT_TRUE(d.elements.empty());
        EXPECT_EQ(d.extentWidth, -1);
    }
}

TEST_F(BlockDiagramReader, APictureIsLoadedOncePerProcess) {
    // The load counter covers the whole process, so only the difference can be tested. Names are
    // compared without regard to case: TC0 and tc0 share one picture.
    const int before = BlockDiagPictureLoads();
    const TBlockDiagram d = Read("<i v=\"a\" i=\"TC0\"/><i v=\"b\" i=\"tc0\"/>");
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.elements[0].pictureIndex, d.elements[1].pictureIndex);
    EXPECT_EQ(BlockDiagPictureLoads(), before + 2); // the picture and its "_h" companion
    (void)Read("<i v=\"c\" i=\"TC0\"/>");
    EXPECT_EQ(BlockDiagPictureLoads(), before + 2);
}

TEST(BlockDiagramPictures, TransparencyComesFromTheNamedCorner) {
    struct TRow {
        const char* trn;
        bool transparent;
        std::uint32_t colour;
    };
    // Only the first line and its case-insensitive corner code count; an unknown or empty code
    // leaves the picture opaque.
    const TRow rows[] = {{"LU", true, 1}, {"ru\r\nxx", true, 2}, {"LD", true, 3},
                         {"rD", true, 4}, {"XX", false, 0},      {"", false, 0}};
    for (const TRow& row : rows) {
        TBlockDiagPicture picture;
        // The pixels are numbered in reading order, which makes each colour name its corner: 1
        // upper left, 2 upper right, 3 lower left, 4 lower right.
        picture.bitmap = TBitmap{2, 2, {1, 2, 3, 4}};
        SetBlockDiagTransparency(picture, row.trn);
        EXPECT_EQ(picture.transparent, row.transparent) << row.trn;
        if (row.transparent) {
            EXPECT_EQ(picture.transparentColor, row.colour) << row.trn;
        }
    }
}

TEST(BlockDiagramHints, UsedHintListsTheDevicesFromTheLast) {
    TBlockDiagElement e;
    e.originalHint = "free";
    e.devices = {"A", "B"};
    SetBlockDiagUsageHint(e, true, "Used by more beans");
    // The device list runs from the last to the first, so A, B reads B, A; a single device further
    // down takes the singular word. Passing false brings the original hint back.
    EXPECT_EQ(e.hint, "Used by more beans\r\nPeripherals: B, A.");
    SetBlockDiagUsageHint(e, false, "");
    EXPECT_EQ(e.hint, "free");
    e.devices = {"A"};
    SetBlockDiagUsageHint(e, true, "x");
    EXPECT_EQ(e.hint, "x\r\nPeripheral: A.");
}

} // namespace
} // namespace ds
