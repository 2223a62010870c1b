/*
 * Drives the property inspector box with synthetic mouse, key, input-method and focus events and
 * checks the items behind it, its in-place editor, its drop-down value list and the pixels it
 * draws. Most tests share a fixture that builds one list of items, shows it in a box and waits
 * until the window is active. An open value list holds its caller in an event loop of its own, so
 * a test queues its steps before the call that opens the list, and those steps have to end the
 * list. The tests of the inspector's pictures stand apart: they fill data folders with good,
 * missing and spoiled files and follow when each problem is reported.
 */
#include "items/ui/inspector_box.h"
#include "items/ui/inspector_images.h"
#include "items/ui/value_popup.h"
#include "shell/ui/html_hint_window.h"

#include "items/grup_items.h"
#include "items/i_external_editors.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "items/xtrn_edit_items.h"

#include "items/items_test_support.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "foundation/data_files.h"
#include "foundation/my_lzh.h"
#include "platform/file_system.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TItemsEnv;

// A text item that refuses the value "bad" with a message.
class TPickyItem final : public TInspItem {
public:
    explicit TPickyItem(TInspList* owner) : TInspItem(owner) {
        // With both flags set the row has a value and edits it as a line of text, which the typing
        // tests need.
        setHasValue(true);
        setEditLine(true);
    }
    [[nodiscard]] std::string getText() const override { return value; }
    void setText(std::string_view text) override {
        // The check comes before the assignment, so a refused text changes neither the value nor
        // the modified mark. The exception's text is what the user is shown.
        if (text == "bad") {
            throw std::runtime_error("Value \"bad\" is not allowed");
        }
        value = text;
        setModified(true);
    }
    // Public, so that a test can compare the stored value itself and not only what the editor
    // shows.
    std::string value = "old";
};

// Makes an item whose symbol doubles as its display name and hands it to the list. The list owns
// it from then on; the pointer returned is borrowed and good only as long as the item lives.
template <class T> T* AddItem(TInspList& list, std::string_view symbol) {
    auto item = std::make_unique<T>(&list);
    item->setSymbol(symbol);
    item->setItemName(symbol);
    // Taken before the move below, which leaves the smart pointer empty.
    T* const raw = item.get();
    list.Add(std::move(item));
    return raw;
}

// Runs the step once the value list is open (the list waits in its own loop meanwhile).
void WhenPopupOpens(std::function<void(TValuePopup&)> step) {
    // Call this before the action that opens the list: that action does not return until the list
    // is closed. The step is moved into the lambda because it runs after this function has
    // returned.
    QTimer::singleShot(0, [step = std::move(step)] {
        TValuePopup* popup = OpenValuePopup();
        // A failure leaves only this lambda: the step is skipped and the test itself goes on.
        ASSERT_NE(popup, nullptr);
        step(*popup);
    });
}

// The rows of an open list that show their whole height, and the scroll bars that take room
// from them.
struct TPopupRowsShown {
    int whole = 0;
    bool vertical = false;
    bool horizontal = false;
};
TPopupRowsShown PopupRowsShown(const TValuePopup& popup) {
    QListWidget* const list = popup.List();
    const QRect view = list->viewport()->rect();
    TPopupRowsShown shown;
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        // Both edges have to lie inside the viewport, so a row cut by a single pixel does not
        // count.
        if (!row.isEmpty() && row.top() >= view.top() && row.bottom() <= view.bottom()) {
            ++shown.whole;
        }
    }
    shown.vertical = list->verticalScrollBar()->isVisible();
    shown.horizontal = list->horizontalScrollBar()->isVisible();
    return shown;
}

// Sets the application's font for a test and puts the old one back.
class TAppFontForPopup final {
public:
    // The member initialiser runs before this body, so the saved font is the one from before the
    // change. The new font differs from it in size only.
    explicit TAppFontForPopup(int points) {
        QFont font = m_saved;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~TAppFontForPopup() { QApplication::setFont(m_saved); }
    // A copy would put the old font back a second time, perhaps in the middle of another test's
    // use, so copying is ruled out.
    TAppFontForPopup(const TAppFontForPopup&) = delete;
    TAppFontForPopup& operator=(const TAppFontForPopup&) = delete;

private:
    QFont m_saved = QApplication::font();
};

// The list has five rows in this order: Number, Picky, Choice, the collapsed Group and the list
// item L. Tests lean on that order: Down from Number reaches Picky and then Choice, and Picky is
// row 1. Inner has no row until Group is expanded.
class InspectorBoxWidget : public ::testing::Test {
protected:
    InspectorBoxWidget() {
        SetInspectorDisplayLevel(0);
        // The type is registered before the Choice item names it below.
        test::AddEnumSpec("Three", {"alpha", "beta", "gamma"});
        number = AddItem<TIntgItem>(list, "Number");
        picky = AddItem<TPickyItem>(list, "Picky");
        choice = AddItem<TEnumItem>(list, "Choice");
        choice->setTypeSpecName("Three");
        group = AddItem<TGrupItem>(list, "Group");
        AddItem<TIntgItem>(group->children(), "Inner");
        group->setExpanded(TExpanded::expNO);
        // The list item is read from a description because its element type and its limits are
        // given there. It then moves from the temporary list into the fixture's: ownership passes
        // on but the object stays the same, so the pointer taken first remains good, and setList
        // tells the item of its new list.
        const auto loaded = test::LoadList(
            env.Status(), "PropertyCount=1\n[Property]\nType=TListItem\nSymbol=L\nName=L\n"
                          "ItemsType=TIntgItem\nMinItems=0\nMaxItems=4\n[EndOfProperty]\n");
        elements = dynamic_cast<TListItem*>(loaded->GetItem(0));
        list.Add(loaded->Delete(0));
        elements->setList(&list);
        box.resize(300, 200);
        box.Model().SetStateButton(true);
        box.Model().SetList(&list);
        box.show();
        box.activateWindow();
        // Focus and key handling depend on an active window. This is an EXPECT because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    }
    // Detaches the model while both the box and the list are still alive, before the members are
    // destroyed.
    ~InspectorBoxWidget() override { box.Model().SetList(nullptr); }

    // Selects with a real click on the name, so the editor opens as it does for a user. The row is
    // looked up at each call because expanding a group or adding elements shifts the rows.
    void Select(const TInspItem* item) {
        const int row = box.Model().RowIndexOf(*item);
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.NamePoint(row));
    }
    // Keys go where the focus is: the editor when it is open, else the box.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = box.Editor()->isVisible() ? static_cast<QWidget*>(box.Editor()) : &box;
        QTest::keyClick(target, key, mods);
    }

    // The order of the members matters. The roots and the environment come before the list, which
    // is given the environment's status, and the box comes last. Destruction runs backwards, so
    // the box goes while the list it showed still exists.
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TItemsEnv env;
    TInspList list{&env.Status()};
    // Borrowed pointers to items that the list owns, set in the constructor.
    TIntgItem* number = nullptr;
    TPickyItem* picky = nullptr;
    TEnumItem* choice = nullptr;
    TGrupItem* group = nullptr;
    TListItem* elements = nullptr;
    TInspectorBox box;
};

TEST(InspectorImages, ThirtyFiveElevenPixelPicturesInTheirOrder) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    EXPECT_EQ(InspectorImageIndex("INSP_LIST"), 0);
    EXPECT_EQ(InspectorImageIndex("INSP_READ"), TInspImage::ReadOnly);
    EXPECT_EQ(InspectorImageIndex("INSP_EDITABLE"), TInspImage::Editable);
    EXPECT_EQ(InspectorImageIndex("INSP_OK"), TInspImage::Ok);
    EXPECT_EQ(InspectorImageIndex("INSP_ERROR"), TInspImage::Error);
    EXPECT_EQ(InspectorImageIndex("INSP_CLOSEGRP"), TGroupImage::Expanded);
    // Index 34 is the last of the thirty-five pictures, and a name that is not among them gives
    // -1.
    EXPECT_EQ(InspectorImageIndex("INSP_OPENGRP_DSBL"), 34);
    EXPECT_EQ(InspectorImageIndex("INSP_NONE"), -1);
    // Records the messages from here on, so that the last check can show that no picture raised a
    // complaint.
    test::TRecordingResponder messages;
    for (int i = 0; i < InspectorImageCount; ++i) {
        EXPECT_EQ(InspectorImage(i).size(), QSize(11, 11)) << i;
        const QImage image = InspectorImage(i).toImage();
        // Counts the pixels that are not fully transparent. More than 8 of the 11 x 11 = 121 are
        // asked for, so an empty or nearly empty picture fails.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 8) << InspectorImageName(i);
        // Name and index have to lead back to each other for every picture, which also rules out
        // two pictures with one name.
        EXPECT_EQ(InspectorImageIndex(InspectorImageName(i)), i);
    }
    // Index 35 is one past the end: it gives a null picture and an empty name, and by the next
    // check no message either.
    EXPECT_TRUE(InspectorImage(35).isNull());
    EXPECT_TRUE(InspectorImageName(35).empty());
    // The streamed front() is evaluated only if the check fails, that is, only when there is a
    // first message.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

// The pictures come from the data roots: a name in another case is found, a missing or broken
// file is named in one error while the other pictures load, and the user's root goes first.
TEST(InspectorImages, AMissingOrBrokenFileIsNamedOnce) {
    const test::TTestDataRoots roots;
    const std::string source = test::TTestDataRoots::RepositoryData() + "/Config/KS/Images/";
    for (int i = 0; i < InspectorImageCount; ++i) {
        const std::string name(InspectorImageName(i));
        std::string file = name + ".png";
        // This one file is written in lower case while the loader asks for it by its usual name.
        // The lambda takes an unsigned char because tolower is undefined for negative character
        // values.
        if (i == TInspImage::Ok) {
            std::transform(file.begin(), file.end(), file.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        // Picture 20 is left out; it is INSP_ERROR, the file named as missing below.
        if (i != 20) {
            roots.WriteInstalled("Config/KS/Images/" + file, ReadFileBytes(source + name + ".png"));
        }
    }
    // Replaces the good copy written in the loop, so picture 32 exists but cannot be read as a
    // PNG.
    roots.WriteInstalled("Config/KS/Images/INSP_TABLE.png", "not a picture");
    // The files have just changed; the data files are reset before each load that has to see such
    // a change.
    SetDataFiles(nullptr);

    std::string problem;
    std::vector<std::optional<TPngOnDemand>> images = LoadInspectorImages(problem);
    // There is a slot for every index even when files fail, so the indexes of the other pictures
    // do not shift. The lookups below rely on this, hence the ASSERT.
    ASSERT_EQ(images.size(), static_cast<std::size_t>(InspectorImageCount));
    // Two files are bad but one problem is told: the missing picture 20, which comes before the
    // broken picture 32.
    EXPECT_EQ(problem, "Missing image file \"Config\\KS\\Images\\INSP_ERROR.png\"");
    EXPECT_FALSE(images[20]);
    EXPECT_FALSE(images[32]);
    ASSERT_TRUE(images[TInspImage::Ok]);
    EXPECT_EQ(images[TInspImage::Ok]->Pixmap().size(), QSize(11, 11));
    ASSERT_TRUE(images[0]);
    EXPECT_EQ(images[0]->Pixmap().size(), QSize(11, 11));

    // With picture 20 supplied, the next load gets to tell of picture 32.
    roots.WriteInstalled("Config/KS/Images/INSP_ERROR.png",
                         ReadFileBytes(source + "INSP_ERROR.png"));
    SetDataFiles(nullptr);
    (void)LoadInspectorImages(problem);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. The folder in the middle of the message differs between runs, so only the two ends
    // are compared.
    EXPECT_EQ(problem.rfind("Broken image file \"", 0), 0U) << problem;
    EXPECT_NE(problem.find("INSP_TABLE.png\": not a PNG picture"), std::string::npos) << problem;

    // The box tells the problem once for these roots; the user's own picture mends it.
    {
        test::TRecordingResponder messages;
        PrepareInspectorImages();
        PrepareInspectorImages();
        EXPECT_TRUE(InspectorImage(32).isNull());
        ASSERT_EQ(messages.texts.size(), 1U);
        EXPECT_EQ(messages.texts[0], std::string(InspectorImagesError) + "\n" + problem);
    }
    // The broken installed file stays where it is. The good one goes into the user's root, whose
    // folder is made first so that the file can be written.
    const std::string user = DataFiles().UserRoot() + "Config/KS/Images";
    MakeDirectories(user);
    WriteFileAtomic(user + "/INSP_TABLE.png", ReadFileBytes(source + "INSP_TABLE.png"));
    SetDataFiles(nullptr);
    (void)LoadInspectorImages(problem);
    // The string still held the earlier problem, so this also shows that a load without problems
    // empties it.
    EXPECT_EQ(problem, "");
}

// The file with its first image data spoiled: damaged (the chunk's checksum no longer fits) or
// garbled (a whole chunk with a fitting checksum around data that does not inflate).
std::string SpoiledPng(std::string png, bool checksumFits) {
    // In a PNG file a chunk is a four-byte length, a four-byte type, the data and a four-byte
    // checksum. The guard makes sure that the length before the type and a first data byte after
    // it exist; otherwise the file is returned as it was.
    const std::size_t data = png.find("IDAT");
    if (data == std::string::npos || data < 4 || data + 4 >= png.size()) {
        return png;
    }
    if (!checksumFits) {
        // Flipping some bits with XOR always changes the byte, whatever it was, and keeps the
        // file's length. The stored checksum stays the old one and so no longer fits.
        png[data + 4] = static_cast<char>(png[data + 4] ^ 0x55);
        return png;
    }
    // The length is stored with its highest byte first: the bytes 0, 0, 1, 44 give 1 * 256 + 44 =
    // 300.
    std::uint32_t length = 0;
    for (std::size_t i = data - 4; i < data; ++i) {
        length = length << 8 | static_cast<unsigned char>(png[i]);
    }
    // The data keeps its length but is all 0xFF. A zlib stream names its method in the low four
    // bits of the first byte, and 15 is not deflate, so decoding fails at once.
    std::string chunk = "IDAT" + std::string(length, '\xff');
    // A PNG checksum covers the type and the data but not the length. It starts from all ones and
    // is complemented at the end.
    const std::uint32_t crc = ~Crc32(chunk, 0xFFFFFFFFu);
    // Appends the checksum with its highest byte first, by shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i) {
        chunk += static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    }
    // The new chunk has 4 + length + 4 bytes, just what the old type, data and checksum took up,
    // so everything after it stays in place.
    return png.replace(data, chunk.size(), chunk);
}

// The pictures are checked when read and decoded when first drawn: a damaged file is still named
// as the box is made, with the message it always had; one that passes the check yet does not
// decode is named with the same message once it is drawn, from the event loop, and only once.
// The others draw as the files decode.
TEST(InspectorImages, ABrokenPictureIsNamedAndTheOthersDrawAsTheirFiles) {
    struct TCase {
        const char* what;
        bool checksumFits;
        // Tells when the message is due: on making the box, when the checksum already fails, or
        // only after the picture has been drawn.
        bool namedWhenMade;
    };
    const std::string source = test::TTestDataRoots::RepositoryData() + "/Config/KS/Images/";
    for (const TCase& c : {TCase{"damaged", false, true}, TCase{"garbled", true, false}}) {
        SCOPED_TRACE(c.what);
        const test::TTestDataRoots roots;
        std::vector<std::string> files;
        for (int i = 0; i < InspectorImageCount; ++i) {
            // The list keeps the good bytes of every file, as the pictures shown are compared with
            // them later; only the copy written for the Ok picture is spoiled.
            files.push_back(ReadFileBytes(source + std::string(InspectorImageName(i)) + ".png"));
            roots.WriteInstalled("Config/KS/Images/" + std::string(InspectorImageName(i)) + ".png",
                                 i == TInspImage::Ok ? SpoiledPng(files.back(), c.checksumFits)
                                                     : files.back());
        }
        SetDataFiles(nullptr);
        test::TRecordingResponder messages;
        { const TInspectorBox box; }
        // The box made just above is already gone and nothing has been drawn, so only the damaged
        // file can have been named by now.
        EXPECT_EQ(messages.texts.size(), c.namedWhenMade ? 1U : 0U);
        // The first pass draws before any event is processed and the second afterwards. For the
        // garbled file the count is therefore 0 at the end of the first pass and 1 at the end of
        // the second.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < InspectorImageCount; ++i) {
                const QImage shown = InspectorImage(i).toImage();
                // The spoiled picture comes out null however it was spoiled, and on every drawing.
                if (i == TInspImage::Ok) {
                    EXPECT_TRUE(shown.isNull());
                    continue;
                }
                // Builds the expected picture straight from the file's bytes, scaled to the
                // inspector's size if the file has another one, with the proportions kept.
                QImage file = QImage::fromData(QByteArray::fromStdString(files[i]), "PNG");
                ASSERT_FALSE(file.isNull()) << InspectorImageName(i);
                if (file.size() != QSize(InspectorImageSize, InspectorImageSize)) {
                    file = file.scaled(InspectorImageSize, InspectorImageSize, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
                }
                // The expected image takes the same way through a pixmap, so that both sides have
                // been through the same conversion before they are compared.
                EXPECT_EQ(shown, QPixmap::fromImage(file).toImage()) << InspectorImageName(i);
            }
            // Drawing names nothing from inside a paint; drawing again names nothing more.
            EXPECT_EQ(messages.texts.size(), c.namedWhenMade || pass > 0 ? 1U : 0U);
            // Lets a message that the drawing has put off be delivered. The second round finds
            // nothing further to deliver.
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(messages.texts.size(), 1U);
        const std::string& text = messages.texts[0];
        const std::string start = std::string(InspectorImagesError) + "\nBroken image file \"";
        const std::string end = "Config\\KS\\Images\\INSP_OK.png\": not a PNG picture";
        EXPECT_EQ(text.substr(0, start.size()), start) << text;
        // Without this check a shorter text would make the unsigned subtraction below wrap round
        // to a huge position.
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    }
}

TEST_F(InspectorBoxWidget, TypingInPlaceRefusesKeysRestoresOnEscAndCommitsOnEnter) {
    Select(number);
    ASSERT_TRUE(box.Editor()->isVisible());
    EXPECT_TRUE(box.Editor()->hasFocus());
    EXPECT_EQ(box.Editor()->text(), QString::fromStdString(number->getText()));
    // The value is wholly selected when the editor opens, so the typed digits replace it.
    QTest::keyClicks(box.Editor(), "12");
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("12"));
    const int beeps = test::BeepCount();
    QTest::keyClick(box.Editor(), Qt::Key_Q);
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("12")) << "a refused key is not inserted";
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    QTest::keyClick(box.Editor(), Qt::Key_Escape);
    // Nothing was committed, so the item still has its first value and Esc brings that back,
    // selected again. This is why the 34 typed next replaces the text and is not added to it.
    EXPECT_EQ(box.Editor()->text(), QString::fromStdString(number->getText()));
    EXPECT_EQ(box.Editor()->selectedText(), box.Editor()->text());
    QTest::keyClicks(box.Editor(), "34");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(number->getText(), "34");
    EXPECT_TRUE(box.Editor()->isVisible()) << "Enter commits and opens the editor again";
}

// Every typed character, foreign ones too, goes to the item's key filter by its first byte: a
// refused one beeps and leaves the text as it was, a kept one goes in whole. A character the
// input method composes is typed as well; keys with Ctrl keep the line's own handling.
TEST_F(InspectorBoxWidget, TypedCharactersPassTheItemsKeyFilter) {
    // The fixture has no plain text or real number item, so both are added here and the rows are
    // built again to show them.
    auto* text = AddItem<TStrgItem>(list, "Text");
    text->setHasValue(true);
    text->setEditLine(true);
    auto* real = AddItem<TRealItem>(list, "Real");
    box.Model().RebuildRows();
    struct TRow {
        std::string name;
        TInspItem* item;
        QString typed;
        bool composed; // through the input method
        QString expected;
    };
    // Each case types one character after a 1, so a refused one leaves just "1". A filter may also
    // change a key: the integer item takes "a" and inserts "A".
    const std::vector<TRow> rows = {
        {"foreign_into_integer", number, QStringLiteral("\u00B5"), false, QStringLiteral("1")},
        {"digit_into_integer", number, QStringLiteral("7"), false, QStringLiteral("17")},
        {"hex_letter_made_upper_case", number, QStringLiteral("a"), false, QStringLiteral("1A")},
        {"foreign_into_real", real, QStringLiteral("\u00E9"), false, QStringLiteral("1")},
        {"foreign_into_text", text, QStringLiteral("\u00B5"), false, QStringLiteral("1\u00B5")},
        {"surrogate_pair_into_text", text, QStringLiteral("\U0001F600"), false,
         QStringLiteral("1\U0001F600")},
        {"composed_into_integer", number, QStringLiteral("\u00E9"), true, QStringLiteral("1")},
        {"composed_into_text", text, QStringLiteral("\u00E9"), true, QStringLiteral("1\u00E9")},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Select(row.item);
        ASSERT_TRUE(box.Editor()->isVisible());
        QTest::keyClicks(box.Editor(), "1");
        const int beeps = test::BeepCount();
        if (row.composed) {
            // An input method delivers finished text as a commit string, without a key press, so
            // this enters the editor by another route than the branch below.
            QInputMethodEvent composed;
            composed.setCommitString(row.typed);
            QApplication::sendEvent(box.Editor(), &composed);
        } else {
            // The key code is 0, as for a character without a key of its own; only the event's
            // text says what was typed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, row.typed);
            QApplication::sendEvent(box.Editor(), &press);
        }
        EXPECT_EQ(box.Editor()->text(), row.expected);
        // An expected text of "1" marks a refusal, which beeps once. A surrogate pair is one
        // character but two QChars, so after it the cursor stands at 3 and there is no beep.
        EXPECT_EQ(test::BeepCount(), beeps + (row.expected == QStringLiteral("1") ? 1 : 0));
        EXPECT_EQ(box.Editor()->cursorPosition(), row.expected.size());
        // Puts the item's value back, so that the text typed for one case does not reach the next.
        QTest::keyClick(box.Editor(), Qt::Key_Escape);
    }
    // A shortcut is not typed text: Ctrl+A selects all instead of going to the filter.
    Select(number);
    const int beeps = test::BeepCount();
    // End drops the selection first, so a full selection afterwards can only come from Ctrl+A.
    QTest::keyClick(box.Editor(), Qt::Key_End);
    QTest::keyClick(box.Editor(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(test::BeepCount(), beeps);
    EXPECT_EQ(box.Editor()->selectedText(), box.Editor()->text());
    QTest::keyClick(box.Editor(), Qt::Key_Escape);
}

// Enter passes the text to the item's setText, which throws. The box has to turn the exception
// into one message and fill the editor from the item again.
TEST_F(InspectorBoxWidget, RefusedValueIsExplainedAndTheOldValueStays) {
    test::TRecordingResponder messages;
    Select(picky);
    QTest::keyClicks(box.Editor(), "bad");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(picky->value, "old");
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_EQ(messages.texts[0], "Value \"bad\" is not allowed");
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("old"));
}

// The keys go to the editor and not to the box, so it is the editor that hands Up and Down on to
// the selection and opens again on the new row.
TEST_F(InspectorBoxWidget, UpAndDownInTheEditorMoveTheSelection) {
    Select(number);
    Key(Qt::Key_Down);
    EXPECT_EQ(box.Model().GetSelectedItem(), picky);
    EXPECT_TRUE(box.Editor()->isVisible());
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("old"));
    Key(Qt::Key_Up);
    EXPECT_EQ(box.Model().GetSelectedItem(), number);
}

TEST_F(InspectorBoxWidget, EscWhileRenamingRestoresTheNameWhereItIs) {
    std::string committed = "(none)";
    // Renaming uses the same editor as the values but lays it over the name and gives the text to
    // the callback, so the item's setText is not involved.
    box.Model().EditItemName(*picky, [&committed](std::string_view text) { committed = text; });
    const QRect overName = box.Editor()->geometry();
    // The editor has to end before the value cell begins; otherwise the geometry kept here would
    // not be that of the name.
    EXPECT_LT(overName.right(), box.Model().ValueCell(box.Model().RowIndexOf(*picky)).left);
    QTest::keyClicks(box.Editor(), "Renamed");
    QTest::keyClick(box.Editor(), Qt::Key_Escape);
    EXPECT_EQ(box.Editor()->geometry(), overName);
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("Picky"));
    EXPECT_EQ(box.Editor()->selectedText(), box.Editor()->text());
    // Typing into a name cut off at the bottom scrolls it into view, still over the name.
    box.resize(300, box.Model().RowRect(1).bottom - 4);
    box.Model().EditItemName(*picky, [&committed](std::string_view text) { committed = text; });
    QTest::keyClicks(box.Editor(), "Count");
    // The checks after this one mean something only if the box has scrolled. They compare x and
    // width but not y, which changes with the scrolling.
    ASSERT_GT(box.Model().TopRow(), 0);
    EXPECT_EQ(box.Editor()->geometry().x(), overName.x());
    EXPECT_EQ(box.Editor()->geometry().width(), overName.width());
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    // The new name reaches the callback, and the item's value is left alone.
    EXPECT_EQ(committed, "Count");
    EXPECT_EQ(picky->value, "old");
}

// Tries four keys with two modifiers. The typed text has to survive each of the eight combinations
// uncommitted, and Esc drops it before the next one.
TEST_F(InspectorBoxWidget, UpAndDownWithShiftOrCtrlStayInTheEditor) {
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        for (const Qt::KeyboardModifier mod : {Qt::ShiftModifier, Qt::ControlModifier}) {
            SCOPED_TRACE(std::to_string(key) + (mod == Qt::ShiftModifier ? " shift" : " ctrl"));
            Select(picky);
            QTest::keyClicks(box.Editor(), "new");
            Key(key, mod);
            EXPECT_EQ(box.Model().GetSelectedItem(), picky);
            EXPECT_EQ(box.Editor()->text(), QStringLiteral("new"));
            EXPECT_EQ(picky->value, "old") << "nothing committed";
            QTest::keyClick(box.Editor(), Qt::Key_Escape);
        }
    }
}

TEST_F(InspectorBoxWidget, SplitCursorAtTheValueColumnsEndOnlyWhereAPressDragsIt) {
    // Fixed column ends give the value cell a known width and leave room to the right of it for
    // the last mouse positions.
    box.Model().SetColumn1End(100);
    box.Model().SetColumn2End(220);
    Select(choice);
    const int row = box.Model().RowIndexOf(*choice);
    const TBoxRect button = box.Model().Button1Rect(row);
    ASSERT_TRUE(button.IsValid());
    // The button ends just where the column does, so the two compete for the pixels around that
    // edge.
    ASSERT_EQ(button.right, box.Model().Column2End());
    const int y = button.top + 4;
    for (const int dx : {-2, -1, 0, 1, 2}) {
        QTest::mouseMove(&box, QPoint(button.right + dx, y));
        // Comparing the two conditions checks both ways: left of the edge the pointer belongs to
        // the button and must not show the split cursor, and from the edge on it must.
        EXPECT_EQ(box.cursor().shape() == Qt::SplitHCursor, dx >= 0) << "x = right + " << dx;
    }
    // A press on the very edge starts dragging the second column and does not push the button,
    // which agrees with the cursor shown there.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(button.right, y));
    EXPECT_EQ(box.Model().ColumnDrag(), 2);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(button.right, y));
}

TEST_F(InspectorBoxWidget, TheEditorFollowsTheSelectionOutOfTheVisibleRows) {
    box.resize(300, 2 * box.Model().ItemHeight()); // two rows fit
    Select(number);
    // Two steps lead from Number to Choice, the third row, so a box with room for two has to
    // scroll.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(box.Model().GetSelectedItem(), choice);
    ASSERT_TRUE(box.Editor()->isVisible());
    EXPECT_GT(box.Model().TopRow(), 0);
    EXPECT_LE(box.Editor()->geometry().bottom(), box.height()) << "the editor stays in view";
    EXPECT_GE(box.Editor()->geometry().top(), 0);
}

TEST_F(InspectorBoxWidget, APictureOpensWhereTheNameWasDoubleClicked) {
    class TPictureShown final : public IExternalEditors {
    public:
        // The object registers itself for its lifetime and takes itself out in the destructor, so
        // that no call can reach it after the test.
        TPictureShown() { SetExternalEditors(this); }
        ~TPictureShown() override { SetExternalEditors(nullptr); }
        TPictureShown(const TPictureShown&) = delete;
        TPictureShown& operator=(const TPictureShown&) = delete;
        bool EditStringList(std::vector<std::string>&, bool) override { return false; }
        void ShowPicture(const TBitmap&, int x, int y) override { at = QPoint(x, y); }
        // Starts far from any point the test could expect, so a call that never comes fails the
        // check.
        QPoint at{-1000, -1000};
    } shown;
    test::TTestFolder folder;
    // The odd size, 3 x 2, turns up again in the item's text below, which proves that this very
    // file was read.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("P.bmp")), "BMP"));
    // The item is given a bare file name, so the project folder has to be set before the item is
    // checked.
    env.Status().ProjectDir = folder.Path();
    auto* bitmap = AddItem<TBtmpFileItem>(list, "Logo");
    bitmap->setText("P.bmp");
    bitmap->checkIt_Ex();
    ASSERT_EQ(bitmap->errorText(), "external bitmap file 3x2");
    // Moves the window off the screen's corner, so that global and local coordinates differ and a
    // mix-up would show.
    box.move(120, 80);
    const QPoint name = box.NamePoint(box.Model().RowIndexOf(*bitmap));
    Select(bitmap);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, name);
    // The picture is to open at the clicked point in screen coordinates, less 4 pixels in each
    // direction.
    EXPECT_EQ(shown.at, box.mapToGlobal(name) - QPoint(4, 4));
}

TEST_F(InspectorBoxWidget, AltDownExpandsAGroupAndEnterCollapsesIt) {
    Select(group);
    // A group opens no editor, so Key sends the following keys to the box itself.
    EXPECT_FALSE(box.Editor()->isVisible());
    const int rows = box.Model().RowCount();
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
    // Group holds the single item Inner, so expanding it adds one row.
    EXPECT_EQ(box.Model().RowCount(), rows + 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(group->expanded(), TExpanded::expNO);
    EXPECT_EQ(box.Model().RowCount(), rows);
}

TEST_F(InspectorBoxWidget, AltDownAddsAListElementAndDeleteListElementRemovesIt) {
    Select(elements);
    const int before = elements->count();
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(elements->count(), before + 1);
    TInspItem* element = elements->children().GetItem(0);
    // Asserted first, as the deletion below is meant only for an element that may be deleted.
    ASSERT_TRUE(box.Model().CanDeleteListElement(element));
    box.Model().DeleteListElement(element);
    EXPECT_EQ(elements->count(), before);
}

// A list's element count is typed in place as its value: "3" and Enter make three elements;
// a count beyond the list's maximum beeps once and keeps the elements it has.
TEST_F(InspectorBoxWidget, AListsCountIsTypedInPlace) {
    // Unlike the fixture's list this one has a minimum of one element and a maximum of three.
    const auto loaded = test::LoadList(
        env.Status(), "PropertyCount=1\n[Property]\nType=TListItem\nSymbol=Steps\nName=Steps\n"
                      "ItemsType=TIntgItem\nMinItems=1\nMaxItems=3\n[EndOfProperty]\n");
    auto* const steps = dynamic_cast<TListItem*>(loaded->GetItem(0));
    ASSERT_NE(steps, nullptr);
    list.Add(loaded->Delete(0));
    steps->setList(&list);
    // The check brings the list up to its minimum, so the count starts at 1.
    steps->check();
    ASSERT_EQ(steps->count(), 1);
    box.Model().RebuildRows();
    Select(steps);
    ASSERT_TRUE(box.Editor()->isVisible());
    EXPECT_EQ(box.Editor()->text(), QStringLiteral("1"));
    QTest::keyClicks(box.Editor(), "3");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(steps->count(), 3);
    const int beeps = test::BeepCount();
    Select(steps);
    ASSERT_TRUE(box.Editor()->isVisible());
    // Five is more than the maximum of three: the list is neither changed nor cut down to three
    // anew, and its text still says 3.
    QTest::keyClicks(box.Editor(), "5");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(steps->count(), 3);
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_EQ(steps->getText(), "3");
}

TEST_F(InspectorBoxWidget, ClicksReachTheButtonsAndDoubleClicksTheName) {
    // A click on the list's first button adds an element.
    Select(elements);
    const int row = box.Model().RowIndexOf(*elements);
    const TBoxRect add = box.Model().Button1Rect(row);
    ASSERT_TRUE(add.IsValid());
    const int before = elements->count();
    // Clicks 4 pixels inside the button's corner, clear of its edge.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(add.left + 4, add.top + 4));
    EXPECT_EQ(elements->count(), before + 1);
    // The row is asked for again because adding an element may have changed the rows.
    EXPECT_FALSE(box.Model().Button1Pressed(box.Model().RowIndexOf(*elements)))
        << "the button is released with the mouse";
    // A double click on a group's name opens it.
    Select(group);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, box.NamePoint(box.Model().RowIndexOf(*group)));
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
}

// Another window taking the focus while the button is down (a window an action opened, say)
// also takes the release: the box ends its tracking then and opens the editor again.
TEST_F(InspectorBoxWidget, LosingTheFocusWithTheButtonDownEndsTracking) {
    Select(number);
    const QPoint onPicky = box.NamePoint(box.Model().RowIndexOf(*picky));
    // Only the press is sent. The release never reaches the box, as when another window comes up
    // under the mouse.
    QTest::mousePress(&box, Qt::LeftButton, {}, onPicky);
    ASSERT_TRUE(box.Model().IsMouseDown());
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // Three things are to hold afterwards: the tracking is over, the selection made by the press
    // stays, and the editor is open on the selected item.
    EXPECT_FALSE(box.Model().IsMouseDown());
    EXPECT_EQ(box.Model().GetSelectedItem(), picky);
    EXPECT_EQ(box.Model().EditedItem(), picky) << "the editor is open again";
}

TEST_F(InspectorBoxWidget, ABoxGoesWhileItsEditorHasTheFocus) {
    // Made on the heap so that the test decides when it goes, here with the editor focused and a
    // typed 7 not yet committed.
    auto* other = new TInspectorBox;
    other->Model().SetList(&list);
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    QTest::mouseClick(other, Qt::LeftButton, {}, other->NamePoint(0));
    ASSERT_TRUE(other->Editor()->hasFocus());
    QTest::keyClicks(other->Editor(), "7");
    delete other;
    // The list outlives the box, so the box has to take itself out of the list when it is
    // destroyed.
    EXPECT_EQ(list.InspectorBox(), nullptr);
}

TEST_F(InspectorBoxWidget, APictureOfTheRowsShowsNoSelection) {
    Select(picky);
    const int row = box.Model().RowIndexOf(*picky);
    const int top = box.Model().RowRect(row).top;
    const QImage screen = box.grab().toImage();
    QImage picture(box.size(), QImage::Format_RGB32);
    // The white ground shows afterwards which pixels the painting has left alone.
    picture.fill(Qt::white);
    box.PaintToDC(picture);
    // The selected row's black frame runs along its left edge on the screen only.
    EXPECT_EQ(QColor(screen.pixel(0, top + 5)), QColor(Qt::black));
    EXPECT_NE(QColor(picture.pixel(0, top + 5)), QColor(Qt::black));
    // Every row is drawn; below the last one the device is left as it was.
    const int last = box.Model().RowCount() - 1;
    EXPECT_NE(QColor(picture.pixel(1, box.Model().RowRect(last).top + 5)), QColor(Qt::white));
    // Two pixels below the last row the white has to be untouched, so the painting does not fill
    // the rest of the picture.
    EXPECT_EQ(QColor(picture.pixel(1, box.Model().RowRect(last).bottom + 2)), QColor(Qt::white));
}

TEST_F(InspectorBoxWidget, RightButtonSelectsTheRowWhenAsked) {
    box.SetRightButtonSelect(true);
    const int row = box.Model().RowIndexOf(*picky);
    QTest::mouseClick(&box, Qt::RightButton, {}, box.NamePoint(row));
    EXPECT_EQ(box.Model().SelectedRow(), row);
}

TEST_F(InspectorBoxWidget, ButtonsStayLeftOfTheScrollBar) {
    TInspectorBox hidden;
    hidden.resize(300, 40); // two rows: the others need the scroll bar
    // Qt holds back the resize event of a widget that is not yet shown, so the model is given the
    // size by hand before the list is set.
    hidden.Model().Resize(300, 40);
    hidden.Model().SetList(&list);
    hidden.show();
    ASSERT_TRUE(hidden.ScrollBar()->isVisible());
    const int row = hidden.Model().RowIndexOf(*choice);
    EXPECT_LE(hidden.Model().Button1Rect(row).right, hidden.ScrollBar()->x());
    // This box is local and goes before the fixture's list, so it is detached first.
    hidden.Model().SetList(nullptr);
}

TEST_F(InspectorBoxWidget, EditMenuCommandsWorkOnTheEditorText) {
    Select(picky);
    ASSERT_TRUE(box.CanCopy()) << "the text is all selected on entry";
    // Cutting empties the editor. The first paste puts "old" back, and the second adds to it at
    // the cursor because nothing is selected any more, which gives "oldold".
    box.CutToClipboard();
    EXPECT_TRUE(box.Editor()->text().isEmpty());
    box.PasteFromClipboard();
    box.PasteFromClipboard();
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(picky->value, "oldold");
}

// The box's own tooltip, where the program's hint window is not installed (an earlier test of
// the program may have installed it on the application).
TEST_F(InspectorBoxWidget, HintsFollowTheMouseAndTheButtons) {
    THtmlHintFilter* const programs = qApp->findChild<THtmlHintFilter*>();
    if (programs != nullptr) {
        // An event filter on the application sees the tooltip event before the box does, so it is
        // taken out for the time of this test.
        qApp->removeEventFilter(programs);
    }
    choice->setHint("Which one");
    const int row = box.Model().RowIndexOf(*choice);
    QHelpEvent overName(QEvent::ToolTip, box.NamePoint(row), box.mapToGlobal(box.NamePoint(row)));
    QApplication::sendEvent(&box, &overName);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Which one")))
        << QToolTip::text().toStdString();
    box.Model().SetHint("The box");
    // A point near the bottom edge, below the last row, where the hint of the box itself applies.
    const QPoint below(5, box.height() - 3);
    QHelpEvent overNothing(QEvent::ToolTip, below, box.mapToGlobal(below));
    QApplication::sendEvent(&box, &overNothing);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("The box")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    if (programs != nullptr) {
        // Puts the filter back for later tests. The checks in between are EXPECTs, so a failed one
        // does not skip this.
        qApp->installEventFilter(programs);
    }
}

TEST_F(InspectorBoxWidget, PickingFromTheValueList) {
    Select(choice);
    // The refused second list gives -1, so -2 at the end would mean that the step never ran.
    int nested = -2;
    WhenPopupOpens([&nested](TValuePopup& popup) {
        EXPECT_EQ(popup.List()->count(), 3);
        EXPECT_EQ(popup.List()->item(0)->text(), QStringLiteral("alpha"));
        // Tries to open another list from within the loop of the first one.
        nested = RunValuePopup(QRect(0, 0, 50, 50), {"x"}, nullptr, nullptr, 0);
        // Home goes to "alpha" whatever the current value is, so one Down always lands on "beta".
        QTest::keyClick(popup.List(), Qt::Key_Home);
        QTest::keyClick(popup.List(), Qt::Key_Down);
        QTest::keyClick(popup.List(), Qt::Key_Return);
    });
    // Does not return until the step queued above has closed the list, so the results can be read
    // right after it.
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(nested, -1) << "a second list is refused";
    EXPECT_EQ(OpenValuePopup(), nullptr);
    EXPECT_EQ(choice->getText(), "beta");

    // A click on an entry chooses it.
    WhenPopupOpens([](TValuePopup& popup) {
        const QRect entry = popup.List()->visualItemRect(popup.List()->item(2));
        QTest::mouseClick(popup.List()->viewport(), Qt::LeftButton, {}, entry.center());
    });
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(choice->getText(), "gamma");
}

TEST_F(InspectorBoxWidget, ValueListClosesWithoutChoiceOnEscOrDeactivation) {
    Select(choice);
    const std::string before = choice->getText();
    WhenPopupOpens([](TValuePopup& popup) {
        // Moves off the current entry first; otherwise a list that wrongly took the choice would
        // leave the value unchanged and go unnoticed.
        QTest::keyClick(popup.List(), Qt::Key_Down);
        QTest::keyClick(popup.List(), Qt::Key_Escape);
    });
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(choice->getText(), before);
    WhenPopupOpens([](TValuePopup& popup) {
        QTest::keyClick(popup.List(), Qt::Key_Down);
        // The event is sent directly to the list, so no second window has to be brought up to take
        // the activation away.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&popup, &deactivate);
    });
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(choice->getText(), before);
    EXPECT_EQ(OpenValuePopup(), nullptr);
}

TEST_F(InspectorBoxWidget, APressOutsideTheListClosesItAndGoesNoFurther) {
    Select(choice);
    const std::string before = choice->getText();
    const int selected = box.Model().SelectedRow();
    const QPoint onNumber = box.NamePoint(box.Model().RowIndexOf(*number));
    bool closedByPress = false;
    WhenPopupOpens([&](TValuePopup& popup) {
        QTest::keyClick(popup.List(), Qt::Key_Down);
        QTest::mousePress(&box, Qt::LeftButton, {}, onNumber);
        // Noted before the Finish below, which ends the list in any case, so that the test does
        // not hang if the press failed to close it.
        closedByPress = popup.Finished();
        popup.Finish(false);
    });
    Key(Qt::Key_Down, Qt::AltModifier);
    // The release that belongs to the press arrives once the list is gone, and it must not select
    // anything either.
    QTest::mouseRelease(&box, Qt::LeftButton, {}, onNumber);
    EXPECT_TRUE(closedByPress);
    EXPECT_EQ(choice->getText(), before);
    EXPECT_EQ(box.Model().SelectedRow(), selected) << "the press selected nothing";
}

TEST_F(InspectorBoxWidget, ListPlacementFollowsTheRow) {
    Select(choice);
    QRect shown;
    WhenPopupOpens([&shown](TValuePopup& popup) {
        shown = popup.geometry();
        popup.Finish(false);
    });
    Key(Qt::Key_Down, Qt::AltModifier);
    const TBoxRect cell = box.Model().ValueCell(box.Model().RowIndexOf(*choice));
    // The list hangs directly under the value cell, starts one pixel to its left and has the
    // height of its three rows and 2 pixels more.
    EXPECT_EQ(shown.top(), box.mapToGlobal(QPoint(0, cell.bottom)).y());
    EXPECT_EQ(shown.height(), 3 * ValuePopupRowHeight(box.font(), false) + 2);
    EXPECT_EQ(shown.left(), box.mapToGlobal(QPoint(cell.left - 1, 0)).x());
}

TEST_F(InspectorBoxWidget, EveryRowOfAListUpToEighteenShowsWholeInAnyFont) {
    box.resize(300, 700);
    std::vector<std::string> eighteen;
    // Seventeen short values and the long one below make eighteen, the longest list that is shown
    // without scrolling.
    for (int i = 0; i < 17; ++i) {
        eighteen.push_back("value " + std::to_string(i));
    }
    eighteen.push_back("a value far wider than the list can ever be made, wider than the box");
    std::vector<std::string> nineteen = eighteen;
    nineteen.emplace_back("one more");
    for (const int points : {9, 10, 11, 14}) {
        // Lives for one pass of the loop, so each size starts from the application's own font.
        const TAppFontForPopup font(points);
        Select(choice);
        // No list: the three values of the Choice item, opened with Alt+Down.
        const std::vector<const std::vector<std::string>*> lists = {nullptr, &eighteen, &nineteen};
        for (const std::vector<std::string>* values : lists) {
            const int entries = values != nullptr ? static_cast<int>(values->size()) : 3;
            SCOPED_TRACE(std::to_string(points) + " pt, " + std::to_string(entries) + " entries");
            TPopupRowsShown shown;
            WhenPopupOpens([&shown](TValuePopup& popup) {
                shown = PopupRowsShown(popup);
                popup.Finish(false);
            });
            if (values == nullptr) {
                Key(Qt::Key_Down, Qt::AltModifier);
            } else {
                (void)box.Model().ShowValuePopup(-1, {}, false, nullptr, *values, 0);
            }
            // Up to 18 entries all show, so 3 give 3 and 18 give 18. Beyond that the list shrinks
            // to 16 rows with a vertical scroll bar, so 19 give 16. The over-wide entry must not
            // bring a horizontal bar, which would take room from the rows.
            EXPECT_EQ(shown.whole, entries > 18 ? 16 : entries);
            EXPECT_EQ(shown.vertical, entries > 18);
            EXPECT_FALSE(shown.horizontal);
        }
    }
}

// The list is as wide as its widest text and a few pixels: that text shows whole, neither
// shortened nor cut. Drawn again in a wider list, the row is the same and nothing of it lies
// beyond the width the list had.
TEST_F(InspectorBoxWidget, TheWidestEntryShowsWholeInTheListItSizes) {
    box.resize(600, 600);
    box.Model().SetColumn1End(100);
    box.Model().SetColumn2End(160); // a narrow value cell: the text decides the width
    std::vector<std::string> three = {"short", "The widest entry of this list, Widow", "tiny"};
    // Three and sixteen make nineteen entries, enough for a vertical scroll bar, which takes width
    // from the texts.
    std::vector<std::string> nineteen = three;
    for (int i = 0; i < 16; ++i) {
        nineteen.push_back("value " + std::to_string(i));
    }
    SetPopupIconSource([](int) {
        QPixmap square(16, 16);
        square.fill(Qt::darkGreen);
        return QIcon(square);
    });
    const struct {
        const char* name;
        const std::vector<std::string>* values;
        bool icons;
    } rows[] = {{"plain", &three, false}, {"icons", &three, true}, {"scrolled", &nineteen, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QImage sized;
        QImage widened;
        int width = 0;
        WhenPopupOpens([&](TValuePopup& popup) {
            QListWidget* const shown = popup.List();
            const QRect entry = shown->visualItemRect(shown->item(1));
            width = shown->viewport()->width();
            sized = shown->viewport()->grab(entry).toImage();
            popup.resize(popup.width() + 60, popup.height());
            // The resize leaves layout work in the event queue. It is delivered here so that the
            // second picture is taken at the new width.
            QApplication::sendPostedEvents();
            widened = shown->viewport()->grab(shown->visualItemRect(shown->item(1))).toImage();
            popup.Finish(false);
        });
        // One icon number for each value; the source above draws the same square for any number.
        const std::vector<std::uint16_t> icons(row.values->size(), 2);
        (void)box.Model().ShowValuePopup(box.Model().RowIndexOf(*choice),
                                         row.icons ? icons : std::vector<std::uint16_t>{},
                                         row.icons, nullptr, *row.values, 0);
        ASSERT_FALSE(sized.isNull());
        // Makes sure that the list did become wider, as otherwise the loop over the added columns
        // would check nothing.
        ASSERT_GT(widened.width(), width);
        EXPECT_EQ(sized, widened.copy(0, 0, sized.width(), sized.height()));
        // The pixel at the far right, half way down, stands for the background that the whole
        // added strip has to show.
        const QRgb background = widened.pixel(widened.width() - 1, widened.height() / 2);
        for (int x = width; x < widened.width(); ++x) {
            for (int y = 0; y < widened.height(); ++y) {
                ASSERT_EQ(widened.pixel(x, y), background) << "drawn at " << x << "," << y;
            }
        }
    }
    // The icon source is not tied to one list, so it is cleared for the tests that follow.
    SetPopupIconSource({});
}

// In a list with icons the texts of the entries not selected are drawn in the colour of an
// active window's caption (the palette's highlight); a plain list keeps the text colour. Text
// pixels are blends of that colour and the background, so the test counts those of its tint.
TEST_F(InspectorBoxWidget, IconEntriesNotSelectedShowTheCaptionColour) {
    SetPopupIconSource([](int) {
        QPixmap square(16, 16);
        square.fill(Qt::darkGreen);
        return QIcon(square);
    });
    const std::vector<std::string> values = {"alpha", "beta"};
    for (const bool withIcons : {false, true}) {
        SCOPED_TRACE(withIcons ? "icons" : "plain");
        // Starts at -1 so that the plain case, which expects 0, fails if the step never runs.
        int tinted = -1;
        WhenPopupOpens([&tinted](TValuePopup& popup) {
            QListWidget* const entries = popup.List();
            // Fixed colours make the count independent of the platform's theme: black on white has
            // no tint, and only the highlight is blue.
            entries->setPalette([] {
                QPalette palette;
                palette.setColor(QPalette::Base, Qt::white);
                palette.setColor(QPalette::Text, Qt::black);
                palette.setColor(QPalette::Highlight, Qt::blue);
                return palette;
            }());
            const QImage row =
                entries->viewport()->grab(entries->visualItemRect(entries->item(1))).toImage();
            tinted = 0;
            for (int x = 0; x < row.width(); ++x) {
                for (int y = 0; y < row.height(); ++y) {
                    const QRgb pixel = row.pixel(x, y);
                    // Greys have equal red and blue and do not count. Blue blended half with white
                    // is about (128, 128, 255), and 255 is more than 128 + 40, so it does; the
                    // dark green icon has no blue at all.
                    tinted += qBlue(pixel) > qRed(pixel) + 40 ? 1 : 0;
                }
            }
            popup.Finish(false);
        });
        const std::vector<std::uint16_t> icons(values.size(), 0);
        (void)box.Model().ShowValuePopup(box.Model().RowIndexOf(*choice),
                                         withIcons ? icons : std::vector<std::uint16_t>{},
                                         withIcons, nullptr, values, 0);
        if (withIcons) {
            EXPECT_GT(tinted, 0);
        } else {
            EXPECT_EQ(tinted, 0);
        }
    }
    SetPopupIconSource({});
}

TEST_F(InspectorBoxWidget, ListPlacementUsesTheWindowAroundTheBox) {
    // The list is shown by another box in this test, so the fixture's box gives it up first.
    box.Model().SetList(nullptr);
    const struct {
        const char* name;
        int boxTop;
        // With the box at 330 and 60 high, 390 of the window's 400 pixels are used up, so there is
        // no room for three rows below the cell.
        bool above;
    } rows[] = {
        {"room_below_the_box", 200, false},
        {"near_the_windows_bottom", 330, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(320, 400);
        // The window owns this box and deletes it at the end of the pass.
        auto* inner = new TInspectorBox(&window);
        inner->setGeometry(10, row.boxTop, 300, 60);
        inner->Model().SetStateButton(true);
        inner->Model().SetList(&list);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const int at = inner->Model().RowIndexOf(*choice);
        QTest::mouseClick(inner, Qt::LeftButton, {}, inner->NamePoint(at));
        QRect shown;
        WhenPopupOpens([&shown](TValuePopup& popup) {
            shown = popup.geometry();
            popup.Finish(false);
        });
        QTest::keyClick(inner->Editor()->isVisible() ? static_cast<QWidget*>(inner->Editor())
                                                     : static_cast<QWidget*>(inner),
                        Qt::Key_Down, Qt::AltModifier);
        // Read before the list is detached on the next line, while the model still has its rows.
        const TBoxRect cell = inner->Model().ValueCell(at);
        inner->Model().SetList(nullptr);
        EXPECT_EQ(shown.height(), 3 * ValuePopupRowHeight(inner->font(), false) + 2);
        // Above the cell the list overlaps it by one pixel: with a height of 50 and the cell's top
        // at 100 it starts at 51 and its last line is 100.
        const int top = row.above ? cell.top + 1 - shown.height() : cell.bottom;
        EXPECT_EQ(shown.top(), inner->mapToGlobal(QPoint(0, top)).y());
        EXPECT_EQ(shown.left(), inner->mapToGlobal(QPoint(cell.left - 1, 0)).x());
    }
}

TEST_F(InspectorBoxWidget, AListThatCannotBeMadeSaysLowMemory) {
    // The icons are drawn while the list is made: memory runs out on the way.
    SetPopupIconSource([](int) -> QIcon { throw std::bad_alloc(); });
    // An icon has to be asked for, since the source that throws is called only when icons are
    // drawn.
    const std::vector<std::uint16_t> icons = {2};
    // A bad_alloc is not a runtime_error, so the handler below is reached only if the failure has
    // been turned into the error with the message.
    try {
        (void)RunValuePopup(QRect(0, 0, 50, 50), {"x"}, nullptr, &icons, 0);
        ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Low memory");
    }
    SetPopupIconSource({});
    // The failed attempt must not leave a list registered as open, because a later one would then
    // be refused.
    EXPECT_EQ(OpenValuePopup(), nullptr);
}

} // namespace
} // namespace ds
