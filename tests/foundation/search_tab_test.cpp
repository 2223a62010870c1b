/*
 * Checks two small text helpers: a table that finds objects by name in any letter case, and a
 * tokenizer that walks through a text delimiter by delimiter.
 */
#include "foundation/search_tab.h"
#include "foundation/string_tokenizer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TEST(SearchTab, HashesIgnoringCase) {
    EXPECT_EQ(SearchTabHash(""), 0);
    // Letters are hashed in upper case: "A" is 65, and 65 % 32 is 1. Two letters are combined by
    // XOR, so "ab" gives 65 ^ 66 = 3.
    EXPECT_EQ(SearchTabHash("A"), 'A' % 32);
    EXPECT_EQ(SearchTabHash("Port"), SearchTabHash("PORT"));
    EXPECT_EQ(SearchTabHash("ab"), ('A' ^ 'B') % 32);
}

TEST(SearchTab, FindsNamesInAnyCaseAndRefusesDuplicates) {
    int port = 1;
    int pin = 2;
    TSearchTab tab;
    tab.Add("Port", &port);
    tab.Add("Pin", &pin);
    EXPECT_THROW(tab.Add("PORT", &pin), std::runtime_error);
    EXPECT_EQ(tab.FindAs<int>("port"), &port);
    EXPECT_EQ(tab.FindAs<int>("PIN"), &pin);
    // The pointer starts out non-null so that the check below proves a failed Find clears it.
    void* object = &port;
    EXPECT_FALSE(tab.Find("Pins", object));
    EXPECT_EQ(object, nullptr);
}

TEST(StringTokenizer, SplitsAtEveryDelimiter) {
    TStringTokenizer tok("a,,b", ",");
    EXPECT_EQ(tok.CountTokens(), 3);
    EXPECT_EQ(tok.NextToken(), "a");
    EXPECT_EQ(tok.NextToken(), "");
    EXPECT_TRUE(tok.HasMoreTokens());
    EXPECT_EQ(tok.NextToken(), "b");
    EXPECT_FALSE(tok.HasMoreTokens());
    // CountTokens counts the tokens still ahead, not those of the whole text, so it falls to 0 at
    // the end.
    EXPECT_EQ(tok.CountTokens(), 0);
    EXPECT_TRUE(tok.Rewind());
    EXPECT_EQ(tok.Position(), 0);
    EXPECT_FALSE(tok.Reset(" x ; y "));
    // Trimming takes the blanks off " x " and " y ", which are the parts on either side of the
    // ";".
    tok.SetTrimTokens(true);
    EXPECT_EQ(tok.NextTokenWith(";"), "x");
    EXPECT_EQ(tok.NextToken(), "y");
    EXPECT_TRUE(tok.ResetWith("p q", " "));
    EXPECT_EQ(tok.NextToken(), "p");
}

} // namespace
} // namespace ds
