/*
 * Tests for the file list, tree and explorer windows, plus the information and viewer windows. The
 * checks cover layout, sorting, status text, row drawing, privilege-driven buttons, typed search,
 * the folder cache, drag entry, closing and lookup by path. The helpers encode each listing reply
 * the way the client receives it, as one field 200 per file record. Show pushes that reply through
 * SetContent, so every test drives a window the same way a server reply does. The fixture asserts
 * that program resources are in use, and it closes any file windows left open before the base
 * teardown runs.
 */
#include "../AppTest.h"
#include "../AppInput.h"
#include "GraphicsTest.h"
#include "CBoxView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyFileExplWin.h"
#include "CMyFileInfoWin.h"
#include "CMyFileListWin.h"
#include "CMyFileTreeWin.h"
#include "CMyViewTextImageWin.h"
#include "CWindowList.h"
#include "CScrollerView.h"
#include "CSessionPeer.h"
#include "UDateTime.h"
#include "SMyItemDrop.h"
#include "UDragAndDrop_W.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include "UWindow.h"
#include <string>
#include <vector>

namespace {

// An empty level list maps to empty bytes, which is the root path, instead of whatever
// PeerPathData builds from no levels.
TBytes Path(const std::vector<std::string> &inLevels) { return inLevels.empty() ? TBytes() : PeerPathData(inLevels); }
// The root is passed as a null pointer with size 0, the same form the constructors receive for the
// root window.
const u8 *Data(const TBytes &inPath) { return inPath.empty() ? nullptr : inPath.data(); }
// Allocates a new block holding a copy of the path bytes for a window constructor; the root gives
// nullptr.
TPtr Block(const TBytes &inPath) { return inPath.empty() ? nullptr : UMemory::New(inPath.data(), (u32)inPath.size()); }

// A listing reply as the client receives it.
void Listing(TFieldData outFields, const std::vector<SPeerFileRecord> &inRecords)
{
	// Records are added in the given order. An empty vector adds no field 200, which the window
	// treats as an empty folder.
	for (const SPeerFileRecord &r : inRecords) {
		TBytes b = PeerFileRecord(r);
		UFieldData::AddField(outFields, 200, b.data(), (u32)b.size());
	}
}

// The defaults give a 100-byte TEXT file, so a test names only what it checks.
SPeerFileRecord File(const std::string &inName, u32 inSize = 100, const char *inType = "TEXT")
{
	SPeerFileRecord r;
	r.name = inName;
	r.size = inSize;
	r.type = inType;
	return r;
}

void Show(CMyFileWin *inWin, const TBytes &inPath, const std::vector<SPeerFileRecord> &inRecords)
{
	StFieldData fields;
	Listing(fields, inRecords);
	// The root path arrives as nullptr with size 0. The fields live only until this call returns.
	inWin->SetContent(Data(inPath), (u32)inPath.size(), fields, false);
}

std::string NameAt(CMyFileListView *inList, u32 inIndex)
{
	SMyFileItem *item = inList->GetItem(inIndex);
	// Item indexes are 1-based. Names are length-prefixed, so byte 0 is the count. A missing item
	// gives an empty string.
	return item ? std::string((const char *)item->name + 1, item->name[0]) : "";
}

// Keeps the high byte of each 16-bit component and packs red low, to compare with PixelAt values;
// for example, pure blue 0xFFFF becomes 0xFF0000.
u32 BGR(const SColor &inColor) { return (u32)(inColor.red >> 8) | (u32)(inColor.green >> 8) << 8 | (u32)(inColor.blue >> 8) << 16; }

u32 Highlight()
{
	SColor c;
	UUserInterface::GetHighlightColor(&c, nullptr);
	return BGR(c);
}

// The first column of the row band that is not the background, from x on.
s32 FirstInk(TImage inImage, s32 inFrom, s32 inTo, s32 inTop, s32 inBottom, u32 inBackground)
{
	// Scans columns left to right and each column top to bottom. It returns -1 when the whole band
	// is background, which is what EXPECT_EQ(-1, ...) relies on to prove an area is blank.
	for (s32 x = inFrom; x < inTo; x++)
		for (s32 y = inTop; y < inBottom; y++)
			if (PixelAt(inImage, x, y) != inBackground) return x;
	return -1;
}

class CMyFileWindows : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		// Layouts, icons and strings checked below come from the program's resources, so the tests
		// stop here without them.
		ASSERT_TRUE(UseProgramRez());
	}
	void TearDown() override
	{
		// Closes windows that a failed assertion left undeleted, so the next test starts with an
		// empty mFileWinList.
		mApp->DoCloseAllFileWindows();
		AppTest::TearDown();
	}
	void Allow(std::initializer_list<u32> inBits)
	{
		// Clears every access bit first, so each case holds exactly the listed privileges; an
		// empty list leaves none.
		CMyAccess::ClearAll(mApp->mMyAccess);
		for (u32 bit : inBits) CMyAccess::SetAccess(mApp->mMyAccess, bit, true);
	}
};

}

TEST_F(CMyFileWindows, TheListWindowIsBuiltAsTheLayoutSays)
{
	CMyFileListWin *w = new CMyFileListWin(nullptr, 0, 0);
	// A new file window registers itself in the application's list; the delete at the end must
	// unregister it.
	EXPECT_EQ(1u, mApp->mFileWinList.GetItemCount());
	SRect b;
	UWindow::GetBounds(w->mWindow, b);
	EXPECT_EQ(300, b.GetWidth());
	EXPECT_EQ(260, b.GetHeight());
	char title[16] = {};
	UWindow::GetTitle(w->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ("Files", title);
	struct {
		CIconButtonView *button;
		SRect bounds;
		u32 id;
		s32 icon;
	} buttons[] = {
		{w->mViews.parentFolder, SRect(3, 3, 27, 27), 1109, 230}, {w->mViews.downloadBtn, SRect(30, 3, 54, 27), 1100, 210},
		{w->mViews.uploadBtn, SRect(57, 3, 81, 27), 1101, 211}, {w->mViews.viewBtn, SRect(84, 3, 108, 27), 1099, 217},
		{w->mViews.infoBtn, SRect(111, 3, 135, 27), 1025, 215},
		{w->mViews.newfolderBtn, SRect(138, 3, 162, 27), 1105, 401},
		{w->mViews.deleteBtn, SRect(273, 3, 297, 27), 1102, 212},
	};
	for (const auto &c : buttons) {
		EXPECT_EQ(c.bounds, c.button->mBounds) << c.id;
		EXPECT_EQ(c.id, c.button->mID);
		EXPECT_EQ(c.icon, c.button->mRez.id) << c.id;
	}
	EXPECT_EQ(SRect(194, 10, 268, 24), w->mViews.searchText->mBounds);
	EXPECT_EQ(SRect(-1, 30, 301, 261), w->mScroller->mBounds);
	EXPECT_EQ(1104u, w->FileList()->mID);
	EXPECT_EQ(0x161, w->FileList()->mBehaviour);
	EXPECT_EQ(19, w->FileList()->mCellHeight);
	EXPECT_EQ(kStatus_Loading, w->FileList()->mStatus);
	// The root: no Go Back, no Upload.
	EXPECT_FALSE(w->mViews.parentFolder->IsEnabled());
	EXPECT_FALSE(w->mViews.uploadBtn->IsEnabled());
	// Grown, the strip and the delete button follow the right edge.
	w->SetBounds(SRect(b.left, b.top, b.left + 400, b.top + 300));
	// Resizing may settle later, so the test waits. Growing by 100 moves delete from 273 to 373.
	EXPECT_TRUE(Loop([&] { return w->mViews.deleteBtn->mBounds == SRect(373, 3, 397, 27); }));
	EXPECT_EQ(400, w->mBoxView->mBounds.right);
	delete w;
	EXPECT_EQ(0u, mApp->mFileWinList.GetItemCount());
}

TEST_F(CMyFileWindows, AListingIsShownSortedAndItsStatusFollows)
{
	TBytes pub = Path({"Pub"});
	CMyFileListWin *w = new CMyFileListWin(Block(pub), (u32)pub.size(), 0);
	CMyFileListView *list = w->FileList();
	// The listing arrives unsorted and mixes a folder in, to show the sort does not group folders
	// first.
	Show(w, pub, {File("beta"), PeerFolder("Alpha", 3), File("ABC"), File("abcd"), File("abc")});
	ASSERT_EQ(5u, list->GetItemCount());
	// The sort ignores case: ABC and abc tie, abcd follows as the longer name, then Alpha and
	// beta.
	EXPECT_TRUE(NameAt(list, 1) == "ABC" || NameAt(list, 1) == "abc");	// equal names in any order
	EXPECT_TRUE(NameAt(list, 2) == "ABC" || NameAt(list, 2) == "abc");
	EXPECT_EQ("abcd", NameAt(list, 3));
	EXPECT_EQ("Alpha", NameAt(list, 4));
	EXPECT_EQ("beta", NameAt(list, 5));
	EXPECT_EQ(kStatus_None, list->mStatus);
	// Pub is not the root, so going back is possible once the listing is shown.
	EXPECT_TRUE(w->mViews.parentFolder->IsEnabled());
	// Five rows of 19 pixels plus one: 96.
	EXPECT_EQ(5u * 19 + 1, list->GetFullHeight());
	// A reply with no field 200: the empty-list text; an empty list fills its scroller.
	Show(w, pub, {});
	EXPECT_EQ(0u, list->GetItemCount());
	EXPECT_EQ(kStatus_Empty, list->mStatus);
	// With no rows, the list stretches to the scroller so the empty text has room.
	EXPECT_EQ(w->mScroller->GetVisibleContentHeight(), list->GetFullHeight());
	Show(w, pub, {File("a"), File("b"), File("c")});
	// Three rows: 3 * 19 + 1 = 58.
	EXPECT_EQ(58u, list->GetFullHeight());
	delete w;
}

TEST_F(CMyFileWindows, RowsDrawTheIconNameAndSizeWhereTheLayoutPutsThem)
{
	CMyFileListWin *w = new CMyFileListWin(nullptr, 0, 0);
	CMyFileListView *list = w->FileList();
	// Sorted rows are Docs, readme.txt and zz, so selecting index 2 marks readme.txt in the band y
	// 19 to 37.
	Show(w, TBytes(), {PeerFolder("Docs", 7), File("readme.txt", 2048), File("zz", 10)});
	list->SetItemSelect(2, true);
	const s32 width = list->mBounds.right;
	ASSERT_GT(width, 200);
	// Each image is drawn after changing only the focus state, so any difference comes from focus.
	auto draw = [&](TImage inImage, u16 inState) {
		list->ChangeState(inState);
		Clear(inImage, kWhite);
		list->Draw(inImage, SRect(0, 0, width, 3 * 19), 32);
	};
	StImage focused(width, 3 * 19), unfocused(width, 3 * 19);
	draw(focused, viewState_Focused);
	draw(unfocused, viewState_Active);
	u32 hilite = Highlight();
	// Row 2 starts at y 19; its middle, y 28, sits clear of the frame lines.
	const s32 row2 = 19, mid = row2 + 9;
	// The focused selection fills the row inset by one pixel at the left, top and right.
	EXPECT_EQ(hilite, PixelAt(focused, 5, mid));
	EXPECT_EQ(hilite, PixelAt(focused, width - 2, mid));
	EXPECT_NE(hilite, PixelAt(focused, 0, mid));
	EXPECT_NE(hilite, PixelAt(focused, width - 1, mid));
	EXPECT_EQ(hilite, PixelAt(focused, 5, row2 + 1));
	// Unfocused, only framed.
	EXPECT_EQ(hilite, PixelAt(unfocused, 1, mid));
	EXPECT_EQ(hilite, PixelAt(unfocused, 5, row2 + 1));
	EXPECT_EQ(kWhite, PixelAt(unfocused, 5, mid));
	// In an unselected row: nothing left of the icon; the icon's page from its 16 x 16 square at x 10, 2 below the
	// top; the name's first ink at 36 or just after it; the size at the right, 10 pixels in.
	const s32 row3 = 2 * 19;
	// Row 3, zz, is unselected, so any ink in it comes from the icon, name or size.
	EXPECT_EQ(-1, FirstInk(unfocused, 1, 10, row3 + 1, row3 + 18, kWhite));
	s32 icon = FirstInk(unfocused, 10, 26, row3 + 1, row3 + 18, kWhite);
	// Allows up to 3 pixels of transparent margin inside the 16-pixel icon square.
	EXPECT_GE(icon, 10);
	EXPECT_LE(icon, 13);
	EXPECT_EQ(-1, FirstInk(unfocused, 27, 36, row3 + 1, row3 + 18, kWhite));
	s32 name = FirstInk(unfocused, 36, 60, row3 + 1, row3 + 18, kWhite);
	EXPECT_GE(name, 36);
	EXPECT_LE(name, 38);
	// The last 9 columns before the edge stay blank; the size text ends 10 pixels in.
	EXPECT_EQ(-1, FirstInk(unfocused, width - 10, width - 1, row3 + 1, row3 + 18, kWhite));
	EXPECT_NE(-1, FirstInk(unfocused, width - 40, width - 10, row3 + 1, row3 + 18, kWhite));
	// The name's width is kept for the grab test.
	EXPECT_GT(list->GetItem(3)->nameSize, 0u);
	delete w;
}

TEST_F(CMyFileWindows, StatusTextsShowOnlyWhileEmpty)
{
	CMyFileListWin *w = new CMyFileListWin(nullptr, 0, 0);
	CMyFileListView *list = w->FileList();
	const u32 grey = 0x7F7F7F;
	// Counts mid-grey pixels after drawing an empty list with the given status; grey is the colour
	// the status text uses.
	auto greys = [&](const std::function<void()> &inSet) {
		inSet();
		StImage image(300, 60);
		Clear(image, kWhite);
		list->Draw(image, SRect(0, 0, 300, 60), 32);
		return CountPixels(image, SRect(0, 0, 300, 60), grey);
	};
	EXPECT_GT(greys([&] { list->SetStatus(kStatus_Loading); }), 0u);
	EXPECT_GT(greys([&] { list->SetStatus(kStatus_Empty); }), 0u);
	EXPECT_EQ(0u, greys([&] { list->SetStatus(kStatus_None); }));
	// An unknown status code draws nothing, just like kStatus_None.
	EXPECT_EQ(0u, greys([&] { list->SetStatus(77); }));
	// Custom with no text set yet draws nothing.
	EXPECT_EQ(0u, greys([&] { list->SetStatus(kStatus_Custom); }));
	// A custom message switches the status to kStatus_Custom.
	EXPECT_GT(greys([&] { list->SetStatus(P("You are not connected to a server.")); }), 0u);
	EXPECT_EQ(kStatus_Custom, list->mStatus);
	// Nothing grey within 4 pixels of the edges.
	StImage image(300, 60);
	Clear(image, kWhite);
	list->Draw(image, SRect(0, 0, 300, 60), 32);
	// Checks only the left and top margins, where the status text begins.
	EXPECT_EQ(0u, CountPixels(image, SRect(0, 0, 4, 60), grey));
	EXPECT_EQ(0u, CountPixels(image, SRect(0, 0, 300, 4), grey));
	// Rows hide the text.
	list->SetStatus(kStatus_Loading);
	Show(w, TBytes(), {File("a")});
	// The status is set again after the rows arrive, so the only thing that can hide the text is
	// the rows.
	list->SetStatus(kStatus_Loading);
	EXPECT_EQ(0u, greys([] {}));
	delete w;
}

TEST_F(CMyFileWindows, ButtonsFollowTheSelectionAndThePrivileges)
{
	TBytes pub = Path({"Pub"});
	CMyFileListWin *w = new CMyFileListWin(Block(pub), (u32)pub.size(), 0);
	// Sorted, the folder Docs is index 1 and z.txt is index 2, which matches the select codes
	// below.
	Show(w, pub, {PeerFolder("Docs", 1), File("z.txt")});
	struct {
		std::initializer_list<u32> privs;
		u32 select;	// 0 none, 1 the folder, 2 the file
		// For a file, delete shows with the delete-files privilege; for a folder, only with
		// delete-folders. Info needs only a selection, and view needs a file that may be
		// downloaded.
		bool download, upload, view, info, newFolder, del;
	} cases[] = {
		{{}, 0, false, false, false, false, false, false},
		{{kPriv_DownloadFiles, kPriv_UploadFiles, kPriv_CreateFolders, kPriv_DeleteFiles, kPriv_DeleteFolders}, 0,
			false, true, false, false, true, false},
		{{kPriv_DownloadFiles}, 2, true, false, true, true, false, false},
		{{kPriv_DownloadFiles, kPriv_DeleteFiles}, 2, true, false, true, true, false, true},
		{{kPriv_DeleteFolders}, 2, false, false, false, true, false, false},
		{{kPriv_DownloadFiles, kPriv_DeleteFiles}, 1, true, false, false, true, false, false},
		{{kPriv_DeleteFolders}, 1, false, false, false, true, false, true},
		{{kPriv_UploadFiles}, 1, false, true, false, true, false, false},
	};
	for (const auto &c : cases) {
		Allow(c.privs);
		w->FileList()->DeselectAll();
		if (c.select) w->FileList()->SetItemSelect(c.select, true);
		// SetAccess reads the selection and privileges at the time of the call, so it runs after
		// both are set.
		w->SetAccess();
		// &c - cases prints the case index in failure messages.
		EXPECT_EQ(c.download, w->mViews.downloadBtn->IsEnabled()) << &c - cases;
		EXPECT_EQ(c.upload, w->mViews.uploadBtn->IsEnabled()) << &c - cases;
		EXPECT_EQ(c.view, w->mViews.viewBtn->IsEnabled()) << &c - cases;
		EXPECT_EQ(c.info, w->mViews.infoBtn->IsEnabled()) << &c - cases;
		EXPECT_EQ(c.newFolder, w->mViews.newfolderBtn->IsEnabled()) << &c - cases;
		EXPECT_EQ(c.del, w->mViews.deleteBtn->IsVisible()) << &c - cases;
	}
	// A privilege change (354) reaches every file window.
	Allow({kPriv_UploadFiles});
	// SetAccess is not called on w here, so the enabled upload button shows the handler itself
	// updated the window.
	mApp->ProcessTran_UserAccess(nullptr);
	EXPECT_TRUE(w->mViews.uploadBtn->IsEnabled());
	delete w;
}

TEST_F(CMyFileWindows, TypingSelectsAfterASecondAndReturnAtOnce)
{
	CMyFileListWin *w = new CMyFileListWin(nullptr, 0, 0);
	Show(w, TBytes(), {File("apple"), File("Big Cabin"), File("cabbage"), File("zebra")});
	UWindow::SetVisible(w->mWindow, 1);
	UWindow::BringToFront(w->mWindow);
	// Typed keys go to the focused window, so the test waits until the window has focus.
	ASSERT_TRUE(Loop([&] { return IsFocused(w); }));
	u32 typed = UDateTime::GetMilliseconds();
	PostType(w, "CAB");
	// The label holds the text and nothing is selected before the second has passed (a stalled test may look
	// later: then a selection proves nothing).
	ASSERT_TRUE(Loop([&] { return HandleText(w->mViews.searchText->mText) == "CAB"; }));
	// Only while under the delay can an empty selection be expected; later, the search may already
	// have run.
	if (UDateTime::GetMilliseconds() - typed < CMyFileWin::sSearchDelay) {
		EXPECT_EQ(0u, w->FileList()->GetFirstSelectedItem());
	}
	ASSERT_TRUE(Loop([&] { return w->FileList()->GetFirstSelectedItem() != 0; }));
	// CAB selects Big Cabin rather than cabbage; the match rule belongs to the window's search.
	EXPECT_EQ("Big Cabin", NameAt(w->FileList(), w->FileList()->GetFirstSelectedItem()));
	// The search text is cleared once the search runs.
	EXPECT_EQ("", HandleText(w->mViews.searchText->mText));
	// Return searches at once: with the wait made far longer, the selection still comes.
	CMyFileWin::sSearchDelay = 600000;
	PostType(w, "zeb");
	PostKey(w, kKey_Return, 13);
	// Sorted apple, Big Cabin, cabbage, zebra, so zebra is index 4.
	ASSERT_TRUE(Loop([&] { return w->FileList()->GetFirstSelectedItem() == 4; }));
	CMyFileWin::sSearchDelay = 1000;
	EXPECT_EQ("", HandleText(w->mViews.searchText->mText));
	delete w;
}

TEST_F(CMyFileWindows, TheTreeWindowFillsFoldersOnDemandFromTheCache)
{
	TBytes pub = Path({"Pub"}), docs = Path({"Pub", "Docs"});
	CMyFileTreeWin *w = new CMyFileTreeWin(Block(pub), (u32)pub.size(), 0);
	CMyFileTreeView *tree = w->FileTree();
	EXPECT_EQ(1110u, tree->mID);
	EXPECT_EQ(20, tree->mLevelWidth);
	// Sorted Docs, m.txt, z.txt. Docs reports 2 items, so it gets a collapsed triangle and the
	// files get none.
	Show(w, pub, {File("z.txt"), PeerFolder("Docs", 2), File("m.txt")});
	ASSERT_EQ(3u, tree->GetTreeCount());
	EXPECT_EQ(disclosure_Collapsed, tree->GetDisclosure(1));
	EXPECT_EQ(disclosure_None, tree->GetDisclosure(2));
	u32 index;
	ASSERT_TRUE(tree->GetFolderIndex(docs.data(), (u32)docs.size(), index));
	EXPECT_EQ(1u, index);
	// Expanding a folder with no children shows its cached listing at once.
	{
		StFieldData cached;
		Listing(cached, {File("in.txt"), PeerFolder("Deep", 0)});
		// The cache is keyed by the folder's full path bytes, so expanding Docs can find its
		// entry.
		mApp->AddCacheFileList(docs.data(), (u32)docs.size(), cached);
	}
	tree->SetDisclosure(1, disclosure_Expanded);
	// Three top rows plus the two cached children make 5.
	ASSERT_EQ(5u, tree->GetTreeCount());
	EXPECT_EQ(2u, tree->GetChildTreeCount(1));
	// A listing of a folder the tree does not hold changes nothing, not even the status.
	tree->SetStatus(kStatus_Loading);
	Show(w, Path({"Other"}), {File("x")});
	EXPECT_EQ(5u, tree->GetTreeCount());
	// The unrelated reply is dropped before the status is touched.
	EXPECT_EQ(kStatus_Loading, tree->mStatus);
	// Refreshing the folder empties and re-expands it without asking again for it here.
	tree->SelectAndShow(1);
	u32 size;
	// StPtr frees the returned copy of the path.
	StPtr refreshed(tree->RefreshSelectedFolderPath(size));
	ASSERT_EQ(docs.size(), size);
	EXPECT_TRUE(UMemory::Equal(refreshed, docs.data(), size));
	// The children go but Docs stays expanded, so the next reply for Docs fills it again.
	EXPECT_EQ(3u, tree->GetTreeCount());
	EXPECT_EQ(disclosure_Expanded, tree->GetDisclosure(1));
	EXPECT_EQ(0u, tree->mRefreshFolderIndex);
	// The reply of that folder puts its children back; the window's own folder replaces everything.
	Show(w, docs, {File("new.txt")});
	EXPECT_EQ(4u, tree->GetTreeCount());
	// A reply for the window's own folder replaces the whole tree, including expanded children.
	Show(w, pub, {File("only")});
	EXPECT_EQ(1u, tree->GetTreeCount());
	delete w;
}

TEST_F(CMyFileWindows, TheTreesDropRowFillsItsNameAndKeepsItsSizeReadable)
{
	CMyFileTreeWin *w = new CMyFileTreeWin(nullptr, 0, 0);
	CMyFileTreeView *tree = w->FileTree();
	Show(w, TBytes(), {PeerFolder("Docs", 7), File("z.txt")});
	const s32 width = tree->mBounds.right;
	StImage before(width, 2 * 19), during(width, 2 * 19);
	Clear(before, kWhite);
	tree->Draw(before, SRect(0, 0, width, 2 * 19), 32);
	// Setting the drop index directly shows the drop highlight without a real drag.
	tree->mDropFolderIndex = 1;
	Clear(during, kWhite);
	tree->Draw(during, SRect(0, 0, width, 2 * 19), 32);
	tree->mDropFolderIndex = 0;
	u32 hilite = Highlight();
	// The name area (from the name indent, after the triangle column) is filled; left of it and the size are not.
	const s32 nameLeft = 24 + 28;
	// The area is 20 by 17, or 340 pixels; more than 100 highlighted shows a fill rather than a
	// frame.
	EXPECT_GT(CountPixels(during, SRect(nameLeft, 1, nameLeft + 20, 18), hilite), 100u);
	EXPECT_EQ(0u, CountPixels(during, SRect(0, 1, nameLeft - 1, 18), hilite));
	EXPECT_EQ(0u, CountPixels(during, SRect(width - 40, 1, width, 18), hilite));
	// Equal white counts in the size column show that the size is drawn the same during the drop.
	EXPECT_EQ(CountPixels(before, SRect(width - 40, 1, width, 18), kWhite),
		CountPixels(during, SRect(width - 40, 1, width, 18), kWhite));
	delete w;
}

TEST_F(CMyFileWindows, TreeDeletePathFreesAFoldersChildrenOnly)
{
	TBytes root;
	CMyFileTreeWin *w = new CMyFileTreeWin(nullptr, 0, 0);
	CMyFileTreeView *tree = w->FileTree();
	// Tree order is A, A1, deep, a2, B: five items, each folder's children placed right after it.
	Show(w, root, {PeerFolder("A", 1), PeerFolder("B", 1)});
	Show(w, Path({"A"}), {PeerFolder("A1", 1), File("a2")});
	Show(w, Path({"A", "A1"}), {File("deep")});
	ASSERT_EQ(5u, tree->GetTreeCount());
	tree->DeletePath(Data(Path({"A"})), (u32)Path({"A"}).size());
	// A keeps its row but loses A1, deep and a2, leaving A and B.
	EXPECT_EQ(2u, tree->GetTreeCount());
	EXPECT_EQ(0u, tree->GetChildTreeCount(1));
	// A path the tree does not hold changes nothing.
	tree->DeletePath(Data(Path({"Z"})), (u32)Path({"Z"}).size());
	EXPECT_EQ(2u, tree->GetTreeCount());
	// The root path clears the whole tree.
	tree->DeletePath(nullptr, 0);
	EXPECT_EQ(0u, tree->GetTreeCount());
	delete w;
}

TEST_F(CMyFileWindows, TheExplorerShowsTheSelectedFoldersItemsInItsListPane)
{
	CMyFileExplWin *w = new CMyFileExplWin(nullptr, 0, 0);
	SRect b;
	UWindow::GetBounds(w->mWindow, b);
	EXPECT_EQ(520, b.GetWidth());
	EXPECT_EQ(320, b.GetHeight());
	EXPECT_EQ(1111u, w->FileTree()->mID);
	EXPECT_EQ(1112u, w->mFileListView->mID);
	EXPECT_FALSE(w->FileTree()->mTreeExpl);
	EXPECT_EQ(SRect(-1, 0, 250, 291), w->mTreeScroller->mBounds);
	EXPECT_EQ(SRect(255, 0, 521, 291), w->mListScroller->mBounds);
	// The tree takes folders only; the list pane waits for a selection.
	Show(w, TBytes(), {PeerFolder("Docs", 1), File("top.txt"), PeerFolder("Music", 0)});
	// top.txt is left out; only Docs and Music enter the tree.
	EXPECT_EQ(2u, w->FileTree()->GetTreeCount());
	EXPECT_EQ(0u, w->mFileListView->GetItemCount());
	// Until a folder is selected, the list pane shows the empty status.
	EXPECT_EQ(kStatus_Empty, w->mFileListView->mStatus);
	TBytes docs = Path({"Docs"});
	{
		StFieldData cached;
		Listing(cached, {File("d1"), PeerFolder("Sub", 0)});
		mApp->AddCacheFileList(docs.data(), (u32)docs.size(), cached);
	}
	// Selecting Docs fills the pane from the cache, sorted d1 then Sub.
	w->FileTree()->SelectAndShow(1);
	ASSERT_EQ(2u, w->mFileListView->GetItemCount());
	EXPECT_EQ("d1", NameAt(w->mFileListView, 1));
	EXPECT_EQ(kStatus_None, w->mFileListView->mStatus);
	// A reply for the selected folder refills the pane and adds its folders to the tree.
	Show(w, docs, {File("d2"), File("d3"), PeerFolder("Sub", 0)});
	EXPECT_EQ(3u, w->mFileListView->GetItemCount());
	// The folder Sub from the reply becomes a child of Docs, so the tree grows from 2 to 3.
	EXPECT_EQ(3u, w->FileTree()->GetTreeCount());
	// The focused list pane's folder counts one level down for an upload.
	w->mFileListView->ChangeState(viewState_Focused);
	w->mFileListView->SetItemSelect(3, true);
	TPtr path;
	u32 size;
	// The list pane has focus, and Sub, index 3, is selected, so the upload goes into Sub instead
	// of Docs.
	ASSERT_TRUE(w->GetUploadFolderPath(path, size));
	StPtr holder(path);
	TBytes sub = Path({"Docs", "Sub"});
	ASSERT_EQ(sub.size(), size);
	EXPECT_TRUE(UMemory::Equal(path, sub.data(), size));
	delete w;
}

// A drag from another program, as the system hands it over: on entering and moving over a file list the window
// must say whether it would take the drop, or the system never drops at all.
TEST_F(CMyFileWindows, ListsTakeDraggedFilesAndServerItemsAsTheyEnter)
{
	CMyFileListWin *list = new CMyFileListWin(nullptr, 0, 0);
	CMyFileExplWin *expl = new CMyFileExplWin(nullptr, 0, 0);
	struct {
		CWindow *win;
		s32 x, y;	// in the list view (the explorer's list pane)
	} targets[] = {{list, 60, 60}, {expl, 330, 60}};
	enum EKind { kFiles, kServerItem, kTextOnly };
	struct {
		EKind kind;
		DWORD keys, effect;
	} cases[] = {
		{kFiles, MK_LBUTTON, DROPEFFECT_MOVE},
		{kServerItem, MK_LBUTTON, DROPEFFECT_MOVE},
		{kServerItem, MK_LBUTTON | MK_CONTROL | MK_ALT, DROPEFFECT_LINK},
		{kServerItem, MK_LBUTTON | MK_CONTROL, DROPEFFECT_MOVE},
		{kTextOnly, MK_LBUTTON, DROPEFFECT_NONE},
	};
	const char kDropFiles[] = "\x14\0\0\0" "\0\0\0\0\0\0\0\0" "\0\0\0\0\0\0\0\0" "C:\\a.txt\0";
	for (const auto &t : targets) {
		SRect b;
		UWindow::GetBounds(t.win->mWindow, b);
		for (const auto &c : cases) {
			StDrag drag;
			if (c.kind == kFiles) UDragAndDrop::AddFlavor(drag, 1, kDragFlavor_Files, kDropFiles, sizeof(kDropFiles), 0);
			if (c.kind == kServerItem) UDragAndDrop::AddFlavor(drag, 1, kItemFlavor_Name, "a.txt", 5, 0);
			// Every case also carries text, so the text-only case shows that text alone is
			// refused.
			UDragAndDrop::AddTextFlavor(drag, 1, "a.txt", 5);
			IDataObject *data = _DDNewDataObject(drag);
			IDropTarget *target = _DDNewDropTarget(t.win->mWindow);
			// Both start with all three effects offered, and the target narrows each to the one it
			// would perform.
			DWORD entered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, moved = entered;
			EXPECT_EQ(S_OK, target->DragEnter(data, c.keys, POINTL{b.left + t.x, b.top + t.y}, &entered));
			// The move goes one row lower, so the answer holds as the pointer changes rows.
			EXPECT_EQ(S_OK, target->DragOver(c.keys, POINTL{b.left + t.x + 3, b.top + t.y + 19}, &moved));
			EXPECT_EQ(c.effect, entered) << t.x << " " << c.kind << " " << c.keys;
			EXPECT_EQ(c.effect, moved) << t.x << " " << c.kind << " " << c.keys;
			target->DragLeave();
			target->Release();
			data->Release();
		}
	}
	delete expl;
	delete list;
}

// The close box, Ctrl+W and Alt+F4 all close a window through DoCloseWindow: the file, information and viewer
// windows go.
TEST_F(CMyFileWindows, CloseBoxesCloseTheFileInformationAndViewerWindows)
{
	// Only the list, tree and explorer windows count as file windows, which is why the count is 3.
	CWindow *windows[] = {new CMyFileListWin(nullptr, 0, 0), new CMyFileTreeWin(nullptr, 0, 0),
		new CMyFileExplWin(nullptr, 0, 0), new CMyFileInfoWin(false), new CMyViewTextImageWin()};
	EXPECT_EQ(3u, mApp->mFileWinList.GetItemCount());
	SHitMsgData hit = {};
	hit.id = kCloseBoxID;
	for (CWindow *w : windows) {
		ASSERT_TRUE(gWindowList.IsWindow(w));
		// A close box hit goes through the same path as the keyboard closes.
		mApp->WindowHit(w, hit);
		EXPECT_FALSE(gWindowList.IsWindow(w));
	}
	EXPECT_EQ(0u, mApp->mFileWinList.GetItemCount());
	EXPECT_EQ(0u, mApp->mViewWinList.GetItemCount());
}

TEST_F(CMyFileWindows, WindowsAreFoundByTheirPathsBytesNotTheirSums)
{
	// ab and ba hold the same bytes in a different order, so their sums match while their paths
	// differ.
	TBytes ab = Path({"ab"}), ba = Path({"ba"});
	CMyFileListWin *a = new CMyFileListWin(Block(ab), (u32)ab.size(), 0);
	// Before b exists, the lookup must miss even though a's sum matches.
	EXPECT_EQ(nullptr, CMyItemsListWin::FindWindowByPath(mApp->mFileWinList, ba.data(), (u32)ba.size(), 0));
	CMyFileListWin *b = new CMyFileListWin(Block(ba), (u32)ba.size(), 0);
	CMyFileListWin *root = new CMyFileListWin(nullptr, 0, 0);
	EXPECT_EQ(a->mPathSum, b->mPathSum);
	EXPECT_EQ(a, CMyItemsListWin::FindWindowByPath(mApp->mFileWinList, ab.data(), (u32)ab.size(), 0));
	EXPECT_EQ(b, CMyItemsListWin::FindWindowByPath(mApp->mFileWinList, ba.data(), (u32)ba.size(), 0));
	// The root window is found by a null path of size 0.
	EXPECT_EQ(root, CMyItemsListWin::FindWindowByPath(mApp->mFileWinList, nullptr, 0, 0));
	EXPECT_EQ(root, mApp->GetRootFolderWin());
	// A tree search passes list windows over.
	EXPECT_EQ(nullptr, CMyItemsTreeWin<SMyFileItem>::FindWindowByPath(mApp->mFileWinList, ab.data(), (u32)ab.size(), 0));
	delete a;
	delete b;
	delete root;
}

TEST_F(CMyFileWindows, OnlyTheIconAndTheNameOfARowCanBeGrabbed)
{
	CMyFileListWin *w = new CMyFileListWin(nullptr, 0, 0);
	Show(w, TBytes(), {File("readme.txt")});
	CMyFileListView *list = w->FileList();
	list->SetItemSelect(1, true);
	StImage image(300, 19);
	// Drawing measures the name into nameSize, which the grab test needs.
	list->Draw(image, SRect(0, 0, 300, 19), 32);	// measures the name
	u32 nameWidth = list->GetItem(1)->nameSize;
	ASSERT_GT(nameWidth, 10u);
	struct {
		s32 x;
		bool grabbed;
	} presses[] = {{5, false}, {9, false}, {10, true}, {20, true}, {36, true}, {36 + (s32)nameWidth, true},
		{37 + (s32)nameWidth, false}, {250, false}};
	for (const auto &p : presses) {
		SMouseMsgData press = {};
		press.loc = SPoint(p.x, 9);
		u8 name[256];
		u32 type;
		w->GetSelectedItemName(name, &type, &press, list);
		// A press outside the grab area yields an empty name, so its length byte is 0.
		EXPECT_EQ(p.grabbed, name[0] != 0) << p.x;
	}
	delete w;
}
