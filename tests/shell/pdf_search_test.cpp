/*
 * Checks page splitting, the cached conversion of a PDF to text and the chapter search, with no
 * real converter at work. The fixture swaps the converter for a lambda that notes its arguments
 * and writes pagesText to the output path. A test therefore sets pagesText before its first
 * conversion, then looks at the noted arguments, the list file or the search results. The
 * environment is global state and is reset around each test.
 */
#include "shell/pdf_search.h"

#include "support/test_folder.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <string>
#include <vector>

namespace ds {
namespace {

// A form feed ends a page and does not merely separate two: "A\fB\fC\f" gives three pages and no
// empty fourth, while text behind the last form feed is a page too.
TEST(SplitPages, FormFeedsCutPages) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> pages;
    };
    const std::vector<Row> rows = {
        {"trailing_form_feed", "A\fB\fC\f", {"A", "B", "C"}},
        {"rest_is_last_page", "A\fB", {"A", "B"}},
        {"no_form_feed", "only", {"only"}},
        {"empty_pages_kept", "\f\fx", {"", "", "x"}},
        {"empty_text", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SplitPages(row.text), row.pages);
    }
}

class PdfSearchTest : public ::testing::Test {
protected:
    // folder has to be declared before access, since these constructor arguments are built from
    // it.
    PdfSearchTest() : access(folder.File("Root") + "/", folder.File("Cache") + "/", "pdftotext") {
        ResetEnvironment();
        // The text is 16 bytes long, the number expected behind the name in pdflist.cfg.
        folder.Write("Root/Manuals/MCU.pdf", "%PDF-1.4 pretend");
        access.runConverter = [this](const std::vector<std::string>& arguments) {
            converted.push_back(arguments);
            WriteFileAtomic(arguments[2], pagesText);
            return true;
        };
    }
    ~PdfSearchTest() override { ResetEnvironment(); }

    test::TTestFolder folder;
    TPDFAccess access;
    std::vector<std::vector<std::string>> converted;
    std::string pagesText = "Contents Timer\fTimer module\fnothing\f";
};

TEST_F(PdfSearchTest, ConvertsOnceAndAgainAfterATouch) {
    const std::string pdf = folder.File("Root/Manuals/MCU.pdf");
    const std::string text = access.GetTextFileName(pdf);
    EXPECT_EQ(text, folder.File("Cache/Manuals/MCU.txt"));
    (void)access.GetTextFileName(pdf);
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0], (std::vector<std::string>{"pdftotext", pdf, text}));
    const std::string list = folder.Read("Cache/pdflist.cfg");
    EXPECT_TRUE(list.starts_with("Manuals/MCU.pdf;16;")) << list;
    // Ten seconds in nanoseconds: the time moves while the size stays 16, so the time alone must
    // cause the new conversion.
    SetFileModTimeNs(pdf, *FileModTimeNs(pdf) + 10'000'000'000);
    (void)access.GetTextFileName(pdf);
    EXPECT_EQ(converted.size(), 2u);
    const std::string again = folder.Read("Cache/pdflist.cfg");
    // One newline means the entry was replaced, not added a second time.
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 1) << again;
    EXPECT_NE(again, list);
}

TEST_F(PdfSearchTest, MissingRefusedOrFailingConversions) {
    EXPECT_THROW((void)access.GetTextFileName(folder.File("Root/none.pdf")), std::runtime_error);
    // With gcc as the one enabled tool, pdftotext is refused before runConverter is reached, so
    // converted stays empty.
    Environment().EnabledTools = std::vector<std::string>{"\"gcc\" #S#"};
    std::vector<std::string> refused;
    access.reportRefused = [&](const std::string& text) { refused.push_back(text); };
    try {
        (void)access.GetTextFileName(folder.File("Root/Manuals/MCU.pdf"));
        FAIL() << "converted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot convert file");
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].starts_with(
        "Cannot process command because of the security restrictions! >\"pdftotext\"  \""));
    EXPECT_TRUE(converted.empty());
}

// A stand-in for the regular expressions: the pattern as text, case ignored.
bool ContainsText(std::string_view text, std::string_view pattern, bool) {
    return FindText(text, pattern) != std::string_view::npos;
}

TEST_F(PdfSearchTest, ChapterFallbacksAndContentsSwap) {
    TPdfSearch search(access, ContainsText);
    std::string text;
    for (int page = 1; page <= 121; ++page) {
        std::string content = "page";
        if (page == 3 || page == 120 || page == 121) {
            content += " chapter Timer";
        }
        if (page == 7) {
            content += " chapter Clock";
        }
        text += content + "\f";
    }
    pagesText = text;
    ASSERT_TRUE(search.LoadPdf(folder.File("Root/Manuals/MCU.pdf")));
    ASSERT_EQ(search.Pages().size(), 121u);
    std::vector<std::tuple<std::uint32_t, std::string, std::string>> entries;
    search.addEntry = [&](std::uint32_t flags, const std::string& group, const std::string& t) {
        entries.emplace_back(flags, group, t);
    };
    search.SetChapterPattern("chapter (?###)\rsection (?###)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<0>(entries[0]), 0x408u);
    EXPECT_EQ(std::get<1>(entries[0]), "REGULAR EXPRESSION");

    search.SearchChapter("IntTimer");
    // No page holds "chapter IntTimer", so the hits come from the shorter "Timer". In page order
    // they would be 3, 120, 121; the first two change places, which puts an early contents page
    // behind the chapter.
    EXPECT_EQ(search.Results(), (std::vector<int>{120, 3, 121}));
    search.ClearResults();
    search.SearchChapter("ClockFree");
    // Here the tail is dropped instead: no page holds "ClockFree", but "Clock" is on page 7.
    EXPECT_EQ(search.Results(), (std::vector<int>{7}));
}

} // namespace
} // namespace ds
