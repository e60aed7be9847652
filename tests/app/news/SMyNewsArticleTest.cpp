// Article listings (field 321) read into articles and threads, from data written by the peer's own code from
// the table.
#include "SMyNewsArticle.h"
#include "PeerNews.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a listing record with only the id, parent and title set; every other field keeps
// SPeerArticle's defaults unless a test assigns it.
SPeerArticle Art(u32 inID, u32 inParent, const std::string &inTitle = "t")
{
	SPeerArticle a;
	a.id = inID;
	a.parent = inParent;
	a.title = inTitle;
	return a;
}

// Reads a length-prefixed text: the first byte is the count and the bytes after it are the text.
std::string Text(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// Collects the ids of the read articles in listing order, so a test can see which records survived
// a cut.
std::vector<u32> IDs(const SMyArticleListing &inListing)
{
	std::vector<u32> ids;
	for (const SMyNewsArticle *a : inListing.articles) ids.push_back(a->id);
	return ids;
}

}	// namespace

TEST(ArticleListing, RecordsAreReadFieldByField)
{
	SPeerArticle a = Art(0x01020304, 7, std::string(40, 'T'));
	a.poster = std::string(40, 'P');
	a.year = 2023, a.msecs = 999, a.seconds = 0x00ABCDEF, a.flags = 0xF00DF00D;
	a.flavors = {{"text/plain", 1024}, {"image/gif", 1}};
	SPeerArticle b = Art(9, 0, "second");
	b.flavors = {{"image/jpeg", 10}, {"Text/Plain", 5}, {"application/x", 2}};
	SPeerArticle c = Art(10, 0, "none");
	c.flavors = {};
	TBytes data = PeerArticleListData({a, b, c}, -1, "Category", "A description");
	SMyArticleListing l;
	ASSERT_TRUE(ReadArticleListing(data.data(), (u32)data.size(), l));
	ASSERT_EQ(3u, l.articles.size());
	EXPECT_FALSE(l.cut);
	const SMyNewsArticle *r = l.articles[0];
	EXPECT_EQ(0x01020304u, r->id);
	EXPECT_EQ(7u, l.parentIDs[0]);
	EXPECT_EQ(2023, r->dts.year);
	EXPECT_EQ(999, r->dts.msecs);
	EXPECT_EQ(0x00ABCDEFu, r->dts.seconds);
	EXPECT_EQ(0xF00DF00Du, r->flags);
	EXPECT_EQ(std::string(31, 'T'), Text(r->title));	// 40 bytes kept as 31, the record read past all 40
	EXPECT_EQ(std::string(31, 'P'), Text(r->poster));
	EXPECT_EQ(2, r->flavCount);
	EXPECT_EQ(kFlavor_Text | kFlavor_Gif, r->flavors);	// 11
	// The size is the sum of the flavour sizes: 1024 + 1 = 1025.
	EXPECT_EQ(1025u, r->size);
	EXPECT_EQ("second", Text(l.articles[1]->title));
	EXPECT_EQ(kFlavor_Jpeg, l.articles[1]->flavors);	// the match is exact and case-sensitive
	// 17 is 10 + 5 + 2: every flavour's size counts toward the article's size, even for a type
	// that sets no flavour bit.
	EXPECT_EQ(17u, l.articles[1]->size);
	// An article with no flavours has a flavour count and a size of 0.
	EXPECT_EQ(0, l.articles[2]->flavCount);
	EXPECT_EQ(0u, l.articles[2]->size);
}

TEST(ArticleListing, TheCountDecidesHowManyAreReadUpTo10000)
{
	std::vector<SPeerArticle> many;
	// 10001 records, so that in the 20,000 case the data holds more records than the 10000 cap and
	// the cap is what stops the reading.
	for (u32 i = 1; i <= 10001; i++) many.push_back(Art(i, 0));
	struct {
		const char *what;
		std::vector<SPeerArticle> articles;
		s64 count;
		size_t read;
	} kCases[] = {
		{"count 0", {Art(1, 0)}, 0, 0},
		{"3 records, count 2", {Art(1, 0), Art(2, 0), Art(3, 0)}, 2, 2},
		{"count 20,000", many, 20000, 10000},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.what);
		// The count given to the builder limits the reading. With count 0 and one record, nothing
		// is read; with count 2 and three records, two are read.
		TBytes data = PeerArticleListData(c.articles, c.count);
		SMyArticleListing l;
		ASSERT_TRUE(ReadArticleListing(data.data(), (u32)data.size(), l));
		EXPECT_EQ(c.read, l.articles.size());
		// The stored count is clamped the same way: 20,000 is kept as 10000, while 0 and 2 stay as
		// given.
		EXPECT_EQ(std::min<s64>(c.count, 10000), (s64)l.count);
		EXPECT_FALSE(l.cut);
	}
}

TEST(ArticleListing, DataTooShortForItsHeaderReadsNothingAndACutRecordKeepsTheOnesBefore)
{
	TBytes whole = PeerArticleListData({Art(1, 0, "one"), Art(2, 0, "two")}, -1, "Name", "Desc");
	for (size_t size : {0, 7, 8, 9, 12, 14}) {	// the header, then inside the name and the description
		SMyArticleListing l;
		// Each of these sizes ends before the header is whole, so the read fails and leaves no
		// article behind.
		EXPECT_FALSE(ReadArticleListing(whole.data(), (u32)size, l)) << size;
		EXPECT_TRUE(l.articles.empty());
	}
	SPeerArticle flavored = Art(2, 0, "two");
	flavored.flavors = {{"text/plain", 5}, {"image/gif", 9}};
	TBytes data = PeerArticleListData({Art(1, 0, "one"), flavored}, -1, "Name", "Desc");
	for (size_t back : {1, 2, 3, 5, 12}) {	// in the last flavour's size, its type, the first flavour
		SCOPED_TRACE(back);
		SMyArticleListing l;
		// Cutting from the end lands inside the second record's flavours. The read still succeeds,
		// marks the listing cut and keeps only the first record.
		ASSERT_TRUE(ReadArticleListing(data.data(), (u32)(data.size() - back), l));
		EXPECT_TRUE(l.cut);
		EXPECT_EQ(std::vector<u32>{1}, IDs(l));
	}
	// A record whose head is cut.
	TBytes head = PeerArticleListData({Art(1, 0), Art(2, 0)}, -1, "", "", (s64)PeerArticleListData({Art(1, 0)}).size() + 10);
	// The builder's last argument is a one-article listing's size plus 10 bytes, so the data ends
	// 10 bytes into the second record. That cut is reported the same way, and the first article is
	// kept.
	SMyArticleListing l;
	ASSERT_TRUE(ReadArticleListing(head.data(), (u32)head.size(), l));
	EXPECT_TRUE(l.cut);
	EXPECT_EQ(1u, l.articles.size());
}

TEST(ArticleListing, RepliesHangBelowTheFirstEarlierArticleOfTheirParentID)
{
	struct {
		const char *what;
		std::vector<SPeerArticle> articles;
		std::vector<s32> parent;	// index, -1 for a thread root
		std::vector<u32> order;	// the pre-order the tree is built in, by index
	} kCases[] = {
		{"a chain", {Art(1, 0), Art(2, 1), Art(3, 2)}, {-1, 0, 1}, {0, 1, 2}},
		{"a parent listed after its reply", {Art(2, 1), Art(1, 0)}, {-1, -1}, {0, 1}},
		{"a missing parent", {Art(5, 99), Art(6, 5)}, {-1, 0}, {0, 1}},
		{"replies in listed order under their parents", {Art(1, 0), Art(2, 0), Art(3, 1), Art(4, 2), Art(5, 1)},
			{-1, -1, 0, 1, 0}, {0, 2, 4, 1, 3}},
		{"a repeated id: the first one", {Art(1, 0), Art(1, 0), Art(2, 1)}, {-1, -1, 0}, {0, 2, 1}},
		{"a repeated id: the first in the tree, not the first listed",
			{Art(1, 0), Art(2, 0), Art(9, 0), Art(9, 1), Art(10, 9)}, {-1, -1, -1, 0, 3}, {0, 3, 4, 1, 2}},
		{"a repeated id deep in an earlier thread", {Art(1, 0), Art(2, 1), Art(3, 0), Art(4, 3), Art(5, 4),
			Art(6, 2), Art(5, 6), Art(7, 5)}, {-1, 0, -1, 2, 3, 1, 5, 6}, {0, 1, 5, 6, 7, 2, 3, 4}},
		{"a repeated id in a later thread stays second", {Art(1, 0), Art(5, 1), Art(2, 0), Art(5, 2), Art(8, 5)},
			{-1, 0, -1, 2, 1}, {0, 1, 4, 2, 3}},
		{"its own parent", {Art(3, 3)}, {-1}, {0}},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.what);
		TBytes data = PeerArticleListData(c.articles);
		SMyArticleListing l;
		ASSERT_TRUE(ReadArticleListing(data.data(), (u32)data.size(), l));
		std::vector<s32> parent;
		std::vector<u32> order;
		// ThreadArticles fills parent with each article's parent index (-1 for a root) and order
		// with the pre-order walk. In "replies in listed order", ids 1 and 2 are roots, 3 and 5
		// hang below 1, and 4 below 2. The walk visits index 0, then its replies 2 and 4 in listed
		// order, then 1 and its reply 3, giving {0, 2, 4, 1, 3}.
		ThreadArticles(l, parent, order);
		// In "the first in the tree, not the first listed", index 4's parent id 9 matches both
		// index 2 and index 3. Index 3 sits under index 0, so it comes first in the pre-order and
		// is chosen, although index 2 was listed earlier.
		EXPECT_EQ(c.parent, parent);
		EXPECT_EQ(c.order, order);
	}
}
