// Bundle listings (370) read into items in both formats, from fields written by the peer's own code from the
// tables; the unread marks and the name order.
#include "SNewsCatItm.h"
#include "CMyNewsReadHistory.h"
#include "PeerNews.h"
#include "../../foundation/TestFolder.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Turns the built fields into wire bytes and wraps them in a new handle as a field list; Read
// disposes of the list once the items are added.
TFieldData ListOf(const CPeerFields &inFields)
{
	TBytes wire = inFields.Bytes();
	return UFieldData::New(UMemory::NewHandle(wire.data(), (u32)wire.size()), 0);
}

// Holds the items the callback hands over and frees them with FreeNewsCatItem when it goes, so
// each item given to a test is owned by the test. cut and added keep what
// AddNewsCatItemsFromFields reported.
struct SRead {
	std::vector<SNewsCatItm *> items;
	bool cut = false;
	u32 added = 0;
	~SRead()
	{
		for (SNewsCatItm *item : items) FreeNewsCatItem(item);
	}
	std::string Name(size_t inIndex) const
	{
		// Item names are length-prefixed: the first byte is the count.
		return std::string((const char *)items.at(inIndex)->name + 1, items.at(inIndex)->name[0]);
	}
};

// The callback given to AddNewsCatItemsFromFields; its context is the SRead being filled.
void Collect(SNewsCatItm *inItem, void *inContext) { static_cast<SRead *>(inContext)->items.push_back(inItem); }

void Read(const CPeerFields &inFields, SRead &outRead, CMyNewsReadHistory *inHistory = nullptr)
{
	TFieldData list = ListOf(inFields);
	// The return value is kept as added, and the cut flag is written through the last pointer. The
	// history defaults to null, which leaves the unread marks unset.
	outRead.added = AddNewsCatItemsFromFields(list, inHistory, Collect, &outRead, &outRead.cut);
	UFieldData::Dispose(list);
}

}	// namespace

TEST(NewsCatListing, NewerEntriesAreReadBySizeAndType)
{
	// Names of 255 bytes, with the field size raised to 300, try the largest field that is
	// accepted.
	SPeerNewsItem bundle255 = PeerNewsBundle(std::string(255, 'b'), 7), cat255 = PeerNewsCategory(std::string(255, 'c'), 3, 1, 9);
	bundle255.fieldSize = 300;
	cat255.fieldSize = 300;
	SPeerNewsItem longName = PeerNewsBundle("abcdef", 1);
	longName.nameSize = 200;	// runs past its 11-byte field: cut there
	struct {
		const char *what;
		SPeerNewsItem item;
		s32 fieldSize;
		bool read;
		u8 type;
		std::string name;
	} kCases[] = {
		{"4 bytes", PeerNewsBundle("", 0), 4, false, 0, ""},
		{"a bundle of 5 bytes", PeerNewsBundle("", 2), -1, true, kNewsType_Bundle, ""},
		{"a category of 28 bytes", PeerNewsCategory("", 1, 1, 1), 28, false, 0, ""},
		{"a category of 29 bytes", PeerNewsCategory("", 1, 1, 1), -1, true, kNewsType_Category, ""},
		{"a bundle's 5 bytes claiming a name", PeerNewsBundle("x", 0), 5, true, kNewsType_Bundle, ""},
		{"300 bytes, bundle", bundle255, -1, true, kNewsType_Bundle, std::string(255, 'b')},
		{"300 bytes, category", cat255, -1, true, kNewsType_Category, std::string(255, 'c')},
		{"301 bytes", PeerNewsBundle("x", 0), 301, false, 0, ""},
		{"a name past its field", longName, -1, true, kNewsType_Bundle, "abcdef"},
	};
	for (auto &c : kCases) {
		SCOPED_TRACE(c.what);
		// -1 keeps the field size the builder worked out; any other value sets the entry's field
		// to that size, as in the 4, 28, 5 and 301 byte cases.
		if (c.fieldSize >= 0) c.item.fieldSize = c.fieldSize;
		SRead r;
		// Field 323 carries one newer entry per item.
		Read(CPeerFields().Add(323, PeerNewsItemField(c.item)), r);
		// The cases set the bounds: a bundle needs 5 bytes and a category 29, and a field above
		// 300 bytes is not read. A field outside these bounds is skipped, not cut.
		ASSERT_EQ(c.read ? 1u : 0u, r.items.size());
		if (!c.read) continue;
		EXPECT_EQ(c.type, r.items[0]->type);
		// A name whose stated size passes the field's end stops at the field, so a size of 200
		// still gives "abcdef". A 5-byte bundle has no room for a name, so its name is empty.
		EXPECT_EQ(c.name, r.Name(0));
	}
}

TEST(NewsCatListing, ACategoryCarriesItsGuidSerialsAndCountAndUnknownTypesAreSkipped)
{
	SPeerNewsItem cat = PeerNewsCategory("Talk", 12, 0x42, 0x01020304);
	cat.delSN = 0xA0B0C0D0;
	SPeerNewsItem odd = PeerNewsBundle("odd", 1);
	odd.type = 7;
	SRead r;
	Read(CPeerFields().Add(323, PeerNewsItemField(cat)).Add(323, PeerNewsItemField(odd)).Add(323,
		PeerNewsItemField(PeerNewsBundle("Inner", 4))), r);
	// The entry of type 7 is skipped without ending the reading, so the bundle after it still
	// comes through as the second item.
	ASSERT_EQ(2u, r.items.size());
	EXPECT_EQ(kNewsType_Category, r.items[0]->type);
	EXPECT_EQ(kIcon_NewsCategory, NewsCatIconOf(r.items[0]->type));
	EXPECT_EQ(12, r.items[0]->count);
	EXPECT_EQ(0x01020304u, r.items[0]->addSN);
	EXPECT_EQ(0xA0B0C0D0u, r.items[0]->delSN);
	u8 flat[16];
	// The GUID is flattened to 16 bytes to check its ends; its last byte is the 0x42 handed to the
	// builder.
	UGUID::Flatten(r.items[0]->guid, flat);
	EXPECT_EQ(0xC0, flat[0]);
	EXPECT_EQ(0x42, flat[15]);
	EXPECT_EQ("Inner", r.Name(1));
	EXPECT_EQ(kNewsType_Bundle, r.items[1]->type);
	EXPECT_EQ(4, r.items[1]->count);
	EXPECT_EQ(kIcon_NewsBundle, NewsCatIconOf(r.items[1]->type));
}

TEST(NewsCatListing, OlderEntriesTakeTheirTypeByteAndAtMost255NameBytes)
{
	struct {
		u8 type;
		std::string name;
		s32 fieldSize;
		std::string expected;
		s32 icon;
	} kCases[] = {
		{kNewsType_OldBundle, "B", -1, "B", kIcon_NewsBundle},	// 2 bytes
		{kNewsType_OldCategory, std::string(255, 'n'), -1, std::string(255, 'n'), kIcon_NewsCategory},	// 256
		{kNewsType_Other, std::string(299, 'm'), -1, std::string(255, 'm'), kIcon_NewsOther},	// 300, cut to 256
		{77, "unknown", -1, "unknown", kIcon_NewsOther},
		{kNewsType_Category, "three", -1, "three", kIcon_NewsCategory},	// an older entry keeps its type byte
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.expected.size());
		SRead r;
		// Field 320 carries an older entry: a type byte followed by the name.
		Read(CPeerFields().Add(320, PeerOldNewsItemField(c.type, c.name, c.fieldSize)), r);
		ASSERT_EQ(1u, r.items.size());
		// The older form keeps whatever type byte it is given, including 77 and the newer
		// category's value; only the icon falls back to Other for 77.
		EXPECT_EQ(c.type, r.items[0]->type);
		// A 299-byte name is cut to 255, and the cut flag stays false.
		EXPECT_EQ(c.expected, r.Name(0));
		EXPECT_EQ(c.icon, NewsCatIconOf(r.items[0]->type));
		EXPECT_FALSE(r.cut);
	}
}

TEST(NewsCatListing, AOneByteOlderEntryEndsTheReadingAndSaysSo)
{
	SRead r;
	Read(CPeerFields()
			 .Add(320, PeerOldNewsItemField(1, "first"))
			 .Add(320, PeerOldNewsItemField(10, "second"))
			 .Add(320, PeerOldNewsItemField(1, ""))
			 .Add(320, PeerOldNewsItemField(1, "never")),
		r);
	// The third entry holds only its type byte. That ends the reading and sets cut, so "never"
	// after it is not read, and added counts the 2 items before it.
	EXPECT_TRUE(r.cut);
	EXPECT_EQ(2u, r.added);
	ASSERT_EQ(2u, r.items.size());
	EXPECT_EQ("second", r.Name(1));
	SRead empty;
	// An empty older field ends the reading the same way, with nothing added.
	Read(CPeerFields().Add(320, TBytes()), empty);
	EXPECT_TRUE(empty.cut);
	EXPECT_EQ(0u, empty.items.size());
}

TEST(NewsCatListing, TheFirstFieldChoosesTheFormat)
{
	TBytes newer = PeerNewsItemField(PeerNewsBundle("newer", 0)), older = PeerOldNewsItemField(1, "older");
	SRead first323, first320, firstOther, none;
	// The first field's id picks the format for the whole list, and fields of the other id are
	// skipped. Each of these reads gets the two fields that match its first.
	Read(CPeerFields().Add(323, newer).Add(320, older).Add(323, newer), first323);
	Read(CPeerFields().Add(320, older).Add(323, newer).Add(320, older), first320);
	// When the first field is of neither id, the 323 field is skipped and the 320 field is read,
	// so the older format is taken.
	Read(CPeerFields().Add(100, TBytes{'x'}).Add(323, newer).Add(320, older), firstOther);
	Read(CPeerFields(), none);
	EXPECT_EQ(2u, first323.items.size());
	EXPECT_EQ("newer", first323.Name(1));
	EXPECT_EQ(2u, first320.items.size());
	EXPECT_EQ("older", first320.Name(1));
	ASSERT_EQ(1u, firstOther.items.size());
	EXPECT_EQ("older", firstOther.Name(0));
	EXPECT_EQ(0u, none.items.size());
}

TEST(NewsCatListing, NamesSortCaseBlindByByteThenShorterFirst)
{
	// Builds a bundle item named by the string alone, only for comparing.
	auto item = [](const std::string &inName) { return NewNewsCatItem(kNewsType_Bundle, (const u8 *)inName.data(), (u32)inName.size()); };
	struct {
		std::string a, b;
		int sign;
	} kCases[] = {
		{"abc", "ABCD", -1}, {"a", "B", -1}, {"B", "a", 1}, {"Same", "sAME", 0}, {"", "a", -1},
		{"z", "\x80", -1},	// unsigned bytes
		{"[", "a", -1},	// '[' (0x5B) is below 'a' once letters are folded, though above 'A'
	};
	for (const auto &c : kCases) {
		SNewsCatItm *a = item(c.a), *b = item(c.b);
		// CompareNewsNames folds letters and compares unsigned bytes. When one name is a prefix of
		// the other, the shorter sorts first, so "abc" comes before "ABCD" and "" before "a".
		s32 r = CompareNewsNames(a, b);
		// Only the sign of the result is checked.
		EXPECT_EQ(c.sign, r > 0 ? 1 : r < 0 ? -1 : 0) << c.a << " / " << c.b;
		FreeNewsCatItem(a);
		FreeNewsCatItem(b);
	}
	SNewsCatItm *one = item("x");
	EXPECT_EQ(0, CompareNewsNames(nullptr, one));	// the tree's compare treats a missing item as equal
	FreeNewsCatItem(one);
}

class NewsCatUnread : public CTestFolderTest {
protected:
	// Each test gets a fresh folder, in which the read history's file is made.
	void SetUp() override { MakeTestFolder("corvane-newscat-"); }
};

TEST_F(NewsCatUnread, ACategoryIsUnreadWhenItHoldsArticlesAndTheHistoryMayNotHaveThemAll)
{
	CMyNewsReadHistory history(UFileSys::New(mRef, nullptr, SPStr("News History"), 0, nullptr));
	SPeerNewsItem zeroGuid = PeerNewsCategory("zero", 5, 0, 1);
	zeroGuid.guid = TBytes(16, 0);
	SRead r;
	Read(CPeerFields()
			 .Add(323, PeerNewsItemField(PeerNewsCategory("never seen", 3, 1, 1)))
			 .Add(323, PeerNewsItemField(PeerNewsCategory("empty", 0, 2, 1)))
			 .Add(323, PeerNewsItemField(zeroGuid))
			 .Add(323, PeerNewsItemField(PeerNewsBundle("bundle", 9))),
		r, &history);
	ASSERT_EQ(4u, r.items.size());
	// A category that holds articles and has no read list in the history is unread.
	EXPECT_TRUE(r.items[0]->unread);
	EXPECT_FALSE(r.items[1]->unread);	// a count of 0 is never unread
	EXPECT_FALSE(r.items[2]->unread);	// nor is the all-zero GUID
	// The bundle is not marked unread, although its count is 9.
	EXPECT_FALSE(r.items[3]->unread);
	// Read in full: the loaded list holds as many ids as the listing had articles.
	CNZReadList *list = history.GetReadList(r.items[0]->guid);
	ASSERT_TRUE(list);
	// Marking ids 1 to 3 read and setting the total count to 3 makes the list cover every article
	// of a category whose count is 3, so the same category read again is not unread.
	for (u32 id : {1u, 2u, 3u}) list->SetRead(id, true);
	list->mTotalCount = 3;
	SRead again;
	Read(CPeerFields().Add(323, PeerNewsItemField(PeerNewsCategory("never seen", 3, 1, 1))), again, &history);
	ASSERT_EQ(1u, again.items.size());
	EXPECT_FALSE(again.items[0]->unread);
	// Without a history nothing is marked.
	SRead alone;
	Read(CPeerFields().Add(323, PeerNewsItemField(PeerNewsCategory("x", 1, 9, 1))), alone);
	// With no history, a category holding one article stays unmarked.
	EXPECT_FALSE(alone.items[0]->unread);
}
