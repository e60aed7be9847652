/*
 * Checks CMySearchTerms, which splits a search text into lower-cased terms and checks a row's name
 * and description against them. Passes builds the terms and checks one row. Terms lists the terms
 * back from their offsets into GetText, with a "-" in front of a negated one.
 */
#include "CMySearchTerms.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Passes(const char *inSearch, const char *inName, const char *inDesc)
{
	CMySearchTerms t;
	t.Set(inSearch, (u32)std::strlen(inSearch));
	return t.Passes((const u8 *)inName, (u32)std::strlen(inName), (const u8 *)inDesc, (u32)std::strlen(inDesc));
}

std::vector<std::string> Terms(const std::string &inSearch)
{
	CMySearchTerms t;
	t.Set(inSearch.data(), (u32)inSearch.size());
	std::vector<std::string> out;
	for (u32 i = 0; i < t.GetCount(); i++) {
		const SMySearchTerm &term = t.GetTerm(i);
		out.push_back((term.negated ? "-" : "") + std::string((const char *)t.GetText() + term.offset, term.size));
	}
	return out;
}

}

// Rows' search copies are lower-cased already; the search text is lower-cased here.
TEST(CMySearchTerms, FiltersRowsByNameAndDescription)
{
	struct {
		const char *search, *name, *desc;
		bool passes;
	} cases[] = {
		{"ab -cd", "xaby", "room", true},
		{"ab -cd", "room", "the ab place", true},
		{"ab -cd", "abcd", "room", false},
		{"ab -cd", "ab", "cd", false},
		{"ab -cd", "a b", "c d", false},
		{"AB", "xaby", "", true},
		{"Q", "quiet", "", true},
		{"Q", "room", "square", true},
		{"Q", "room", "", false},
		{"", "anything", "", true},
		{"-", "anything", "", true},
		{"-  ", "anything", "", true},
		{"- ab", "xyz", "", false},
		{" ", "anything", "", false},
		{"   ", "anything", "", false},
		{" ab", "ab", "", false},
		{"ab  cd", "cd ab", "", true},
		{"ab  ", "ab", "", true},
		{"-ab", "xyz", "", true},
		{"-ab", "", "", true},
		{"\xD2x", "\xD2x", "", true},	// bytes past ASCII compare as they are
		{"\xD2x", "\xD3x", "", false},
	};
	// As the cases show, every plain term must occur in the name or the description, and no
	// negated term may occur in either. A lone "-" is a negated empty term and hides nothing. A
	// leading space makes an empty plain term, which hides every row.
	for (const auto &c : cases)
		EXPECT_EQ(c.passes, Passes(c.search, c.name, c.desc)) << '"' << c.search << "\" " << c.name << "/" << c.desc;
}

TEST(CMySearchTerms, SplitsAtMostTwentyFiveTerms)
{
	EXPECT_EQ((std::vector<std::string>{"ab", "-cd"}), Terms("Ab  -CD "));
	// Runs of spaces between terms collapse, but spaces at the start give one empty term.
	EXPECT_EQ((std::vector<std::string>{"", "ab"}), Terms("  ab"));
	EXPECT_EQ((std::vector<std::string>{"-"}), Terms("- "));
	std::string many;
	for (int i = 1; i <= 26; i++) many += "t" + std::to_string(i) + " ";
	std::vector<std::string> terms = Terms(many);
	ASSERT_EQ(25u, terms.size());
	EXPECT_EQ("t25", terms.back());
	// The 26th term would hide everything; it is ignored.
	std::string all;
	for (int i = 1; i <= 25; i++) all += "t" + std::to_string(i) + " ";
	// With 25 terms already, "nowhere" is a 26th and is dropped, so the row passes.
	EXPECT_TRUE(Passes((all + "nowhere").c_str(), all.c_str(), ""));
	// Taking off "t25 " (4 bytes) makes "nowhere" the 25th term; it is kept, and nothing in the
	// row matches it.
	EXPECT_FALSE(Passes((all.substr(0, all.size() - 4) + "nowhere").c_str(), all.c_str(), ""));
}

TEST(CMySearchTerms, LongTextsAreCutAndNullRowsPass)
{
	std::string text(400, 'a');
	CMySearchTerms t;
	t.Set(text.data(), (u32)text.size());
	ASSERT_EQ(1u, t.GetCount());
	// A 400-byte search is a single term cut to 255 bytes.
	EXPECT_EQ(255u, t.GetTerm(0).size);
	t.Set("x", 1);
	// A null row fails a term, but it passes when there are no terms, which is what a null search
	// text gives even with a nonzero size.
	EXPECT_FALSE(t.Passes(nullptr, nullptr));
	t.Set(nullptr, 5);
	EXPECT_TRUE(t.PassesAll());
	EXPECT_TRUE(t.Passes(nullptr, nullptr));
}
